// The model download and install against the loopback HTTP server, with gzip tar archives made here.
#include "translation/tarjima_model_yuklash.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/atomic_file.h"
#include "core/yollar.h"
#include "support/log_oku.h"
#include "support/result_print.h"
#include "support/http_test_server.h"
#include "support/temp_home.h"
#include "support/test_bytes.h"
#include "support/test_main_loop.h"
#include "support/ip_fon.h"
#include "translation/tarjima_model.h"
#include "support/tar_yasovchi.h"
#include "support/tarjima_modeli.h"

namespace zarvo {
namespace {

namespace fs = std::filesystem;
using test::HttpTestRequest;
using test::HttpTestResponse;
using test::HttpTestServer;
using test::TarAzo;
using Failure = Downloader::Failure;
using Natija = Downloader::Outcome;

// Builds an expected failure with its kind and the exact user text, so tests compare the whole
// outcome; a default Natija stands for success.
Natija rad(Failure tur, std::string matn) { return Error<Failure>{tur, std::move(matn)}; }

// A valid archive: the folder entry (type '5'), the model's files under it, and a random README
// that gzip can hardly shrink. The result stays near or above 300,000 bytes, which the tests that
// cut it at 100,000 or serve it in 60,000-byte pieces need.
std::string yaxshiArxiv() {
  std::vector<TarAzo> azolar = {{"nllb-200/", "", '5', "", 0755}};
  for (TarAzo& a : test::tarjimaModeliAzolari("nllb-200")) azolar.push_back(std::move(a));
  // Big enough for the transfers to come in pieces.
  azolar.push_back({"nllb-200/README.md", test::pseudoRandomBytes(300'000)});
  return test::tarGz(azolar);
}

// Also makes the missing parents; the fixture itself never creates the support folder, so a test
// that writes nothing here starts without one.
void yoz(const fs::path& p, const std::string& baytlar) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << baytlar;
}


std::vector<std::string> ichida(const fs::path& papka) {
  std::vector<std::string> nomlar;
  for (const auto& e : fs::directory_iterator(papka)) nomlar.push_back(e.path().filename().string());
  std::sort(nomlar.begin(), nomlar.end());
  return nomlar;
}

// Runs real attempts against a loopback server, with a fake space test and a temporary support
// folder. A test prepares files, arxiv or the server's handler, calls urin() for one whole
// attempt, then reads the recorded requests, progress and space questions. Those records add up
// over several attempts in one test; nothing clears them.
class TarjimaModelYuklashTest : public ::testing::Test {
 protected:
  TarjimaModelYuklashTest() {
    // The handler reads arxiv at each request, so a test may replace the archive after
    // construction.
    server.setHandler([this](const HttpTestRequest& r) { return HttpTestResponse::ranged(r, arxiv); });
  }

  // Call it after arxiv has its final content, because the expected size is taken from it here.
  // The needed space is fixed at 5,000,000 bytes, from which the tests subtract what is already
  // held.
  TarjimaModelYuklash::Qismlari sozlama() {
    TarjimaModelYuklash::Qismlari s;
    s.url = server.url("/dl/model.tar.gz");
    s.qollab = qollab;
    s.papka = model();
    s.eskiPapka = qollab / "tarjima-model";
    s.fon = workers.fon();
    s.soat = &Clock::system();
    s.tarmoqBormi = [] { return true; };
    s.taxminiyBayt = static_cast<std::int64_t>(arxiv.size());
    s.kerakliJoy = 5'000'000;
    s.joyBormi = [this](const fs::path& joy, std::int64_t kerak) {
      EXPECT_EQ(joy, qollab);
      EXPECT_FALSE(fs::exists(yangi())) << "a stale unpacking folder is gone before the space test";
      // Pushed before the comparison, so size() is the number of this call, counted from 1: with
      // joyTugaydi = 3, calls 1 and 2 pass and call 3 fails.
      joySorovlari.push_back(kerak);
      return joyBor && joySorovlari.size() < joyTugaydi;
    };
    return s;
  }

  std::function<void(std::int64_t, std::int64_t, double)> jarayon() {
    return [this](std::int64_t olingan, std::int64_t jami, double) { jarayonlar.emplace_back(olingan, jami); };
  }

  // One attempt to its end: its outcome.
  Natija urin(std::function<void(TarjimaModelYuklash&)> ochishda = {}) {
    TarjimaModelYuklash y(sozlama());
    bool tugadi = false;
    Natija xato;
    y.start({.progress = jarayon(),
             .finishing =
                 [&](bool toxtatsaBoladi) {
                   EXPECT_FALSE(toxtatsaBoladi);
                   ++ochishlar;
                   // Runs inside the finishing callback, while the attempt is live, so that a test
                   // can act on it at that moment.
                   if (ochishda) ochishda(y);
                 },
             .finished =
                 [&](const Natija& x) {
                   tugadi = true;
                   xato = x;
                 }});
    EXPECT_TRUE(loop.runUntil([&] { return tugadi; }, 30));
    // The callbacks hold references to this call's locals, so the attempt must have ended before
    // they go.
    EXPECT_TRUE(y.tugashiniKut(10));
    return xato;
  }

  fs::path part() const { return qollab / "tarjima-model.tar.gz.part"; }
  fs::path arxivYoli() const { return qollab / "tarjima-model.tar.gz"; }
  fs::path yangi() const { return qollab / "tarjima-model.yangi"; }
  fs::path model() const { return qollab / "tarjima-model-33b"; }

  // Checks the folder, one file's content (member 2 is config.json) and that the support folder
  // holds nothing else: no .part, no archive, no unpacking folder and no old model.
  void ornatildi() {
    EXPECT_TRUE(TarjimaModel::tayyormi(model()));
    EXPECT_EQ(readWholeFile(model() / "config.json"), test::tarjimaModeliAzolari("m")[2].malumot);
    EXPECT_EQ(ichida(qollab), std::vector<std::string>{"tarjima-model-33b"}) << "nothing is left over";
  }

  test::IpFon workers;
  test::TestMainLoop loop;
  test::TempDir ildiz;
  fs::path qollab = ildiz.path() / "Zarvo";
  std::string arxiv = yaxshiArxiv();
  HttpTestServer server;
  bool joyBor = true;
  std::size_t joyTugaydi = SIZE_MAX;  // the space test fails from this call on
  std::vector<std::int64_t> joySorovlari;
  std::vector<std::pair<std::int64_t, std::int64_t>> jarayonlar;
  int ochishlar = 0;
};

TEST_F(TarjimaModelYuklashTest, InstallsAndLeavesNothingBehind) {
  // Three leftovers an install must clear: the older model's folder, a stale unpacking folder and
  // an incomplete model at the destination.
  yoz(qollab / "tarjima-model" / "model.bin", "eski");
  // An unpacking folder left by a hostile archive, deeper than the open-file limit.
  test::deepFolders(yangi(), 400);
  yoz(model() / "model.bin", "eskirgan");
  {
    // A removal that kept one descriptor open per level would need about 400 here and fail at 128.
    // The limit's scope ends before the checks.
    test::OpenFileLimit chegara(128);
    EXPECT_TRUE(urin().ok());
  }
  ornatildi();
  EXPECT_EQ(joySorovlari, std::vector<std::int64_t>{5'000'000});
  EXPECT_EQ(ochishlar, 1);
  const std::string log = test::logMatni();
  EXPECT_NE(log.find("tarjima modeli: eski 1.3B papkasi oʻchirildi"), std::string::npos);
  EXPECT_NE(log.find("tarjima modeli: tayyor"), std::string::npos);
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_FALSE(server.requests()[0].header("Range"));
}

TEST_F(TarjimaModelYuklashTest, ResumesAPartialFile) {
  // With 1000 bytes held, the request asks from byte 1000, the space test asks for 5,000,000 -
  // 1000 = 4,999,000, and the progress total is 1000 plus the remaining length, the archive's full
  // size.
  yoz(part(), arxiv.substr(0, 1000));
  // In pieces apart in time, so that progress is reported.
  server.setHandler([this](const HttpTestRequest& r) {
    HttpTestResponse res = HttpTestResponse::ranged(r, arxiv);
    const std::string tana = res.pieces.front().data;
    res.pieces.clear();
    for (std::size_t i = 0; i < tana.size(); i += 60'000) res.pieces.push_back({tana.substr(i, 60'000), 0.15});
    return res;
  });
  EXPECT_TRUE(urin().ok());
  ornatildi();
  EXPECT_EQ(server.requests()[0].header("Range"), "bytes=1000-");
  EXPECT_EQ(joySorovlari, std::vector<std::int64_t>{5'000'000 - 1000});
  ASSERT_FALSE(jarayonlar.empty());
  EXPECT_EQ(jarayonlar.back().second, static_cast<std::int64_t>(arxiv.size())) << "held bytes + Content-Length";
}

// How the server answers a ranged request, and what the attempt makes of it.
TEST_F(TarjimaModelYuklashTest, ServerAnswersToARange) {
  // One answer and its effect: the partial file before the attempt, the server's answer, the
  // expected outcome and the number of requests the attempt may make.
  struct Holat {
    const char* nom;
    std::string partda;  // "" = no partial file
    std::function<HttpTestResponse(const HttpTestRequest&)> javob;
    Natija xato;
    std::size_t soroqlar;
  };
  const std::vector<Holat> holatlar = {
      {"a whole partial file gets 416 and is unpacked", arxiv,
       [this](const HttpTestRequest& r) { return HttpTestResponse::ranged(r, arxiv); }, Natija(), 1},
      {"416 without a partial file is a server error", "",
       [](const HttpTestRequest&) { return HttpTestResponse::text(416, ""); },
       rad(Failure::server, "Server javob bermadi (kod 416)."), 1},
      {"200 to a range empties the partial file", test::pseudoRandomBytes(5000, 7),
       [this](const HttpTestRequest& r) { return HttpTestResponse::ranged(r, arxiv, false); }, Natija(), 1},
      {"206 from another place is asked again from 0", arxiv.substr(0, 500),
       [this](const HttpTestRequest& r) {
         // The held 500 bytes make the first request start at 500, but the answer starts at 100;
         // appending it would misplace the bytes. The attempt asks again without a Range and gets
         // the whole archive, hence 2 requests.
         if (!r.header("Range")) return HttpTestResponse::ranged(r, arxiv);
         HttpTestResponse res = HttpTestResponse::text(206, arxiv.substr(100), "application/gzip");
         res.headers.push_back({"Content-Range", "bytes 100-" + std::to_string(arxiv.size() - 1) + "/" +
                                                     std::to_string(arxiv.size())});
         return res;
       },
       Natija(), 2},
      {"another status", "", [](const HttpTestRequest&) { return HttpTestResponse::text(404, "yoʻq"); },
       rad(Failure::server, "Server javob bermadi (kod 404)."), 1},
  };
  for (const Holat& h : holatlar) {
    SCOPED_TRACE(h.nom);
    fs::remove_all(qollab);
    if (!h.partda.empty()) yoz(part(), h.partda);
    server.setHandler(h.javob);
    const std::size_t oldin = server.requests().size();
    EXPECT_EQ(urin(), h.xato);
    EXPECT_EQ(server.requests().size() - oldin, h.soroqlar);
    if (!h.xato) {
      EXPECT_FALSE(fs::exists(model()));
    } else {
      ornatildi();
    }
  }
}

TEST_F(TarjimaModelYuklashTest, ABrokenTransferKeepsWhatArrivedAndTheNextAttemptResumes) {
  server.setHandler([this](const HttpTestRequest& r) {
    HttpTestResponse res = HttpTestResponse::ranged(r, arxiv);
    // The connection closes after 100,000 body bytes; the partial file must then hold exactly that
    // many, and the next request starts at byte 100000.
    res.closeAfter = 100'000;
    return res;
  });
  EXPECT_EQ(urin(), rad(Failure::network, "Tarmoq ulanishi uzildi. Internetni tekshirib, qayta urinib koʻring."));
  EXPECT_EQ(fs::file_size(part()), 100'000u);
  EXPECT_NE(test::logMatni().find("tarjima modeli: tarmoq xatosi"), std::string::npos);
  server.setHandler([this](const HttpTestRequest& r) { return HttpTestResponse::ranged(r, arxiv); });
  EXPECT_TRUE(urin().ok());
  EXPECT_EQ(server.requests().back().header("Range"), "bytes=100000-");
  ornatildi();
}

TEST_F(TarjimaModelYuklashTest, ABodyWithoutEndStopsAtTwiceThePublishedSize) {
  // At three times the archive this file is past the cap of twice taxminiyBayt, so the attempt
  // drops it and sends no Range.
  yoz(part(), std::string(3 * arxiv.size(), 'x'));  // beyond the cap: not resumed
  server.setHandler([](const HttpTestRequest&) {
    HttpTestResponse res;
    // A chunked body announces no length, so the attempt can only stop by counting what arrives.
    // The server would go on to 1 GiB; the check below leaves 8 MiB for bytes already on their
    // way.
    res.chunked = true;
    res.pieces = {{std::string(4096, 'x')}};
    res.repeatUpTo = 1u << 30;
    return res;
  });
  EXPECT_EQ(urin(), rad(Failure::damaged, "Arxiv buzilgan. Qayta yuklab koʻring."));
  EXPECT_FALSE(server.requests().back().header("Range"));
  EXPECT_LE(server.repeatedBytesSent(), 2 * arxiv.size() + (8u << 20)) << "no more than the cap and a socket's worth";
  EXPECT_TRUE(ichida(qollab).empty()) << "the partial file is gone";
}

TEST_F(TarjimaModelYuklashTest, TooLittleSpaceStopsBeforeTheNetwork) {
  joyBor = false;
  yoz(part(), "abc");
  auto s = sozlama();
  s.kerakliJoy = TarjimaModel::kerakliJoy;
  TarjimaModelYuklash y(s);
  Natija xato;
  bool tugadi = false;
  y.start({.finished = [&](const Natija& x) {
    xato = x;
    tugadi = true;
  }});
  ASSERT_TRUE(loop.runUntil([&] { return tugadi; }));
  // The text gives whole gigabytes rounded up: 6,481,570,458 bytes become 7, and the 5,000,000 of
  // the disk-filling test become 1.
  EXPECT_EQ(xato, rad(Failure::noSpace, "Diskda joy yetarli emas — kamida 7 GB kerak."));
  EXPECT_EQ(joySorovlari, std::vector<std::int64_t>{TarjimaModel::kerakliJoy - 3});
  EXPECT_TRUE(server.requests().empty());
  EXPECT_EQ(readWholeFile(part()).value_or(""), "abc");
}

// The unpacked model cannot be moved into place (the model folder's parent is missing): the attempt
// ends as a files failure, and the log keeps the system's reason.
TEST_F(TarjimaModelYuklashTest, AModelThatCannotBeMovedInPlaceEndsAsFilesWithTheReasonLogged) {
  auto s = sozlama();
  // Download and unpacking still work inside qollab; then the move into the missing folder yoq
  // gives ENOENT, whose text the log must carry.
  s.papka = qollab / "yoq" / "tarjima-model-33b";
  TarjimaModelYuklash y(s);
  Natija xato;
  bool tugadi = false;
  y.start({.finished = [&](const Natija& x) {
    xato = x;
    tugadi = true;
  }});
  ASSERT_TRUE(loop.runUntil([&] { return tugadi; }, 30));
  EXPECT_TRUE(y.tugashiniKut(10));
  EXPECT_EQ(xato, rad(Failure::files, "Arxivni ochib boʻlmadi."));
  EXPECT_NE(test::logMatni().find("tarjima modeli: ochib boʻlmadi: No such file or directory"), std::string::npos);
}

// The disk fills while the archive comes: the test goes on every 4 MiB, asking for less as the file
// grows; the attempt ends with the same text and keeps what arrived, and the next one resumes it.
TEST_F(TarjimaModelYuklashTest, TheDiskFillingDuringTheDownloadStopsItAndKeepsThePartialFile) {
  std::vector<TarAzo> azolar = {{"nllb-200/", "", '5', "", 0755}};
  for (TarAzo& a : test::tarjimaModeliAzolari("nllb-200")) azolar.push_back(std::move(a));
  // 10 MiB of random bytes keep the archive well above 8 MiB, so the third space test comes before
  // the transfer ends.
  azolar.push_back({"nllb-200/README.md", test::pseudoRandomBytes(10 << 20)});
  arxiv = test::tarGz(azolar);
  joyTugaydi = 3;
  EXPECT_EQ(urin(), rad(Failure::noSpace, "Diskda joy yetarli emas — kamida 1 GB kerak."));
  ASSERT_EQ(joySorovlari.size(), 3u);
  const std::int64_t qolgan = static_cast<std::int64_t>(fs::file_size(part()));
  // Held bytes are subtracted without a floor: with at least 8,388,608 held, 5,000,000 - qolgan is
  // -3,388,608 or less. The fake answers by call number, so the sign does not matter here.
  EXPECT_EQ(joySorovlari[2], 5'000'000 - qolgan);
  EXPECT_GE(qolgan, 8 << 20);
  EXPECT_LT(qolgan, static_cast<std::int64_t>(arxiv.size()));
  // The second test came with at least 4 MiB less on disk than the third.
  EXPECT_GE(joySorovlari[1], 5'000'000 - (qolgan - (4 << 20)));
  EXPECT_EQ(joySorovlari[0], 5'000'000);
  EXPECT_EQ(readWholeFile(part()), arxiv.substr(0, static_cast<std::size_t>(qolgan)));
  EXPECT_EQ(ochishlar, 0);
  EXPECT_NE(test::logMatni().find("tarjima modeli: diskda joy qolmadi — yuklash toʻxtatildi, .part saqlandi"),
            std::string::npos);

  // joySorovlari already holds three calls, so with the limit left at 3 the next attempt would
  // fail at its first space test.
  joyTugaydi = SIZE_MAX;
  EXPECT_TRUE(urin().ok());
  ornatildi();
  EXPECT_EQ(server.requests().back().header("Range"), "bytes=" + std::to_string(qolgan) + "-");
}

TEST_F(TarjimaModelYuklashTest, CancelKeepsThePartialFileForTheNextAttempt) {
  server.setHandler([this](const HttpTestRequest& r) {
    HttpTestResponse res = HttpTestResponse::ranged(r, arxiv);
    const std::string tana = res.pieces.front().data;
    res.pieces.clear();
    // Five slow pieces let progress be reported; the rest is held back for 60, so the transfer
    // cannot finish before the cancel.
    for (std::size_t i = 0; i < 50'000; i += 10'000) res.pieces.push_back({tana.substr(i, 10'000), 0.15});
    res.pieces.push_back({tana.substr(50'000), 60});
    return res;
  });
  {
    TarjimaModelYuklash y(sozlama());
    bool tugadi = false;
    y.start({.progress = jarayon(), .finished = [&](const Natija&) { tugadi = true; }});
    ASSERT_TRUE(loop.runUntil([&] { return !jarayonlar.empty(); }));
    EXPECT_TRUE(y.cancel());
    // Waits for the work to end before the file is measured, since the next attempt must resume at
    // exactly this size.
    EXPECT_TRUE(y.tugashiniKut(10));
    loop.runFor(0.1);
    EXPECT_FALSE(tugadi) << "a cancelled attempt reports nothing";
  }
  const auto qolgan = fs::file_size(part());
  EXPECT_GT(qolgan, 0u);
  EXPECT_NE(test::logMatni().find("tarjima modeli: yuklab olish bekor qilindi (yarim fayl saqlanib qoldi)"),
            std::string::npos);
  server.setHandler([this](const HttpTestRequest& r) { return HttpTestResponse::ranged(r, arxiv); });
  EXPECT_TRUE(urin().ok());
  EXPECT_EQ(server.requests().back().header("Range"), "bytes=" + std::to_string(qolgan) + "-");
  ornatildi();
}

TEST_F(TarjimaModelYuklashTest, AWholeArchiveLeftByAnInterruptedUnpackingIsUnpackedWithoutDownloading) {
  // The archive lies under its final name, not .part, which marks a finished transfer. The attempt
  // goes straight to unpacking, and its whole size comes off the space asked for.
  yoz(arxivYoli(), arxiv);
  yoz(yangi() / "model.bin", "yarim");
  EXPECT_TRUE(urin().ok());
  ornatildi();
  EXPECT_TRUE(server.requests().empty());
  EXPECT_EQ(joySorovlari, std::vector<std::int64_t>{5'000'000 - static_cast<std::int64_t>(arxiv.size())});
}

TEST_F(TarjimaModelYuklashTest, CancelIsRefusedOnceUnpackingBegan) {
  // Starts as true so that only cancel()'s own answer can make it false.
  bool bekorQilindi = true;
  EXPECT_TRUE(urin([&](TarjimaModelYuklash& y) {
                EXPECT_TRUE(y.ochilyapti());
                bekorQilindi = y.cancel();
              }).ok());
  EXPECT_FALSE(bekorQilindi);
  ornatildi();
}

// Archives that must not become the installed model; nothing may land outside the support folder.
TEST_F(TarjimaModelYuklashTest, BadArchivesAreRejectedAndRemoved) {
  const std::vector<TarAzo> toliq = test::tarjimaModeliAzolari("m");  // model.bin, shared_vocabulary.json, config.json, sentencepiece
  // Adds members to a complete, valid model, so the added member is the only reason to refuse the
  // archive.
  auto bilan = [&](std::vector<TarAzo> qoshimcha) {
    std::vector<TarAzo> a = toliq;
    a.insert(a.end(), qoshimcha.begin(), qoshimcha.end());
    return test::tarGz(a);
  };
  std::string buzilgan = arxiv;
  buzilgan[buzilgan.size() / 2] ^= 0x55;
  const std::vector<std::pair<const char*, std::string>> holatlar = {
      {"no config.json", test::tarGz({toliq[0], toliq[1], toliq[3]})},
      {"config.json empty", test::tarGz({toliq[0], toliq[1], toliq[3], {"m/config.json", ""}})},
      // What a sparse member unpacked as plain data gives: model.bin shorter than its records say.
      {"model.bin cut short",
       test::tarGz({{"m/model.bin", toliq[0].malumot.substr(0, toliq[0].malumot.size() / 2)}, toliq[1], toliq[2], toliq[3]})},
      {"vocabulary smaller than the model's", test::tarGz({toliq[0], {"m/shared_vocabulary.json", "[\"<s>\", \"</s>\"]"}, toliq[2], toliq[3]})},
      {"sparse model.bin",
       test::tarGz({{"p", test::paxYozuv("GNU.sparse.major", "1") + test::paxYozuv("GNU.sparse.minor", "0") +
                              test::paxYozuv("GNU.sparse.name", "m/model.bin"),
                     'x'},
                    {"m/GNUSparseFile.9/model.bin", "1\n0\n512\n" + toliq[0].malumot}, toliq[1], toliq[2], toliq[3]})},
      // 944 bytes that would make 400,000 nested folders.
      {"path of 400,000 pieces", [] {
         // The path is 1 + 2 × 400,000 = 800,001 characters, but its repetition compresses to
         // almost nothing. It travels in a pax record, which replaces the name x of the member
         // that follows.
         std::string yol = "m";
         for (int i = 0; i < 400'000; ++i) yol += "/a";
         return test::tarGz({{"p", test::paxYozuv("path", yol), 'x'}, {"x", "!"}});
       }()},
      {"damaged gzip", buzilgan},
      {"not gzip at all", "salom dunyo"},
      {"..", bilan({{"m/../../tashqari", "x"}})},
      {"absolute path", bilan({{"/tmp/zarvo-tashqari", "x"}})},
      {"symbolic link, then a member through it", bilan({{"m/havola", "", '2', "."}, {"m/havola/x", "x"}})},
      {"symbolic link alone", bilan({{"m/havola", "", '2', "model.bin"}})},
      {"hard link", bilan({{"m/qattiq", "", '1', "m/model.bin"}})},
      {"model.bin as a symbolic link", test::tarGz({{"m/model.bin", "", '2', "config.json"}, toliq[1], toliq[2], toliq[3]})},
  };
  for (const auto& [nom, baytlar] : holatlar) {
    SCOPED_TRACE(nom);
    fs::remove_all(qollab);
    arxiv = baytlar;
    EXPECT_EQ(urin(), rad(Failure::damaged, "Arxiv buzilgan. Qayta yuklab koʻring."));
    // Also catches the ".." member: written as named under the unpacking folder, m/../../tashqari
    // would land in the support folder itself.
    EXPECT_TRUE(ichida(qollab).empty()) << "archive and unpacking folder are gone";
    EXPECT_EQ(ichida(ildiz.path()), std::vector<std::string>{"Zarvo"}) << "nothing written outside";
    EXPECT_FALSE(fs::exists("/tmp/zarvo-tashqari"));
  }
  EXPECT_NE(test::logMatni().find("tarjima modeli: arxiv buzilgan ("), std::string::npos);
}

}  // namespace
}  // namespace zarvo
