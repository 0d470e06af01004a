/*
 * Checks how the engine loads a model, recognises speech, reports failures and gives way to a
 * cancel. The fixture cases drive it over a fake bridge, whose public fields set the answers
 * beforehand and record the calls for checking afterwards. Whole recordings answer through
 * callbacks that need the main loop to run, while segment recognition blocks its caller and
 * returns the result. Logged lines are counted as evidence too, so the log is removed before each
 * scenario that counts them. The last case runs the real library on model files on disk.
 */
#include "engine/whisper.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <random>
#include <thread>

#include "core/main_queue.h"
#include "core/vumra_log.h"
#include "core/yollar.h"
#include "model/model_store.h"
#include "support/log_oku.h"
#include "support/temp_home.h"
#include "support/test_main_loop.h"

namespace zarvo {
namespace {

// A stand-in bridge; the engine calls it only from its queue, the test reads it after the result
// came back. beforeText, when set, runs at the start of a whole recording's recognition.
class FakeKoprigi final : public NutqKoprigi {
 public:
  // One segment as the library would hold it. Times are in hundredths of a second, and an empty
  // optional text stands for a null pointer from the library.
  struct Stored {
    std::optional<std::string> text;
    int64_t t0;
    int64_t t1;
  };

  // Load result by path; a path without an entry gives 0, which the engine takes as success, so a
  // test lists only the files that must fail.
  std::map<std::string, int> loadCodes;
  std::vector<std::string> loads;
  int unloads = 0;
  int threads = 0;
  std::string error;
  std::optional<std::string> text = std::string(" salom dunyo \n");
  int segmentResult = 0;
  std::vector<Stored> store;
  std::vector<int> progressToReport;
  bool cancelAnswer = false;
  int segmentCalls = 0;
  std::function<void()> beforeText;

  int yukla(const std::string& path) override {
    loads.push_back(path);
    return loadCodes.count(path) ? loadCodes[path] : 0;
  }
  void tushir() override { ++unloads; }
  Result<std::string, TanishXatosi> matn(const float*, int32_t, int t) override {
    if (beforeText) beforeText();
    threads = t;
    if (!text) return Error<TanishXatosi>{TanishXatosi::tanish, error};
    return *text;
  }
  // Reports the preset progress, then asks once whether to cancel, and returns segmentResult
  // whatever the answer was. The cancel function is called unchecked, so the engine has to pass a
  // callable one even when its own caller gave nullptr.
  int segmentlar(const float*, int32_t, int t, vumra_progress_fn progress, void* pu, vumra_cancel_fn cancel,
                 void* cu) override {
    ++segmentCalls;
    threads = t;
    for (int p : progressToReport) progress(p, pu);
    cancelAnswer = cancel(cu);
    return segmentResult;
  }
  int segmentSoni() override { return static_cast<int>(store.size()); }
  // The pointer refers to the string inside store, so it holds only while store is left unchanged.
  const char* segmentMatni(int i) override { return store[i].text ? store[i].text->c_str() : nullptr; }
  int64_t segmentT0(int i) override { return store[i].t0; }
  int64_t segmentT1(int i) override { return store[i].t1; }
  std::string oxirgiXato() override { return error; }
  std::string backendNomi() override { return "CPU"; }
  void sozla(vumra_log_fn, const std::string&) override {}
};


// The search resumes one character after each match, so overlapping matches count: "aa" occurs
// twice in "aaa".
int occurrences(const std::string& hay, const std::string& needle) {
  int n = 0;
  for (auto at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
  return n;
}

class WhisperTest : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::remove(Yollar::log()); }

  // Runs a whole-recording recognition and waits for its answer: {done?, text}.
  std::pair<bool, std::string> transcribe(Whisper& w) {
    // Holds the thread check and the tagged answer together. Both tags are five characters long,
    // so substr(5) strips either one: "done:salom dunyo" becomes {true, "salom dunyo"}.
    std::optional<std::pair<bool, std::string>> result;
    w.transcribe(std::vector<float>(1600, 0.1f),
                 [&](std::string t) { result = {isMainThread(), "done:" + t}; },
                 [&](std::string t) { result = {isMainThread(), "fail:" + t}; });
    EXPECT_TRUE(loop.runUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(result->first) << "answered off the main thread";
    return {result->second.rfind("done:", 0) == 0, result->second.substr(5)};
  }

  // Members are destroyed in reverse order, so the engine goes first, while the candidate list its
  // lambda reads, the bridge and the loop still exist. Keep the engine last.
  test::TestMainLoop loop;
  std::shared_ptr<FakeKoprigi> bridge = std::make_shared<FakeKoprigi>();
  std::vector<std::string> candidates{"/m/a.bin", "/m/b.bin"};
  Whisper engine{bridge, [this] { return candidates; }, 3};
};

TEST_F(WhisperTest, LoadsOnceAcrossTwoRecognitionsAndTrimsTheText) {
  EXPECT_EQ(transcribe(engine), std::pair(true, std::string("salom dunyo")));
  EXPECT_EQ(transcribe(engine), std::pair(true, std::string("salom dunyo")));
  EXPECT_EQ(bridge->loads, std::vector<std::string>{"/m/a.bin"});
  // The engine's count, cut to the processors usable at that moment.
  EXPECT_GE(bridge->threads, 1);
  EXPECT_LE(bridge->threads, 3);
  EXPECT_EQ(occurrences(test::logMatni(), "model yuklandi: /m/a.bin, backend=CPU"), 1);
}

TEST_F(WhisperTest, DamagedFirstCandidateIsLoggedAndTheNextLoads) {
  bridge->loadCodes["/m/a.bin"] = 1;
  bridge->error = "whisper_init_from_file_with_params failed";
  EXPECT_TRUE(transcribe(engine).first);
  EXPECT_EQ(bridge->loads, (std::vector<std::string>{"/m/a.bin", "/m/b.bin"}));
  auto log = test::logMatni();
  EXPECT_EQ(occurrences(log, "XATO: vumra_load(/m/a.bin) = 1: whisper_init_from_file_with_params failed"), 1);
  EXPECT_EQ(occurrences(log, "model yuklandi: /m/b.bin"), 1);
}

TEST_F(WhisperTest, MissingOrUnloadableModelFails) {
  // The engine asks for candidates again when it needs a model, so changing the list between
  // recognitions takes effect. An empty list has its own message, distinct from files that were
  // tried and failed.
  candidates.clear();
  EXPECT_EQ(transcribe(engine), std::pair(false, std::string("Model fayli topilmadi")));
  EXPECT_EQ(occurrences(test::logMatni(), "XATO: model topilmadi (foydalanuvchi, tizim, bundle, eski yo\u02BBl)"), 1);

  candidates = {"/m/a.bin", "/m/b.bin"};
  // Both files fail in each of the two recognitions below, which makes 2 x 2 = 4 load attempts.
  bridge->loadCodes = {{"/m/a.bin", 1}, {"/m/b.bin", 1}};
  EXPECT_EQ(transcribe(engine), std::pair(false, std::string("Model yuklanmadi (2 ta nomzod sinaldi)")));
  EXPECT_EQ(transcribe(engine).first, false);
  EXPECT_EQ(bridge->loads.size(), 4u);  // a failed load is tried again next time
}

TEST_F(WhisperTest, UnloadThenRecognitionLoadsAgain) {
  engine.unload();  // nothing loaded: the bridge is not called
  transcribe(engine);
  engine.unload();
  transcribe(engine);
  EXPECT_EQ(bridge->loads.size(), 2u);
  EXPECT_EQ(bridge->unloads, 1);
}

TEST_F(WhisperTest, FailedRecognitionIsLoggedWithTheBridgeError) {
  // The caller gets a general message; the bridge's own error text goes to the log.
  bridge->text = std::nullopt;
  bridge->error = "whisper_full failed";
  EXPECT_EQ(transcribe(engine), std::pair(false, std::string("Matnga o\u02BBgirib bo\u02BBlmadi")));
  EXPECT_EQ(occurrences(test::logMatni(), "XATO: vumra_transcribe: whisper_full failed"), 1);
}

TEST_F(WhisperTest, SegmentsAreTrimmedAndTimedInSeconds) {
  // Of four segments two survive: the blank one and the one with null text are dropped. Times are
  // divided by 100, so 250 becomes 2.5 and 612 becomes 6.12. The line end in "b\n" stays, unlike
  // in whole-recording text.
  bridge->store = {{" a ", 0, 250}, {" \t ", 300, 400}, {std::nullopt, 400, 500}, {"b\n", 500, 612}};
  bridge->progressToReport = {10, 55};
  std::atomic<int> asked{0};
  std::vector<int> progress;
  Segmentlar s = engine.transcribeSegments(
      std::vector<float>(1600, 0.1f), [&](int p) { progress.push_back(p); }, [&] { return ++asked, false; });
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(s.value(), (std::vector<Segment>{{0.0, 2.5, "a"}, {5.0, 6.12, "b\n"}}));
  EXPECT_EQ(progress, (std::vector<int>{10, 55}));
  // Once before the model loads, once by the library.
  EXPECT_EQ(asked.load(), 2);
}

TEST_F(WhisperTest, SegmentCancelAndFailure) {
  // Result 2 means cancelled and leaves no error line in the log; result 1 is a failure and is
  // logged with the bridge's error.
  for (auto [rc, want, logged] :
       {std::tuple{2, Error<TanishXatosi>{TanishXatosi::bekorQilindi, "Bekor qilindi."}, false},
        {1, Error<TanishXatosi>{TanishXatosi::tanish, "Transkripsiya xatosi"}, true}}) {
    std::filesystem::remove(Yollar::log());
    bridge->segmentResult = rc;
    bridge->error = rc == 2 ? "bekor qilindi" : "whisper_full failed";
    Segmentlar s = engine.transcribeSegments({0.1f}, nullptr, nullptr);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error(), want);
    EXPECT_EQ(occurrences(test::logMatni(), "XATO: vumra_transcribe_segments: whisper_full failed"), logged ? 1 : 0);
  }
}

// A studio piece waits behind a dictation that holds the engine: a cancel ends the wait at once,
// and the piece never reaches the library, nor loads a model.
TEST_F(WhisperTest, ACancelEndsTheWaitWhileADictationHoldsTheEngine) {
  std::promise<void> release;
  std::shared_future<void> gate = release.get_future().share();
  std::promise<void> entered;
  // Blocks the engine's queue inside the bridge until the gate opens. A promise can be set only
  // once, so a second whole recording in this test would throw here.
  bridge->beforeText = [&] {
    entered.set_value();
    gate.wait();
  };
  std::optional<std::string> text;
  engine.transcribe(std::vector<float>(1600, 0.1f), [&](std::string t) { text = t; }, [&](std::string t) { text = t; });
  // Without this wait the piece could reach the queue before the dictation and would have nothing
  // to wait behind.
  entered.get_future().wait();

  std::atomic<bool> cancel{false};
  std::atomic<int> asked{0};
  // The async policy is required: a deferred call would start only at get(), and the loop below
  // would spin forever.
  auto piece = std::async(std::launch::async, [&] {
    return engine.transcribeSegments({0.1f}, nullptr, [&] {
      ++asked;
      return cancel.load();
    });
  });
  while (asked.load() == 0) std::this_thread::yield();  // the caller is waiting
  cancel = true;
  // The gate opens only after this line, so a cancel that had to wait for the queue would hang
  // here.
  Segmentlar s = piece.get();  // returns while the dictation still holds the queue
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().kind, TanishXatosi::bekorQilindi);

  release.set_value();
  ASSERT_TRUE(loop.runUntil([&] { return text.has_value(); }));
  EXPECT_EQ(*text, "salom dunyo");
  // A piece queued after it runs after the cancelled one: only it reaches the library.
  EXPECT_TRUE(engine.transcribeSegments({0.1f}, nullptr, nullptr).ok());
  EXPECT_EQ(bridge->segmentCalls, 1);
  EXPECT_EQ(bridge->loads.size(), 1u);
}

TEST(WhisperRules, ThreadCount) {
  // The expected values fit the larger of min(cpus, 4) and cpus - 2: 6 gives 4, 7 gives 5, 16
  // gives 14.
  for (auto [cpus, threads] : {std::pair{1, 1}, {2, 2}, {4, 4}, {6, 4}, {7, 5}, {8, 6}, {16, 14}}) {
    EXPECT_EQ(Whisper::ipSoni(cpus), threads) << cpus;
  }
  EXPECT_GE(Whisper::faolProtsessorlar(), 1);
}

// The real bridge behind the engine, candidates from the model store over test folders: a damaged
// file of the right size comes first, the weightless test model second.
TEST(WhisperOnLibrary, DamagedCandidateIsSkippedAndTheNextRecognises) {
  test::TestMainLoop loop;
  test::TempDir dir;
  const std::filesystem::path tiny = ZARVO_FIXTURES "/for-tests-ggml-tiny.bin";
  const MalumModel model{"m.bin", static_cast<int64_t>(std::filesystem::file_size(tiny)), "", "test"};
  std::filesystem::create_directories(dir.path() / "a");
  std::filesystem::create_directories(dir.path() / "b");
  {
    // The fixed seed writes the same bytes on every run, and the enclosing block closes the file
    // before the engine opens it.
    std::mt19937 rng(5);
    std::ofstream out(dir.path() / "a" / "m.bin", std::ios::binary);
    for (int64_t i = 0; i < model.hajm; ++i) out.put(static_cast<char>(rng()));
  }
  std::filesystem::copy_file(tiny, dir.path() / "b" / "m.bin");
  // This test has no fixture to clear the log, and the counts at the end need a fresh one.
  std::filesystem::remove(Yollar::log());

  Whisper w(std::make_shared<VumraKoprigi>(), [&] {
    std::vector<std::string> out;
    for (auto& p : ModelTanlov::nomzodlar({dir.path() / "a", dir.path() / "b"}, ModelTanlov::faylHajmi, model))
      out.push_back(p.string());
    return out;
  }, 2);
  std::optional<std::string> text;
  // One second of silence at whisper's 16 kHz. The "fail:" prefix keeps an error from passing as
  // the empty text expected below.
  w.transcribe(std::vector<float>(16'000, 0.0f), [&](std::string t) { text = t; }, [&](std::string t) { text = "fail:" + t; });
  ASSERT_TRUE(loop.runUntil([&] { return text.has_value(); }, 60));
  EXPECT_EQ(*text, "");  // the weightless model never yields text

  Segmentlar segments = w.transcribeSegments(std::vector<float>(16'000, 0.0f), nullptr, nullptr);
  ASSERT_TRUE(segments.ok()) << segments.error().text;
  EXPECT_TRUE(segments.value().empty());
  w.unload();

  auto log = test::logMatni();
  EXPECT_EQ(occurrences(log, "XATO: vumra_load(" + (dir.path() / "a" / "m.bin").string() +
                                 ") = 1: whisper_init_from_file_with_params failed"), 1);
  // One line after two recognitions shows that the segment call reused the model already loaded.
  EXPECT_EQ(occurrences(log, "model yuklandi: " + (dir.path() / "b" / "m.bin").string() + ", backend=CPU"), 1);
}

}  // namespace
}  // namespace zarvo
