// The studio's AI run owner over a scripted runner and a real store: one run at a time, pieces only
// while the page shows the run, the answer stored with the document it started on, cancel, a
// runner that refuses at once, a failed write, and an owner that goes before its run ends.
#include "studio/document_actions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include "ai/scripted_runner.h"
#include "core/atomic_file.h"
#include "support/temp_home.h"
#include "support/test_main_loop.h"

namespace zarvo {
namespace {

namespace fs = std::filesystem;

struct DocumentActionsTest : ::testing::Test {
  test::TestMainLoop loop;
  test::TempDir dir;
  std::atomic<bool> diskFull{false};
  std::atomic<int> writes{0};  // the store's writes made, failed or not
  HujjatOmbori ombor{dir.path() / "hujjatlar",
                     [this](const fs::path& f, std::string_view data) -> WriteResult {
                       WriteResult r = diskFull ? WriteResult(Error<WriteError>{WriteError::system, "disk toʻla"})
                                                : hujjatFayliniYoz(f, data);
                       ++writes;  // counted once made, for the test that waits for it
                       return r;
                     },
                     Clock::system()};
  test::ScriptedRunner runner;
  std::vector<std::string> page;  // what reached the page's seams, in order

  DocumentActions::Qismlari parts() {
    DocumentActions::Qismlari q;
    q.bajar = runner.bajar();
    q.ombor = &ombor;
    q.bolak = [this](std::string p) { page.push_back("bolak " + p); };
    q.tugadi = [this] { page.push_back(std::string("tugadi band=") + (actions->band() ? "1" : "0")); };
    q.xato = [this](const Error<AmalXatosi>& x) { page.push_back("xato " + x.text); };
    q.saqlanmadi = [this](const std::string& id, const std::string& nom, const Error<OmborXatosi>& sabab) {
      page.push_back("saqlanmadi " + id + " " + nom + ": " + sabab.text);
    };
    return q;
  }
  std::unique_ptr<DocumentActions> actions = std::make_unique<DocumentActions>(parts());

  Hujjat doc(const std::string& nom) { return ombor.saqla("/tmp/" + nom, 10, {{0, 1, nom}}, Apostrof::standart).value(); }
  std::optional<std::string> stored(const Hujjat& h, const test::ScriptedRun& r) {
    return readWholeFile(*ombor.papka(h.id) / "natijalar" / (r.amal.id + ".md"));
  }
  bool waitForWrites(int n) {
    return loop.runUntil([&] { return writes >= n; });
  }
};

using Page = std::vector<std::string>;

TEST_F(DocumentActionsTest, OneRunAtATimeItsPiecesAndItsAnswerStored) {
  const Hujjat a = doc("a.mp3");
  const Amal& amal = amallar().front();
  EXPECT_TRUE(actions->boshla(amal, a.id, "A matni"));
  EXPECT_TRUE(actions->band());
  EXPECT_EQ(actions->amalNomi(), amal.nom);
  ASSERT_EQ(runner.runs.size(), 1u);
  EXPECT_EQ(runner.runs[0].matn, "A matni");

  // A second run while one goes is refused and reaches no runner.
  EXPECT_FALSE(actions->boshla(amallar().back(), a.id, "boshqa"));
  EXPECT_EQ(runner.runs.size(), 1u);
  EXPECT_EQ(actions->amalNomi(), amal.nom);

  runner.runs[0].delta("Bir");
  runner.runs[0].delta("inchi");
  const int before = writes;
  runner.runs[0].tayyor("Birinchi");
  EXPECT_FALSE(actions->band());
  EXPECT_EQ(page, (Page{"bolak Bir", "bolak inchi", "tugadi band=0"}));
  ASSERT_TRUE(waitForWrites(before + 1));
  EXPECT_EQ(stored(a, runner.runs[0]), "Birinchi");

  EXPECT_TRUE(actions->boshla(amallar().back(), a.id, "A matni"));
  EXPECT_EQ(runner.runs.size(), 2u);
}

// The page moved on (another text, another document): the run goes on, its pieces and failure stay
// off the page, its answer is stored with the document it started on.
TEST_F(DocumentActionsTest, ARunForADocumentNoLongerShown) {
  const Hujjat a = doc("a.mp3");
  ASSERT_TRUE(actions->boshla(amallar().front(), a.id, "A matni"));
  runner.runs[0].delta("ko'rinadi");
  actions->sahifaAlmashdi();
  runner.runs[0].delta("yoʻq");
  EXPECT_TRUE(actions->band());
  const int before = writes;
  runner.runs[0].tayyor("javob");
  ASSERT_TRUE(waitForWrites(before + 1));
  EXPECT_EQ(stored(a, runner.runs[0]), "javob");

  ASSERT_TRUE(actions->boshla(amallar().front(), a.id, "A matni"));
  actions->sahifaAlmashdi();
  runner.runs[1].xato({AmalXatosi::provayder, "Tarmoq xatosi"});
  EXPECT_EQ(page, (Page{"bolak ko'rinadi", "tugadi band=0", "tugadi band=0"}));
}

TEST_F(DocumentActionsTest, CancelEndsThroughTheRunnersAnswer) {
  actions->bekorQil();  // none goes: nothing to ask
  const Hujjat a = doc("a.mp3");
  ASSERT_TRUE(actions->boshla(amallar().front(), a.id, "A matni"));
  actions->bekorQil();
  EXPECT_TRUE(runner.runs[0].vazifa->bekorQilinganmi());
  EXPECT_TRUE(actions->band());
  runner.runs[0].xato({AmalXatosi::bekorQilindi, "Bekor qilindi."});
  EXPECT_FALSE(actions->band());
  EXPECT_EQ(page, (Page{"tugadi band=0", "xato Bekor qilindi."}));
}

TEST_F(DocumentActionsTest, ARunnerThatRefusesEndsTheRunBeforeStartReturns) {
  const Hujjat a = doc("a.mp3");
  EXPECT_TRUE(actions->boshla(amallar().front(), a.id, ""));
  EXPECT_FALSE(actions->band());
  EXPECT_EQ(page, (Page{"tugadi band=0", "xato Matn boʻsh."}));
  EXPECT_TRUE(actions->boshla(amallar().front(), a.id, "A matni"));
}

TEST_F(DocumentActionsTest, AFailedWriteIsToldWithItsDocumentAndAction) {
  const Hujjat a = doc("a.mp3");
  ASSERT_TRUE(actions->boshla(amallar().front(), a.id, "A matni"));
  diskFull = true;
  runner.runs[0].tayyor("javob");
  ASSERT_TRUE(loop.runUntil([&] { return page.size() == 2u; }));
  EXPECT_EQ(page[1], "saqlanmadi " + a.id + " " + amallar().front().nom + ": disk toʻla");
  EXPECT_FALSE(stored(a, runner.runs[0]));
}

// At quit the page goes while a run still streams: the answer is still kept, nothing is told.
TEST_F(DocumentActionsTest, AnOwnerGoneBeforeItsRunEnds) {
  const Hujjat a = doc("a.mp3");
  ASSERT_TRUE(actions->boshla(amallar().front(), a.id, "A matni"));
  actions.reset();
  runner.runs[0].delta("kech");
  const int before = writes;
  runner.runs[0].tayyor("javob");
  ASSERT_TRUE(waitForWrites(before + 1));
  loop.drain();
  EXPECT_EQ(stored(a, runner.runs[0]), "javob");
  EXPECT_TRUE(page.empty());
}

TEST_F(DocumentActionsTest, RefusesEmptySeams) {
  DocumentActions::Qismlari q = parts();
  q.saqlanmadi = nullptr;
  EXPECT_THROW(DocumentActions{q}, std::invalid_argument);
}

}  // namespace
}  // namespace zarvo
