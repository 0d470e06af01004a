// The speech bridge on the real whisper.cpp: the weightless test model (loads and decodes, never
// yields text) and the real Silero voice-activity model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "engine/vumra_ichki.h"
#include "support/wav_oku.h"
#include "support/temp_home.h"

namespace zarvo::kopriq {
namespace {

const char* const kTiny = ZARVO_FIXTURES "/for-tests-ggml-tiny.bin";
// Compared with whole log lines by `countLines()`, so it must match the bridge's message character
// for character.
const char* const kVadXato = "VAD modeli yuklanmadi \u2014 ovoz bo\u02BBlaklarga bo\u02BBlinmaydi";

std::mutex linesMu;
std::vector<std::string> lines;
void collect(const char* text) {
  std::lock_guard lock(linesMu);
  lines.emplace_back(text);
}

class VumraTest : public ::testing::Test {
 protected:
  vumra_state* const h = vumra_create();

  // `lines` is shared by the tests of the process, so it is emptied before the handle starts
  // logging. The voice-activity path starts out null; a test that wants detection sets it before
  // `vumra_load()`, which is where a missing file gets logged.
  void SetUp() override {
    lines.clear();
    vumra_set_log(h, collect);
    vumra_set_vad_path(h, nullptr);
  }
  void TearDown() override { vumra_destroy(h); }
  static std::vector<float> silence(double seconds) {
    return std::vector<float>(static_cast<std::size_t>(seconds * kNamunaTezligi), 0.0f);
  }
  std::vector<Oraliq> ranges(const std::vector<float>& s) {
    return oraliqlar(*h, s.data(), static_cast<int32_t>(s.size()));
  }
  static int countLines(const std::string& text) {
    std::lock_guard lock(linesMu);
    return static_cast<int>(std::count(lines.begin(), lines.end(), text));
  }
  // Speech spoken by espeak-ng, placed at `at` seconds in silence of `total` seconds.
  static std::vector<float> spokenIn(double at, double total, double* spokenSeconds) {
    // The folder and both files go away on return, so the clip is read into memory before that.
    test::TempDir dir;
    auto raw = dir.path() / "raw.wav";
    auto wav = dir.path() / "clip.wav";
    std::string cmd = "espeak-ng -v uz -w '" + raw.string() + "' 'Assalomu alaykum, bugun havo juda yaxshi' && sox '" +
                      raw.string() + "' -r 16000 -c 1 -b 16 '" + wav.string() + "'";
    // Needs `espeak-ng` and `sox` on the machine; the result is 0 only if both succeed. These are
    // EXPECT checks because ASSERT cannot be used in a function that returns a value, so the code
    // runs on after a failure.
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    auto clip = test::wavOku(wav);
    EXPECT_FALSE(clip.empty());
    *spokenSeconds = static_cast<double>(clip.size()) / kNamunaTezligi;
    auto s = silence(total);
    // Nothing checks the room here: `at` plus the clip's length must stay within `total`, or the
    // copy runs past the end of the vector.
    std::copy(clip.begin(), clip.end(), s.begin() + static_cast<std::ptrdiff_t>(at * kNamunaTezligi));
    return s;
  }
};

TEST_F(VumraTest, EmptyPathFailsAndLeavesBackendAlone) {
  // An empty path and a null one fail alike, before a backend is chosen, so its name stays empty.
  EXPECT_EQ(vumra_load(h, ""), 1);
  EXPECT_STREQ(vumra_last_error(h), "empty model path");
  EXPECT_EQ(vumra_load(h, nullptr), 1);
  EXPECT_STREQ(vumra_backend_name(h), "");
}

TEST_F(VumraTest, SecondLoadKeepsTheFirstModel) {
  ASSERT_EQ(vumra_load(h, kTiny), 0);
  EXPECT_STREQ(vumra_last_error(h), "");
  EXPECT_STREQ(vumra_backend_name(h), "CPU");
  // The path does not exist, yet the answer is 0: with a model loaded the call returns without
  // looking at it. Changing models takes an unload first.
  EXPECT_EQ(vumra_load(h, "/nonexistent/other.bin"), 0);
  EXPECT_STREQ(vumra_backend_name(h), "CPU");
  auto s = silence(1);
  char* text = vumra_transcribe(h, s.data(), static_cast<int32_t>(s.size()), 2);
  ASSERT_NE(text, nullptr);
  // The text belongs to the caller and goes back through `vumra_free_str()`, even when it is
  // empty.
  vumra_free_str(text);
  // The library's own lines reach the log; its debug lines do not.
  EXPECT_GT(lines.size(), 0u);
}

// The library's log hook is one per process: releasing a state that set it before another took
// it leaves it with the one that took it.
TEST_F(VumraTest, ReleasingAStateLeavesTheLogHookWithTheStateThatTookIt) {
  // `SetUp()` gave the hook to `h`. Here `earlier` takes it, `h` takes it back, and only then is
  // `earlier` released, which must not clear a hook it no longer holds.
  vumra_state* earlier = vumra_create();
  ASSERT_NE(earlier, nullptr);
  vumra_set_log(earlier, [](const char*) {});
  vumra_set_log(h, collect);
  vumra_destroy(earlier);
  {
    std::lock_guard lock(linesMu);
    // Drops whatever was logged so far, so the final count can only come from lines written after
    // the release.
    lines.clear();
  }
  ASSERT_EQ(vumra_load(h, kTiny), 0);
  std::lock_guard lock(linesMu);
  EXPECT_GT(lines.size(), 0u) << "the library's lines still reach the state that holds the hook";
}

TEST_F(VumraTest, MissingVadFileIsLoggedOnceAndInputIsOneRange) {
  vumra_set_vad_path(h, "/nonexistent/silero.bin");
  // A voice-activity model that cannot be read does not fail the load; it costs only the cutting
  // into chunks. The 40 s input is over the 30 s limit for decoding whole, yet comes back as one
  // range.
  ASSERT_EQ(vumra_load(h, kTiny), 0);
  EXPECT_EQ(countLines(kVadXato), 1);
  auto s = silence(40);
  auto r = ranges(s);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].start, 0);
  EXPECT_EQ(r[0].end, static_cast<int32_t>(s.size()));
}

TEST_F(VumraTest, RecognitionNeedsAModelAndSamples) {
  auto s = silence(1);
  const auto n = static_cast<int32_t>(s.size());
  // The two calls report failure differently: `vumra_transcribe()` by a null pointer,
  // `vumra_transcribe_segments()` by 1. The reason is in `vumra_last_error()` for both.
  EXPECT_EQ(vumra_transcribe(h, s.data(), n, 2), nullptr);
  EXPECT_STREQ(vumra_last_error(h), "model not loaded");
  EXPECT_EQ(vumra_transcribe_segments(h, s.data(), n, 2, nullptr, nullptr, nullptr, nullptr), 1);
  EXPECT_STREQ(vumra_last_error(h), "model not loaded");
  ASSERT_EQ(vumra_load(h, kTiny), 0);
  EXPECT_EQ(vumra_transcribe(h, s.data(), 0, 2), nullptr);
  EXPECT_STREQ(vumra_last_error(h), "no samples");
  EXPECT_EQ(vumra_transcribe(h, nullptr, n, 2), nullptr);
  EXPECT_STREQ(vumra_last_error(h), "no samples");
  EXPECT_EQ(vumra_transcribe_segments(h, s.data(), -1, 2, nullptr, nullptr, nullptr, nullptr), 1);
  EXPECT_STREQ(vumra_last_error(h), "no samples");
}

TEST_F(VumraTest, NoSpeechGivesEmptyTextNotNull) {
  vumra_set_vad_path(h, ZARVO_SILERO);
  ASSERT_EQ(vumra_load(h, kTiny), 0);
  EXPECT_EQ(countLines(kVadXato), 0);
  auto s = silence(3);
  // Short input is decoded whole only if it holds speech: 3 s of silence gives no range at all,
  // not one range over everything.
  EXPECT_TRUE(ranges(s).empty());
  vumra_load(h, "");  // loaded already: returns 0 and leaves the error text alone
  // Leaves "no samples" as the error text, so the empty error checked below shows that a
  // successful call clears it.
  EXPECT_EQ(vumra_transcribe(h, s.data(), 0, 2), nullptr);
  char* text = vumra_transcribe(h, s.data(), static_cast<int32_t>(s.size()), 2);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "");
  EXPECT_STREQ(vumra_last_error(h), "");
  vumra_free_str(text);
  EXPECT_EQ(vumra_transcribe_segments(h, s.data(), static_cast<int32_t>(s.size()), 2, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(vumra_n_segments(h), 0);
}

TEST_F(VumraTest, CancelGivesTwoAndAnEmptyStore) {
  ASSERT_EQ(vumra_load(h, kTiny), 0);
  auto s = silence(10);
  // Asks to stop at the first question. With no voice-activity model the silence still counts as a
  // range to decode, so the callback is reached. The result 2 keeps a cancelled run apart from a
  // failed one, which is 1.
  auto always = [](void*) { return true; };
  EXPECT_EQ(vumra_transcribe_segments(h, s.data(), static_cast<int32_t>(s.size()), 2, nullptr, nullptr, always, nullptr), 2);
  EXPECT_STREQ(vumra_last_error(h), "bekor qilindi");
  EXPECT_EQ(vumra_n_segments(h), 0);
}

TEST_F(VumraTest, ProgressStaysWithinZeroToHundred) {
  ASSERT_EQ(vumra_load(h, kTiny), 0);
  // 40 s is more than the 30 s window Whisper decodes at a time, so the progress covers more than
  // one window.
  auto s = silence(40);
  std::vector<int> seen;
  // A lambda without captures converts to the plain function pointer the bridge takes; the vector
  // travels through the user pointer instead.
  auto record = [](int p, void* user) { static_cast<std::vector<int>*>(user)->push_back(p); };
  ASSERT_EQ(vumra_transcribe_segments(h, s.data(), static_cast<int32_t>(s.size()), 2, record, &seen, nullptr, nullptr), 0);
  ASSERT_FALSE(seen.empty());
  for (int p : seen) {
    EXPECT_GE(p, 0);
    EXPECT_LE(p, 100);
  }
}

TEST_F(VumraTest, UnloadIsHarmlessTwiceAndBeforeLoad) {
  vumra_unload(h);
  vumra_unload(h);
  ASSERT_EQ(vumra_load(h, kTiny), 0);
  vumra_unload(h);
  vumra_unload(h);
  EXPECT_STREQ(vumra_backend_name(h), "");
  auto s = silence(1);
  // After an unload the handle behaves like a new one: recognition is refused, and the same model
  // can be loaded again.
  EXPECT_EQ(vumra_transcribe(h, s.data(), static_cast<int32_t>(s.size()), 2), nullptr);
  EXPECT_EQ(vumra_load(h, kTiny), 0);
}

TEST_F(VumraTest, ForeignOrDamagedModelFailsWithoutCrashing) {
  test::TempDir dir;
  auto noise = dir.path() / "noise.bin";
  {
    // A fixed seed and the good model's length make the noise repeatable and plausible in size.
    std::mt19937 rng(3);
    std::ofstream out(noise, std::ios::binary);
    for (std::uintmax_t i = 0; i < std::filesystem::file_size(kTiny); ++i) out.put(static_cast<char>(rng()));
  }
  // Both files go to the same handle, so the first failure must leave it empty: the second has to
  // fail by itself, and the good model must still load afterwards.
  for (const std::string& path : {std::string(ZARVO_SILERO), noise.string()}) {
    EXPECT_EQ(vumra_load(h, path.c_str()), 1) << path;
    EXPECT_STREQ(vumra_last_error(h), "whisper_init_from_file_with_params failed");
    EXPECT_STREQ(vumra_backend_name(h), "");
  }
  EXPECT_EQ(vumra_load(h, kTiny), 0);
}

TEST_F(VumraTest, SileroFindsTheSpeechInJfk) {
  vumra_set_vad_path(h, ZARVO_SILERO);
  ASSERT_EQ(vumra_load(h, kTiny), 0);
  auto jfk = test::wavOku(ZARVO_FIXTURES "/jfk.wav");
  ASSERT_GT(jfk.size(), 160'000u);
  auto r = ranges(jfk);
  // The recording is under 30 s, so it comes back whole, from 0 to its last sample, and not
  // trimmed to the speech.
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].start, 0);
  EXPECT_EQ(r[0].end, static_cast<int32_t>(jfk.size()));

  // After 25 s of silence the input is long enough to be cut: one chunk around the speech.
  auto padded = silence(25);
  padded.insert(padded.end(), jfk.begin(), jfk.end());
  r = ranges(padded);
  ASSERT_EQ(r.size(), 1u);
  // The start may lie up to half a second after the 25 s mark, where the recording begins, but not
  // before it.
  EXPECT_GE(r[0].start, 25.0 * kNamunaTezligi);
  EXPECT_LE(r[0].start, 25.5 * kNamunaTezligi);
  EXPECT_GE(r[0].end, 35.5 * kNamunaTezligi);
  EXPECT_LE(r[0].end, static_cast<double>(padded.size()));

  char* text = vumra_transcribe(h, padded.data(), static_cast<int32_t>(padded.size()), 4);
  ASSERT_NE(text, nullptr);
  vumra_free_str(text);
}

TEST_F(VumraTest, SpeechPlacedInSilenceIsFoundWhereItIs) {
  vumra_set_vad_path(h, ZARVO_SILERO);
  ASSERT_EQ(vumra_load(h, kTiny), 0);
  double spoken = 0;
  auto shortInput = spokenIn(5, 20, &spoken);
  auto r = ranges(shortInput);
  ASSERT_EQ(r.size(), 1u);  // up to 30 s: decoded whole
  EXPECT_EQ(r[0].start, 0);
  EXPECT_EQ(r[0].end, 20 * kNamunaTezligi);

  // 45 s is over the limit, so the range now has to follow the speech. This call overwrites
  // `spoken` with its own clip's length, which the end is measured against.
  auto longInput = spokenIn(30, 45, &spoken);
  r = ranges(longInput);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_GE(r[0].start, 29.7 * kNamunaTezligi);
  EXPECT_LE(r[0].start, 30.6 * kNamunaTezligi);
  // The end may come up to 0.6 s before the clip's end or 0.4 s after it, since detected speech
  // need not match the clip's edges.
  EXPECT_GE(r[0].end, (30 + spoken - 0.6) * kNamunaTezligi);
  EXPECT_LE(r[0].end, (30 + spoken + 0.4) * kNamunaTezligi);
}

}  // namespace
}  // namespace zarvo::kopriq
