// The bridge on a real engine and a real SentencePiece model: a tiny NLLB-shaped model whose
// decoder is steered towards chosen tokens, so that what the bridge does with the hypothesis
// (dropping the target language, "</s>" and "<unk>", the decoding limit, the 4-gram ban) shows
// in the text it returns.
#include "translation/tarjima_bridge.h"

#include <gtest/gtest.h>
#include <sentencepiece_processor.h>
#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iterator>
#include <optional>
#include <set>
#include <thread>
#include <utility>

#include "core/clock.h"
#include "nllb_writer.h"
#include "sentencepiece_fixture.h"
#include "support/sahta_rejalar.h"
#include "support/temp_home.h"
#include "support/test_main_loop.h"
#include "translation/matn_boluvchi.h"
#include "translation/tarjima_bridge_koprigi.h"
#include "translation/tarjimon.h"

namespace zarvo {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kLines = {
    "Salom, dunyo!", "Bugun havo juda yaxshi.", "Men har kuni kitob o'qiyman.",
    "The quick brown fox jumps over the lazy dog.", "Tarjima qilish uchun matn kiriting.",
    "Ertaga biz daryo bo'yiga boramiz.",
};
// Tokens of the model's vocabulary that the SentencePiece model does not know: a second "</s>"
// (a different id with the end token's text) and a longer piece that merely contains "</s>".
const std::string kLongPiece = "q</s>";

class TarjimaBridge : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new test::TempDir;
    std::string error;
    // Without an end-of-sentence piece of its own, SentencePiece would show a "</s>" that
    // reached it as text, so leaving it out is visible.
    pieces_ = nllb_writer::train_sentencepiece((dir_->path() / "spm").string(), kLines, 80,
                                               {"--eos_id=-1"}, &error);
    ASSERT_FALSE(pieces_.empty()) << error;
    tokens_ = nllb_writer::nllb_vocabulary(pieces_);
    tokens_.push_back("</s>");
    tokens_.push_back(kLongPiece);
  }
  static void TearDownTestSuite() {
    vumra_tarjima_yoq(h_);
    h_ = nullptr;
    delete dir_;
    dir_ = nullptr;
  }
  // Tiny models gain nothing from threads, and on a busy machine the engine's thread barriers
  // would make every step slow.
  void SetUp() override {
    setenv("ZARVO_THREADS", "1", 1);
    vumra_tarjima_bosat(h_);
  }
  void TearDown() override { vumra_tarjima_bosat(h_); }

  static int id(const std::string& token) {
    return static_cast<int>(std::find(tokens_.begin(), tokens_.end(), token) - tokens_.begin());
  }

  // A model folder whose decoder prefers the given ids (none: an ordinary random model).
  static std::string model(const std::string& name, const std::vector<int>& favour) {
    const fs::path folder = dir_->path() / name;
    nllb_writer::Shape shape;
    shape.encoder_layers = shape.decoder_layers = 1;
    shape.d_model = 128;  // room for twenty favoured tokens that stay apart from the rest
    shape.heads = 2;
    shape.ffn = 128;
    shape.favour = favour;
    std::string error;
    EXPECT_TRUE(nllb_writer::write(folder.string(), shape, tokens_, &error)) << error;
    fs::copy_file(dir_->path() / "spm" / "sentencepiece.bpe.model",
                  folder / "sentencepiece.bpe.model", fs::copy_options::overwrite_existing);
    return folder.string();
  }

  static std::optional<std::string> translate(const char* text) {
    char* out = vumra_tarjima(h_, text, "uzn_Latn", "eng_Latn");
    if (!out) return std::nullopt;
    std::string copy = out;
    vumra_tarjima_str_bosat(out);
    return copy;
  }

  // Single-character pieces without a word boundary: each decodes to exactly one character.
  static std::vector<std::string> letters(std::size_t n) {
    std::vector<std::string> out;
    for (const auto& p : pieces_) {
      if (p.size() == 1 && std::isalpha(static_cast<unsigned char>(p[0])) && out.size() < n) {
        out.push_back(p);
      }
    }
    return out;
  }

  static vumra_tarjima_holat* h_;
  static test::TempDir* dir_;
  static std::vector<std::string> pieces_;
  static std::vector<std::string> tokens_;
};

vumra_tarjima_holat* TarjimaBridge::h_ = vumra_tarjima_yarat();
test::TempDir* TarjimaBridge::dir_ = nullptr;
std::vector<std::string> TarjimaBridge::pieces_;
std::vector<std::string> TarjimaBridge::tokens_;

TEST_F(TarjimaBridge, LifecycleKeepsTheFirstModelAndFailsSafelyWhenNothingIsLoaded) {
  // Arguments in memory that cannot be read: the bridge must not look at them before it knows
  // that a model is loaded.
  const long page = sysconf(_SC_PAGESIZE);
  void* guard = mmap(nullptr, page, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(guard, MAP_FAILED);
  const auto* unreadable = static_cast<const char*>(guard);
  vumra_tarjima_bosat(h_);
  vumra_tarjima_ish_xotirasini_bosat(h_);
  EXPECT_EQ(vumra_tarjima_yuklanganmi(h_), 0);
  EXPECT_EQ(vumra_tarjima(h_, unreadable, unreadable, unreadable), nullptr);
  vumra_tarjima_str_bosat(nullptr);
  EXPECT_EQ(vumra_tarjima_yukla(h_, nullptr), VUMRA_TARJIMA_FAYL_YOQ);

  const auto harflar = letters(4);
  ASSERT_EQ(harflar.size(), 4u);
  std::vector<int> favour;
  for (const auto& h : harflar) favour.push_back(id(h));
  ASSERT_EQ(vumra_tarjima_yukla(h_, model("harflar", favour).c_str()), 0);
  EXPECT_EQ(vumra_tarjima_yuklanganmi(h_), 1);
  // A second load, even of another folder (this one would translate to ""), keeps the first.
  EXPECT_EQ(vumra_tarjima_yukla(h_, model("jim", {2}).c_str()), 0);
  const auto first = translate("Salom dunyo");
  ASSERT_TRUE(first.has_value());
  EXPECT_FALSE(first->empty());
  for (const char* args : {"text", "src", "tgt"}) {
    SCOPED_TRACE(args);
    const std::string a = args;
    EXPECT_EQ(vumra_tarjima(h_, a == "text" ? nullptr : "Salom", a == "src" ? nullptr : "uzn_Latn",
                            a == "tgt" ? nullptr : "eng_Latn"),
              nullptr);
  }
  // Giving back the kept buffers leaves the model loaded and its translations as they were.
  vumra_tarjima_ish_xotirasini_bosat(h_);
  EXPECT_EQ(vumra_tarjima_yuklanganmi(h_), 1);
  EXPECT_EQ(translate("Salom dunyo"), first);

  vumra_tarjima_bosat(h_);
  vumra_tarjima_bosat(h_);
  EXPECT_EQ(vumra_tarjima_yuklanganmi(h_), 0);
  EXPECT_EQ(vumra_tarjima(h_, unreadable, unreadable, unreadable), nullptr);
  munmap(guard, page);

  // After an unload another folder loads.
  ASSERT_EQ(vumra_tarjima_yukla(h_, (dir_->path() / "jim").c_str()), 0);
  EXPECT_EQ(translate("Salom dunyo"), "");
}

TEST_F(TarjimaBridge, FoldersThatDoNotLoadLeaveNothingLoaded) {
  const std::string good = model("yaxshi", {});
  const fs::path bad = dir_->path() / "yomon";
  // Each failure answers its own kind, so that the caller can tell a damaged model from a missing
  // file, and keeps the engine's or the tokenizer's reason for the log.
  struct Case {
    const char* name;
    void (*spoil)(const fs::path& folder);
    int kind;
    const char* reason;  // a part of the last error
  };
  const Case cases[] = {
      {"no tokenizer", [](const fs::path& f) { fs::remove(f / "sentencepiece.bpe.model"); }, VUMRA_TARJIMA_FAYL_YOQ,
       "sentencepiece.bpe.model"},
      {"damaged tokenizer", [](const fs::path& f) { fs::resize_file(f / "sentencepiece.bpe.model", 100); },
       VUMRA_TARJIMA_BUZUQ, "the tokenizer did not load"},
      {"no model.bin", [](const fs::path& f) { fs::remove(f / "model.bin"); }, VUMRA_TARJIMA_FAYL_YOQ,
       "model.bin: No such file or directory"},
      {"model.bin a folder",
       [](const fs::path& f) {
         fs::remove(f / "model.bin");
         fs::create_directory(f / "model.bin");
       },
       VUMRA_TARJIMA_OQILMADI, "model.bin is not a readable file"},
      {"truncated model.bin",
       [](const fs::path& f) { fs::resize_file(f / "model.bin", fs::file_size(f / "model.bin") / 2); },
       VUMRA_TARJIMA_BUZUQ, ""},
      {"no vocabulary", [](const fs::path& f) { fs::remove(f / "shared_vocabulary.json"); }, VUMRA_TARJIMA_FAYL_YOQ,
       "vocabulary"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(bad);
    fs::copy(good, bad);
    c.spoil(bad);
    EXPECT_EQ(vumra_tarjima_yukla(h_, bad.c_str()), c.kind);
    const std::string reason = vumra_tarjima_oxirgi_xato(h_);
    EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(vumra_tarjima_yuklanganmi(h_), 0);
    EXPECT_EQ(vumra_tarjima(h_, "Salom", "uzn_Latn", "eng_Latn"), nullptr);
    EXPECT_STREQ(vumra_tarjima_oxirgi_xato(h_), "no model is loaded");
  }
  // The translator's side of the bridge hands the reason on with the kind.
  const auto missing = TarjimaBridgeKoprigi().yukla(bad.string(), {});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, seq2seq::LoadError::missing);
  EXPECT_NE(missing.error().text.find("vocabulary"), std::string::npos) << missing.error().text;

  ASSERT_EQ(vumra_tarjima_yukla(h_, good.c_str()), 0);
  EXPECT_STREQ(vumra_tarjima_oxirgi_xato(h_), "");
  EXPECT_TRUE(translate("Salom dunyo").has_value());
  EXPECT_STREQ(vumra_tarjima_oxirgi_xato(h_), "");
}

TEST_F(TarjimaBridge, AStoppedLoadLeavesNothingLoadedAndTheNextLoadWorks) {
  const std::string folder = model("toxtatiladi", {});
  struct Asks {
    int count = 0;
    bool answer = false;
  };
  auto ask = [](void* context) {
    auto* asks = static_cast<Asks*>(context);
    ++asks->count;
    return asks->answer ? 1 : 0;
  };
  Asks stopping{0, true};
  EXPECT_EQ(vumra_tarjima_yukla_toxtatgichli(h_, folder.c_str(), ask, &stopping), VUMRA_TARJIMA_TOXTATILDI);
  EXPECT_EQ(stopping.count, 1) << "nothing more is asked once it answered";
  EXPECT_EQ(vumra_tarjima_yuklanganmi(h_), 0);
  EXPECT_EQ(vumra_tarjima(h_, "Salom", "uzn_Latn", "eng_Latn"), nullptr);
  Asks going;
  ASSERT_EQ(vumra_tarjima_yukla_toxtatgichli(h_, folder.c_str(), ask, &going), 0);
  EXPECT_GE(going.count, 1);
  EXPECT_TRUE(translate("Salom dunyo").has_value());
}

TEST_F(TarjimaBridge, DecodingStopsAtTwiceTheSourceTokensPlusThirtyWithoutRepeatedFourGrams) {
  // Many letters, so that no three-token context runs out of letters that the 4-gram ban allows.
  const auto harflar = letters(20);
  ASSERT_EQ(harflar.size(), 20u);
  std::vector<int> favour;
  for (const auto& h : harflar) favour.push_back(id(h));
  // The end token is never chosen, so every translation runs to the limit.
  ASSERT_EQ(vumra_tarjima_yukla(h_, model("alifbo", favour).c_str()), 0);

  sentencepiece::SentencePieceProcessor sp;
  ASSERT_TRUE(sp.Load((dir_->path() / "spm" / "sentencepiece.bpe.model").string()).ok());
  for (std::size_t n_pieces : {1u, 5u, 12u}) {
    // A text of exactly n_pieces pieces: the shortest prefix of a training line that has them.
    std::string text;
    std::vector<std::string> pieces;
    for (const std::string& line : kLines) {
      for (std::size_t end = 1; end <= line.size() && text.empty(); ++end) {
        ASSERT_TRUE(sp.Encode(line.substr(0, end), &pieces).ok());
        if (pieces.size() == n_pieces) text = line.substr(0, end);
      }
      if (!text.empty()) break;
    }
    ASSERT_FALSE(text.empty()) << "no candidate text of " << n_pieces << " pieces";
    SCOPED_TRACE(text);
    const auto out = translate(text.c_str());
    ASSERT_TRUE(out.has_value());
    // Source tokens n = pieces + 2; the limit 2n + 30 counts the target language, which is dropped.
    EXPECT_EQ(out->size(), 2 * (n_pieces + 2) + 30 - 1) << *out;
    std::set<std::string> seen;
    for (std::size_t i = 0; i < out->size(); ++i) {
      EXPECT_NE(std::find(harflar.begin(), harflar.end(), out->substr(i, 1)), harflar.end()) << *out;
      if (i + 4 <= out->size()) {
        EXPECT_TRUE(seen.insert(out->substr(i, 4)).second) << *out;
      }
    }
  }

  // The stoppable call: asked before the encoder and every step; a stop ends it with NULL there.
  struct Asked {
    int count = 0;
    int stopAt = 0;
  };
  auto ask = [](void* context) {
    auto* a = static_cast<Asked*>(context);
    return ++a->count == a->stopAt ? 1 : 0;
  };
  Asked never;
  char* whole = vumra_tarjima_toxtatgichli(h_, "Salom", "uzn_Latn", "eng_Latn", ask, &never);
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(std::string(whole), translate("Salom").value());
  vumra_tarjima_str_bosat(whole);
  const int asked = never.count;
  EXPECT_GT(asked, 30);
  for (int stopAt : {1, 10, asked}) {
    Asked a{0, stopAt};
    EXPECT_EQ(vumra_tarjima_toxtatgichli(h_, "Salom", "uzn_Latn", "eng_Latn", ask, &a), nullptr);
    EXPECT_EQ(a.count, stopAt);
  }
}

TEST_F(TarjimaBridge, LeavesOutEndTokensAndUnknownsButKeepsLongerPiecesHoldingThem) {
  struct Case {
    const char* name;
    std::vector<int> favour;
  };
  const auto harf = letters(1);
  ASSERT_EQ(harf.size(), 1u);
  const int second_end = static_cast<int>(tokens_.size()) - 2;  // the vocabulary's second "</s>"
  const Case cases[] = {
      {"only the target language", {2}},
      {"end token inside the hypothesis", {second_end, id(kLongPiece)}},
      {"unknown token", {3, id(harf[0])}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vumra_tarjima_bosat(h_);
    ASSERT_EQ(vumra_tarjima_yukla(h_, model(c.name, c.favour).c_str()), 0);
    const auto out = translate("Salom dunyo");
    ASSERT_TRUE(out.has_value());
    if (c.favour[0] == 2) {
      EXPECT_EQ(*out, "");
      continue;
    }
    EXPECT_EQ(out->find("\u2047"), std::string::npos) << *out;  // SentencePiece's "⁇"
    std::string rest = *out;
    for (std::size_t at; (at = rest.find(kLongPiece)) != std::string::npos;) rest.erase(at, kLongPiece.size());
    EXPECT_EQ(rest.find("</s>"), std::string::npos) << *out;
    EXPECT_FALSE(out->empty());
    if (c.favour[1] == id(kLongPiece)) {
      EXPECT_NE(out->find(kLongPiece), std::string::npos) << *out;
    }
  }
}

// The threads in this process now.
int threadsNow() {
  const auto tasks = fs::directory_iterator("/proc/self/task");
  return static_cast<int>(std::distance(fs::begin(tasks), fs::end(tasks)));
}

// The engine hands ggml its own count: OpenMP's team is jobThreads(4) threads under the affinity
// mask, whatever OMP_NUM_THREADS says, and ZARVO_THREADS lowers it. OpenMP keeps a team's helper
// threads for as long as the thread that started it lives, so a fresh thread's translation shows
// its team size in the process's thread count.
TEST_F(TarjimaBridge, TheEngineRunsItsOwnThreadCountWhateverOpenMpsVariableSays) {
  cpu_set_t all, two;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  if (CPU_COUNT(&all) < 2) GTEST_SKIP() << "one usable processor";
  CPU_ZERO(&two);
  for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu)
    if (CPU_ISSET(cpu, &all)) CPU_SET(cpu, &two), ++taken;
  ASSERT_EQ(vumra_tarjima_yukla(h_, model("oqimlar", {}).c_str()), 0);
  const int baseline = threadsNow();
  test::TestMainLoop loop;

  struct Case {
    const char* omp;
    const char* zarvo;
    int team;
  };
  for (const Case& c : {Case{"1", nullptr, 2}, Case{"16", nullptr, 2}, Case{"16", "16", 2}, Case{nullptr, "1", 1}}) {
    c.omp ? setenv("OMP_NUM_THREADS", c.omp, 1) : unsetenv("OMP_NUM_THREADS");
    c.zarvo ? setenv("ZARVO_THREADS", c.zarvo, 1) : unsetenv("ZARVO_THREADS");
    // The helpers of the previous case's team leave with their thread, a moment after it.
    ASSERT_TRUE(loop.runUntil([&] { return threadsNow() == baseline; }, 20));
    int added = -1;
    std::thread worker([&] {
      sched_setaffinity(0, sizeof two, &two);
      const int before = threadsNow();
      if (translate("Salom dunyo").has_value()) added = threadsNow() - before;
    });
    worker.join();
    EXPECT_EQ(added, c.team - 1) << "OMP_NUM_THREADS " << (c.omp ? c.omp : "unset") << ", ZARVO_THREADS "
                                 << (c.zarvo ? c.zarvo : "unset");
  }
  unsetenv("OMP_NUM_THREADS");
}

// The application's translator on the real bridge: the text is cut into sentences, each goes
// through SentencePiece and the engine on its own, and the cleaned translations are put back into
// the text's shape around what is never translated.
TEST_F(TarjimaBridge, TranslatorTakesATextThroughTheRealModel) {
  auto favoured = letters(20);
  ASSERT_EQ(favoured.size(), 20u);
  favoured.push_back("\u2581");  // SentencePiece's word boundary: blanks the clean-up must tidy
  std::vector<int> favour;
  for (const auto& piece : favoured) {
    ASSERT_LT(id(piece), static_cast<int>(tokens_.size())) << piece;
    favour.push_back(id(piece));
  }
  const std::string folder = model("tarjimon", favour);

  test::TestMainLoop loop;
  ManualClock soat;
  test::SahtaRejalar rejalar{soat};
  Tarjimon::Qismlari q;
  q.koprik = std::make_shared<TarjimaBridgeKoprigi>();
  TarjimaBand band;
  q.band = &band;
  q.papka = [folder] { return fs::path(folder); };
  q.rejalashtir = rejalar.rejalashtiruvchi();
  q.soat = &soat;
  Tarjimon tarjimon(std::move(q));

  const std::string text = "Salom, dunyo! Bugun havo juda yaxshi \U0001F600\nhttps://x.uz";
  std::optional<TarjimaNatija> natija;
  std::vector<std::pair<std::size_t, std::size_t>> jarayon;
  tarjimon.tarjimaQil(
      text, Til::uz, Til::en, [&](std::size_t k, std::size_t n) { jarayon.emplace_back(k, n); },
      [&](TarjimaNatija n) { natija = std::move(n); });
  ASSERT_TRUE(loop.runUntil([&] { return natija.has_value(); }, 120));
  EXPECT_TRUE(tarjimon.yuklanganmi());
  const TarjimaNatija& tayyor = *natija;
  ASSERT_TRUE(tayyor) << tayyor.error().text;
  EXPECT_EQ(tayyor->tarjimaQilinmagan, 0u);
  EXPECT_EQ(jarayon, (std::vector<std::pair<std::size_t, std::size_t>>{{1, 2}, {2, 2}}));

  const auto jumlalar = MatnBoluvchi::jumlalar(MatnBoluvchi::bol(text));
  ASSERT_EQ(jumlalar, (std::vector<std::string>{"Salom, dunyo!", "Bugun havo juda yaxshi"}));
  // The translator's model lives in its own state: this one loads the same folder to compare.
  EXPECT_EQ(vumra_tarjima_yuklanganmi(h_), 0);
  ASSERT_EQ(vumra_tarjima_yukla(h_, folder.c_str()), VUMRA_TARJIMA_YUKLANDI);
  std::vector<std::string> tarjimalar;
  for (const auto& jumla : jumlalar) {
    const auto out = translate(jumla.c_str());
    ASSERT_TRUE(out.has_value());
    tarjimalar.push_back(MatnBoluvchi::tozala(*out));
    // Only the favoured letters, with single blanks between words and none at the ends.
    const std::string& t = tarjimalar.back();
    ASSERT_FALSE(t.empty());
    EXPECT_NE(t.front(), ' ');
    EXPECT_NE(t.back(), ' ');
    EXPECT_EQ(t.find("  "), std::string::npos) << t;
    for (char c : t) {
      EXPECT_TRUE(c == ' ' || std::find(favoured.begin(), favoured.end(), std::string(1, c)) != favoured.end())
          << t;
    }
  }
  EXPECT_EQ(tayyor->matn, tarjimalar[0] + " " + tarjimalar[1] + " \U0001F600\nhttps://x.uz");
}

}  // namespace
}  // namespace zarvo
