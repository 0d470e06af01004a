// The bridge's pure pieces: chunking, text joining, progress, the log filter, the segment store
// and the model-header check.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "engine/vumra_ichki.h"
#include "support/temp_home.h"

namespace zarvo::kopriq {
namespace {

using Pairs = std::vector<std::pair<int32_t, int32_t>>;

// `out` has room for one start and end pair per stretch plus a spare pair. The -7 filling makes a
// slot that was counted but not written show up as a wrong pair.
Pairs chunk(std::vector<float> t0, std::vector<float> t1, int32_t n) {
  std::vector<int32_t> out(2 * t0.size() + 2, -7);
  int count = vumra_nutq_bolaklari(t0.data(), t1.data(), static_cast<int>(t0.size()), n, out.data());
  Pairs p;
  for (int i = 0; i < count; ++i) p.emplace_back(out[2 * i], out[2 * i + 1]);
  return p;
}

TEST(NutqBolaklari, Table) {
  const float nan = std::nanf("");
  struct Case {
    const char* name;
    std::vector<float> t0, t1;
    int32_t n;
    Pairs want;
  };
  // Times are hundredths of a second and results are samples at 16 kHz, so one unit is 160
  // samples: 100 becomes 16'000. In the 60 s example the first two stretches span 1 s to 20 s.
  // Taking in the third would reach 29 s, a span of 28 s and over the 25 s limit, so a new chunk
  // starts at 2100 * 160 = 336'000.
  const Case cases[] = {
      {"30 s is decoded whole", {100}, {200}, 480'000, {{0, 480'000}}},
      {"one more sample chunks", {100}, {200}, 480'001, {{16'000, 32'000}}},
      {"the 60 s example", {100, 1100, 2100, 3000}, {1000, 2000, 2900, 4000}, 960'000,
       {{16'000, 320'000}, {336'000, 640'000}}},
      {"one stretch over 25 s stays one chunk", {0}, {4000}, 960'000, {{0, 640'000}}},
      {"end past the input clamps", {100}, {9000}, 500'000, {{16'000, 500'000}}},
      {"start before zero clamps", {-50}, {200}, 500'000, {{0, 32'000}}},
      {"equal after conversion is dropped", {100, 3000}, {100.001f, 3100}, 960'000, {{480'000, 496'000}}},
      {"NaN start is dropped", {nan, 300}, {200, 400}, 500'000, {{48'000, 64'000}}},
      {"NaN end ends the chunk", {100, 300, 500}, {200, nan, 600}, 500'000,
       {{16'000, 32'000}, {48'000, 96'000}}},
      {"huge times clamp", {1e30f}, {2e30f}, 500'000, {}},
      {"no stretches", {}, {}, 500'000, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(chunk(c.t0, c.t1, c.n), c.want) << c.name;

  // No samples, or a null array, gives a count of 0 rather than a failure code.
  float t = 100;
  int32_t out[2];
  EXPECT_EQ(vumra_nutq_bolaklari(&t, &t, 1, 0, out), 0);
  EXPECT_EQ(vumra_nutq_bolaklari(nullptr, &t, 1, 100, out), 0);
}

TEST(MatnQosh, JoinsWithOneBlank) {
  struct Case {
    std::vector<const char*> pieces;
    std::string want;
  };
  // A piece that is null, empty or only blanks adds nothing, not even a separator, and a blank is
  // put in only when the text already holds something: "  " followed by " a" gives "a", with no
  // blank in front.
  const Case cases[] = {
      {{" salom", " dunyo"}, "salom dunyo"},
      {{" a", "   ", nullptr, "", " b"}, "a b"},
      {{"  ", " a"}, "a"},
      {{" a\n", "\tb "}, "a\n \tb "},  // only leading U+0020 is skipped; ends stay
  };
  for (const auto& c : cases) {
    std::string out;
    for (auto* p : c.pieces) matnQosh(out, p);
    EXPECT_EQ(out, c.want);
  }
}

TEST(Foiz, WeighsRangesAndClamps) {
  EXPECT_EQ(foiz(0, 0, 100, 200), 0);
  EXPECT_EQ(foiz(100, 0, 100, 200), 50);
  // Half of a range of 100, after 100 already done, is 150 of 400: 37.5 percent, cut down to 37.
  EXPECT_EQ(foiz(50, 100, 100, 400), 37);
  EXPECT_EQ(foiz(150, 0, 400, 400), 100);  // the library was seen to report 150
  EXPECT_EQ(foiz(-5, 0, 400, 400), 0);
}

// The log callback receives only the text and no user pointer, so what it collects has to live
// outside the tests.
std::mutex linesMu;
std::vector<std::string> lines;
void collect(const char* text) {
  std::lock_guard lock(linesMu);
  lines.emplace_back(text);
}

TEST(LogFiltri, Sequences) {
  vumra_state* const h = vumra_create();
  vumra_set_log(h, collect);
  struct Line {
    ggml_log_level level;
    const char* text;
  };
  struct Case {
    const char* name;
    std::vector<Line> in;
    std::vector<std::string> out;
  };
  // A continuation shares the fate of the line before it: after a debug line both "c1" and "c2"
  // are dropped, after an info line "c" passes. The flag that remembers this belongs to the state,
  // so it outlives a single call.
  const Case cases[] = {
      {"debug and its continuations", {{GGML_LOG_LEVEL_DEBUG, "d"}, {GGML_LOG_LEVEL_CONT, "c1"}, {GGML_LOG_LEVEL_CONT, "c2"}}, {}},
      {"info and its continuation", {{GGML_LOG_LEVEL_INFO, "i"}, {GGML_LOG_LEVEL_CONT, "c"}}, {"i", "c"}},
      {"a lone line feed", {{GGML_LOG_LEVEL_INFO, "\n"}}, {}},
      {"empty and null", {{GGML_LOG_LEVEL_WARN, ""}, {GGML_LOG_LEVEL_ERROR, nullptr}}, {}},
      {"a dropped empty line clears the flag", {{GGML_LOG_LEVEL_DEBUG, "d"}, {GGML_LOG_LEVEL_INFO, "\n"}, {GGML_LOG_LEVEL_CONT, "c"}}, {"c"}},
      {"error after debug", {{GGML_LOG_LEVEL_DEBUG, "d"}, {GGML_LOG_LEVEL_ERROR, "e\n"}}, {"e\n"}},
  };
  for (const auto& c : cases) {
    lines.clear();
    // The lone line feed is itself dropped, so this reset adds nothing to `lines`.
    logFiltri(GGML_LOG_LEVEL_INFO, "\n", static_cast<Holat*>(h));  // start each sequence with the flag clear
    for (const auto& l : c.in) logFiltri(l.level, l.text, static_cast<Holat*>(h));
    EXPECT_EQ(lines, c.out) << c.name;
  }
  // Without a listener, and then without a state, there is nothing to compare: the calls only have
  // to return.
  vumra_set_log(h, nullptr);
  logFiltri(GGML_LOG_LEVEL_INFO, "nobody listens", static_cast<Holat*>(h));
  logFiltri(GGML_LOG_LEVEL_INFO, "no state", nullptr);
  vumra_destroy(h);
}

TEST(SegmentStore, GrowsAndAnswersOutOfRange) {
  vumra_state* const h = vumra_create();
  segmentlarniTozala(*h);
  // Text that is empty or all blanks takes no slot, so the indices below start at the first real
  // segment.
  segmentQosh(*h, "   ", 0, 1);
  segmentQosh(*h, "", 0, 1);
  EXPECT_EQ(vumra_n_segments(h), 0);
  for (int i = 0; i < 64; ++i) segmentQosh(*h, "  matn", i, i + 1);
  // 64 segments fill the room exactly, and the next one doubles it. Growth in `capacity()` is part
  // of what is checked, so a change in how the store reserves room fails here.
  EXPECT_EQ(h->seg.capacity(), 64u);
  segmentQosh(*h, "oxirgi", 64, 65);
  EXPECT_EQ(h->seg.capacity(), 128u);
  EXPECT_EQ(vumra_n_segments(h), 65);
  EXPECT_STREQ(vumra_segment_text(h, 0), "matn");
  EXPECT_EQ(vumra_segment_t0(h, 64), 64);
  EXPECT_EQ(vumra_segment_t1(h, 64), 65);
  // Valid indices are 0 to 64. One past the end and -1 both answer null for the text and 0 for the
  // times, so a caller can tell a bad index only by the text.
  EXPECT_EQ(vumra_segment_text(h, 65), nullptr);
  EXPECT_EQ(vumra_segment_text(h, -1), nullptr);
  EXPECT_EQ(vumra_segment_t0(h, 65), 0);
  EXPECT_EQ(vumra_segment_t1(h, -1), 0);
  vumra_unload(h);  // empties the store, keeps the room
  EXPECT_EQ(vumra_n_segments(h), 0);
  EXPECT_EQ(h->seg.capacity(), 128u);
  vumra_destroy(h);
}

// Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string, not
// an error.
std::string readAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ModelSarlavha, AcceptsOnlyPlausibleSpeechModels) {
  test::TempDir dir;
  const std::string tiny = readAll(ZARVO_FIXTURES "/for-tests-ggml-tiny.bin");
  auto write = [&](const char* name, const std::string& bytes) {
    auto p = dir.path() / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  };
  // Overwrites one header number in a copy of the good model. The numbers follow the 4-byte magic,
  // 4 bytes each, so field 10, the weight type, sits at byte 4 + 4 * 10 = 44.
  auto patched = [&](std::size_t field, int32_t value) {
    std::string b = tiny;
    std::memcpy(b.data() + 4 + 4 * field, &value, 4);
    return b;
  };
  // The fixed seed gives the same noise on every run, and the noise is as long as the good model,
  // so it cannot be refused for its length alone.
  std::mt19937 rng(7);
  std::string noise(tiny.size(), '\0');
  for (auto& ch : noise) ch = static_cast<char>(rng());

  EXPECT_TRUE(whisperTuzilishiMaqbul(write("tiny", tiny).c_str()));
  // The weight type counts modulo 1000, the thousands being the quantization version: 1007 is type
  // 7.
  EXPECT_TRUE(whisperTuzilishiMaqbul(write("q8", patched(10, 1007)).c_str()));
  EXPECT_FALSE(whisperTuzilishiMaqbul(ZARVO_SILERO));
  EXPECT_FALSE(whisperTuzilishiMaqbul(write("noise", noise).c_str()));
  // 20 bytes hold the magic and four of the eleven header numbers, so the file ends inside the
  // header.
  EXPECT_FALSE(whisperTuzilishiMaqbul(write("short", tiny.substr(0, 20)).c_str()));
  EXPECT_FALSE(whisperTuzilishiMaqbul(write("ftype5", patched(10, 5)).c_str()));
  EXPECT_FALSE(whisperTuzilishiMaqbul(write("ftype-1", patched(10, -1)).c_str()));
  EXPECT_FALSE(whisperTuzilishiMaqbul(write("vocab0", patched(0, 0)).c_str()));
  EXPECT_FALSE(whisperTuzilishiMaqbul(write("mels", patched(9, 100'000)).c_str()));
  EXPECT_FALSE(whisperTuzilishiMaqbul((dir.path() / "missing").c_str()));
  EXPECT_FALSE(whisperTuzilishiMaqbul(dir.path().c_str()));
}

TEST(DekodParametrlari, FixedValuesOverTheLibraryDefaults) {
  // A thread count of 0 is replaced by 4, while the 6 below is kept.
  auto p = dekodParametrlari(0, true);
  EXPECT_EQ(p.n_threads, 4);
  EXPECT_EQ(dekodParametrlari(6, false).n_threads, 6);
  EXPECT_FALSE(dekodParametrlari(6, false).no_timestamps);
  EXPECT_STREQ(p.language, "uz");
  EXPECT_EQ(p.beam_search.beam_size, 5);
  EXPECT_FLOAT_EQ(p.no_speech_thold, 0.25f);
  // Library defaults recognition relies on; a changed library would change results.
  EXPECT_TRUE(p.no_context);
  EXPECT_EQ(p.temperature, 0.0f);
  EXPECT_FLOAT_EQ(p.entropy_thold, 2.4f);
  EXPECT_FALSE(p.detect_language);
  EXPECT_FALSE(p.token_timestamps);
  EXPECT_FALSE(p.vad);
  EXPECT_EQ(p.progress_callback, nullptr);
  EXPECT_EQ(p.abort_callback, nullptr);
}

}  // namespace
}  // namespace zarvo::kopriq
