// The speech-model layout check against the library itself: what it passes loads, and damaged
// layouts, the reproducers of past aborts among them, fail with an error before the library
// reads them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "engine/ggml_model.h"
#include "engine/vumra_ichki.h"
#include "support/temp_home.h"

namespace zarvo::kopriq {
namespace {

using test::GgmlModel;

// `ftype` has to be set before `addWeights()`, which reads it to choose the type of the matrices:
// 1 gives f16, and 1007 gives q8_0 because 1007 % 1000 is 7.
GgmlModel weighted(int32_t ftype) {
  GgmlModel m;
  m.hp[10] = ftype;
  test::addWeights(m);
  return m;
}

class ModelTuzilishi : public ::testing::Test {
 protected:
  void TearDown() override { vumra_destroy(h_); }
  // The stream is a temporary, so the bytes are flushed and the file closed before the path is
  // returned. Writing the same name again replaces the earlier content.
  std::string write(const std::string& name, const std::string& bytes) {
    auto p = dir_.path() / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }
  test::TempDir dir_;
  vumra_state* const h_ = vumra_create();
};

TEST_F(ModelTuzilishi, WhatPassesLoads) {
  for (auto [name, bytes] : {std::pair{"f16", weighted(1).bytes()}, std::pair{"q8", weighted(1007).bytes()},
                             std::pair{"weightless", GgmlModel{}.bytes()}}) {
    const std::string path = write(name, bytes);
    EXPECT_TRUE(whisperTuzilishiMaqbul(path.c_str())) << name;
    EXPECT_EQ(vumra_load(h_, path.c_str()), 0) << name << ": " << vumra_last_error(h_);
    // A handle that already holds a model answers 0 to any further load without reading the path,
    // so without this unload the later files would pass untested.
    vumra_unload(h_);
  }
}

TEST_F(ModelTuzilishi, DamagedLayoutsFail) {
  struct Case {
    const char* name;
    std::function<void(GgmlModel&)> damage;
  };
  // Each damage is applied to a fresh good model whose tensors are already built, so a changed
  // header number also leaves the tensors as the old header described them. The last tensor is
  // `decoder.ln.bias`, 64 f32 values in 256 bytes: calling it type 1 makes the header promise 128
  // bytes, and the cut leaves 255.
  const Case cases[] = {
      {"heads do not divide the state", [](GgmlModel& m) { m.hp[3] = 3; }},
      {"more heads than state", [](GgmlModel& m) { m.hp[7] = 128; }},
      {"audio and text state differ", [](GgmlModel& m) { m.hp[6] = 128; }},
      {"hundreds of layers", [](GgmlModel& m) { m.hp[4] = 300; }},
      {"text window", [](GgmlModel& m) { m.hp[5] = 449; }},
      {"audio window", [](GgmlModel& m) { m.hp[1] = 3000; }},
      {"vocabulary below the special tokens", [](GgmlModel& m) { m.hp[0] = 1000; }},
      {"weight type", [](GgmlModel& m) { m.hp[10] = 4; }},
      {"filters of another size", [](GgmlModel& m) { m.filterFft = 200; }},
      {"filters for other mels", [](GgmlModel& m) { m.filterMels = 81; }},
      {"more words than the vocabulary", [](GgmlModel& m) { m.words = 51866; }},
      {"a tensor missing", [](GgmlModel& m) { m.tensors.pop_back(); }},
      {"a tensor twice", [](GgmlModel& m) { m.tensors.push_back(m.tensors.back()); }},
      {"an unknown tensor", [](GgmlModel& m) { m.tensors.back().name = "decoder.ln.gamma"; }},
      {"a wrong shape", [](GgmlModel& m) { m.tensors.front().ne[1] += 1; }},
      {"five dimensions", [](GgmlModel& m) { m.tensors.back().ne = {64, 1, 1, 1, 1}; }},
      {"a removed tensor type", [](GgmlModel& m) { m.tensors.back().type = 4; }},
      {"an unknown tensor type", [](GgmlModel& m) { m.tensors.back().type = 99; }},
      {"a type of another size", [](GgmlModel& m) { m.tensors.back().type = 1; }},
      {"data cut short", [](GgmlModel& m) { m.tensors.back().bytes -= 1; }},
  };
  // The undamaged model must pass first, otherwise a check that refuses everything would satisfy
  // all the cases below.
  EXPECT_TRUE(whisperTuzilishiMaqbul(write("good", weighted(1).bytes()).c_str()));
  for (const auto& c : cases) {
    GgmlModel m = weighted(1);
    c.damage(m);
    EXPECT_FALSE(whisperTuzilishiMaqbul(write("bad", m.bytes()).c_str())) << c.name;
  }

  const std::string good = weighted(1).bytes();
  EXPECT_FALSE(whisperTuzilishiMaqbul(write("trailing", good + "x").c_str()));
  EXPECT_FALSE(whisperTuzilishiMaqbul(write("half", good.substr(0, good.size() / 2)).c_str()));
  // 48 bytes are exactly the magic and the eleven header numbers, 4 + 11 * 4, so the filter sizes
  // are the first thing absent.
  EXPECT_FALSE(whisperTuzilishiMaqbul(write("header only", good.substr(0, 48)).c_str()));
  // Without tensors the library still allocates every weight the header describes.
  GgmlModel huge;
  // Both state sizes are raised together so that the rule on differing states is not what refuses
  // the file. A single 4096 by 16384 matrix in f16 already takes 128 MiB, and there are 64 layers
  // on each side.
  huge.hp[2] = huge.hp[6] = 4096;
  huge.hp[4] = huge.hp[8] = 64;
  EXPECT_FALSE(whisperTuzilishiMaqbul(write("huge weightless", huge.bytes()).c_str()));
}

TEST_F(ModelTuzilishi, ReproducersFailToLoad) {
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator(ZARVO_FIXTURES "/bad-input/model-header")) {
    ++n;
    // The handle is reused, so this also needs a failed load to leave it empty: had one file
    // loaded, the following calls would return 0.
    EXPECT_EQ(vumra_load(h_, e.path().c_str()), 1) << e.path();
    EXPECT_STREQ(vumra_last_error(h_), "whisper_init_from_file_with_params failed");
  }
  // An empty folder would otherwise pass without testing anything.
  EXPECT_GT(n, 0);
}

}  // namespace
}  // namespace zarvo::kopriq
