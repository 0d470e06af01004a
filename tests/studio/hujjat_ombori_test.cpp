/*
 * Runs the document store over real files in a temporary home and compares what its calls answer
 * with the bytes, modes and log lines they leave. Texts and results are written on the store's own
 * thread, so matnYoz and natijaYoz turn its callbacks into blocking calls before a test looks at
 * the disk. The write function given to the store is the seam: tests replace it to count writes,
 * hold them back or refuse them. Reading through the store may give a text that is not on disk
 * yet, while oqi sees only the file, and several tests depend on that difference.
 */
#include "studio/hujjat_ombori.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <future>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "core/atomic_file.h"
#include "core/iso_sana.h"
#include "core/vumra_log.h"
#include "core/yollar.h"
#include "studio/hujjat_json.h"
#include "support/log_oku.h"
#include "support/odd_files.h"
#include "support/temp_home.h"

namespace zarvo {
namespace {

namespace fs = std::filesystem;
using test::TempHome;

// An unreadable file gives "<yoʻq>", so a missing file can't pass for an empty one in a
// comparison.
std::string oqi(const fs::path& p) { return readWholeFile(p).value_or("<yoʻq>"); }

// Plants a file behind the store's back. The folders come first because std::ofstream creates
// none, and the temporary stream is closed at the end of its statement, so the next read sees all
// the bytes.
void yoz(const fs::path& p, const std::string& matn) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << matn;
}

// The id and date go in unescaped, so they must hold no quote or backslash. The length is printed
// with six decimals: 60 becomes 60.000000.
std::string recordJson(const std::string& id, const std::string& sana, double d = 60) {
  return "{\"id\":\"" + id + "\",\"manbaNomi\":\"a.mp3\",\"manbaYol\":\"/x/a.mp3\",\"davomiylik\":" +
         std::to_string(d) + ",\"yaratilgan\":\"" + sana + "\"}";
}

// Waits until the store's thread has made every write handed to it so far.
void yozilguncha(HujjatOmbori& ombor) {
  // The list request takes its turn behind the writes already queued, so its callback marks them
  // as made. The promise is captured by reference, so this function must not return before the
  // callback has run.
  std::promise<void> tayyor;
  ombor.royxatniFondaOqi([&](std::vector<Hujjat>) { tayyor.set_value(); });
  tayyor.get_future().wait();
}

// A text handed to the store's thread and what became of it.
HujjatOmbori::Natija<void> matnYoz(HujjatOmbori& ombor, const std::string& id, MatnTuri tur, std::string matn) {
  // This callback reports success as well as failure, so waiting for it is enough and no separate
  // barrier is needed.
  std::promise<HujjatOmbori::Natija<void>> natija;
  ombor.matnniFondaSaqla(id, tur, std::move(matn), [&](const HujjatOmbori::Natija<void>& n) { natija.set_value(n); });
  return natija.get_future().get();
}

// A result handed to the store's thread and what became of it.
HujjatOmbori::Natija<void> natijaYoz(HujjatOmbori& ombor, const std::string& id, const std::string& amal,
                                     std::string matn) {
  // The callback speaks only of failure, so silence has to be read as success. That is known only
  // after yozilguncha; without it xato would be read while the store's thread might still set it.
  std::optional<Error<OmborXatosi>> xato;
  ombor.natijaniFondaSaqla(id, amal, std::move(matn), [&](const Error<OmborXatosi>& x) { xato = x; });
  yozilguncha(ombor);
  if (xato) return *xato;
  return {};
}

// Member order matters: the store is built from the home's paths and the clock, so it is declared
// last. It is then destroyed first, finishing its writes while the folder still exists.
struct HujjatOmboriTest : ::testing::Test {
  TempHome home;
  // The .75 is there to be lost: a record keeps whole seconds, so this time reads back as
  // 1700000000.
  ManualClock soat{1'700'000'000.75};
  HujjatOmbori ombor{Yollar::hujjatlar(), hujjatFayliniYoz, soat};

  // The path is dereferenced unchecked, so both names must be valid ones.
  std::string natijaDiskda(const Hujjat& h, const std::string& amal) const { return oqi(*ombor.natijaFayl(h.id, amal)); }

  // The default segment gives "salom" in xom.txt and "Salom" in matn.txt, the starting values many
  // tests below compare with.
  Hujjat saqlaOk(const fs::path& manba, std::vector<Segment> segmentlar = {{0, 1.5, "salom"}}) {
    auto n = ombor.saqla(manba, 12.5, segmentlar, Apostrof::standart);
    EXPECT_TRUE(n.ok());
    return n.value();
  }
};

// One write path: a new document's files are written on the store's thread, as its texts are,
// never on the caller's (a file job's) thread.
TEST(HujjatOmbori, WritesNewDocumentsOnItsOwnThread) {
  TempHome home;
  std::mutex mu;
  // Filled on the store's thread and read on the test's, hence the mutex around both.
  std::set<std::thread::id> yozganlar;
  HujjatOmbori ombor(Yollar::hujjatlar(),
                     [&](const fs::path& f, std::string_view data) {
                       std::lock_guard l(mu);
                       yozganlar.insert(std::this_thread::get_id());
                       return hujjatFayliniYoz(f, data);
                     },
                     Clock::system());
  const Hujjat h = ombor.saqla("/x/a.mp3", 1, {{0, 1, "salom"}}, Apostrof::standart).value();
  ASSERT_TRUE(matnYoz(ombor, h.id, MatnTuri::chiroyli, "yangi").ok());
  std::lock_guard l(mu);
  // One id means that the save and the later text edit shared a thread; the next check rules out
  // that it was this one.
  EXPECT_EQ(yozganlar.size(), 1u);
  EXPECT_EQ(yozganlar.count(std::this_thread::get_id()), 0u);
}

TEST_F(HujjatOmboriTest, SaveWritesTheFolderExactlyAndReadsBack) {
  // The segments cover blanks at the ends, straight apostrophes, 2.25 seconds of silence (1.25 to
  // 3.5) and a segment of blanks only.
  const Hujjat h = saqlaOk("/media/yozuvlar/Majlis 1/oʻgʻil.mp3",
                           {{0, 1.25, " salom "}, {3.5, 4, "o'g'il bola"}, {4, 5, "  "}});
  // 36 characters is the length of a UUID written with its hyphens.
  EXPECT_EQ(h.id.size(), 36u);
  EXPECT_TRUE(HujjatOmbori::nomYaroqlimi(h.id));
  EXPECT_EQ(h.manbaNomi, "oʻgʻil.mp3");
  EXPECT_EQ(h.yaratilgan, soat.wall());
  const fs::path p = ombor.ildiz() / h.id;
  // Compared as exact text, so member order, indentation and the escaped slashes are all part of
  // the format. The date is the clock's 1700000000 in UTC, without its fraction.
  EXPECT_EQ(oqi(p / "hujjat.json"), "{\n  \"id\": \"" + h.id +
                                        "\",\n  \"manbaNomi\": \"oʻgʻil.mp3\",\n"
                                        "  \"manbaYol\": \"\\/media\\/yozuvlar\\/Majlis 1\\/oʻgʻil.mp3\",\n"
                                        "  \"davomiylik\": 12.5,\n  \"yaratilgan\": \"2023-11-14T22:13:20Z\"\n}");
  EXPECT_EQ(oqi(p / "segmentlar.json"),
            R"([{"t0":0,"t1":1.25,"matn":" salom "},{"t0":3.5,"t1":4,"matn":"o'g'il bola"},{"t0":4,"t1":5,"matn":"  "}])");
  // The raw text trims each segment, drops the blank one and joins the rest with one space, while
  // segmentlar.json above keeps them untouched.
  EXPECT_EQ(oqi(p / "xom.txt"), "salom o'g'il bola");
  // The readable text has capitals, the standard apostrophe and a paragraph break between the two
  // segments.
  EXPECT_EQ(ombor.matnOqi(h.id, MatnTuri::chiroyli), "Salom\n\nOʻgʻil bola");
  EXPECT_TRUE(fs::is_directory(p / "natijalar"));
  EXPECT_TRUE(fs::is_empty(p / "natijalar"));

  auto lst = ombor.royxat();
  ASSERT_EQ(lst.size(), 1u);
  Hujjat kutilgan = h;
  // The list is read from disk, where the fraction is gone, so the expected time is floored before
  // the comparison.
  kutilgan.yaratilgan = std::floor(h.yaratilgan);
  EXPECT_EQ(lst[0], kutilgan);
  // What the store reads back, it writes again byte for byte.
  EXPECT_EQ(hujjatJson(lst[0]), oqi(p / "hujjat.json"));
}

// lstat judges a link itself and not its target. The mask drops the file type, and a missing path
// gives 0, which matches neither expected mode.
mode_t modeOf(const fs::path& p) {
  struct stat st{};
  return ::lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Documents are private whatever the umask: 0600 files in 0700 folders.
TEST_F(HujjatOmboriTest, FilesArePrivateWhateverTheUmask) {
  const fs::path support = ombor.ildiz().parent_path();
  // The folders go first so that the store has to create each of them again under the umask set
  // below.
  fs::remove_all(support);
  // With 022 alone new folders would be 0755 and files 0644, so 0700 and 0600 can only come from
  // the store. The umask belongs to the whole process, so it reaches the store's thread and has to
  // be put back.
  const mode_t eski = ::umask(022);
  const Hujjat h = saqlaOk("/x/a.mp3");
  EXPECT_TRUE(natijaYoz(ombor, h.id, "xulosa", "# Xulosa"));
  EXPECT_TRUE(matnYoz(ombor, h.id, MatnTuri::chiroyli, "yangi"));
  ::umask(eski);
  const fs::path p = ombor.ildiz() / h.id;
  for (const fs::path& papka : {support, ombor.ildiz(), p, p / "natijalar"}) {
    EXPECT_EQ(modeOf(papka), 0700u) << papka;
  }
  for (const char* fayl : {"hujjat.json", "segmentlar.json", "xom.txt", "matn.txt", "natijalar/xulosa.md"}) {
    EXPECT_EQ(modeOf(p / fayl), 0600u) << fayl;
  }
}

// What a killed process left: unfinished saves and temporaries of writes; documents stay whole.
TEST_F(HujjatOmboriTest, SweepRemovesWhatKilledWritesLeft) {
  const Hujjat h = saqlaOk("/x/a.mp3");
  EXPECT_TRUE(natijaYoz(ombor, h.id, "xulosa", "# Xulosa"));
  const fs::path root = ombor.ildiz(), p = root / h.id;
  // Loosened on purpose: the 0700 expected below shows that the sweep also restores the root's
  // mode.
  fs::permissions(root, fs::perms(0755));
  // Leftovers are known by the shape of their names: ".yangi-" or a dotted file name, followed by
  // six characters.
  const std::vector<fs::path> qoldiqlar = {root / ".yangi-Ab12Cd" / "matn.txt", p / ".matn.txt.Xy34Zw",
                                           p / ".hujjat.json.Q1w2E3", p / "natijalar/.xulosa.md.R4t5Y6"};
  for (const fs::path& q : qoldiqlar) yoz(q, "yarim");
  // Near misses that must stay: a hidden file without such an ending, and a ".yangi-" folder whose
  // ending is longer than six characters.
  const std::vector<fs::path> qolsin = {p / ".yashirin", root / ".yangi-uzunroq-nom"};
  for (const fs::path& q : qolsin) yoz(q, "boshqa");

  ombor.qoldiqlarniTozala();
  // The loop below checks only the file inside, so the unfinished folder is checked by itself.
  EXPECT_FALSE(fs::exists(root / ".yangi-Ab12Cd"));
  for (const fs::path& q : qoldiqlar) EXPECT_FALSE(fs::exists(q)) << q;
  for (const fs::path& q : qolsin) EXPECT_TRUE(fs::exists(q)) << q;
  EXPECT_EQ(modeOf(root), 0700u);
  EXPECT_EQ(natijaDiskda(h, "xulosa"), "# Xulosa");
  ASSERT_EQ(ombor.royxat().size(), 1u);
}

TEST_F(HujjatOmboriTest, ListingSkipsWhatItCannotReadAndSortsNewestFirst) {
  EXPECT_TRUE(ombor.royxat().empty());  // no root yet
  const fs::path r = ombor.ildiz();
  // A and B get the same date and B is written first, so A before B in the result shows that ties
  // are ordered by id.
  const std::string A = "AAAAAAAA-0000-4000-8000-000000000001", B = "BBBBBBBB-0000-4000-8000-000000000002",
                    C = "CCCCCCCC-0000-4000-8000-000000000003";
  yoz(r / B / "hujjat.json", recordJson(B, "2024-05-01T10:00:00Z"));
  yoz(r / A / "hujjat.json", recordJson(A, "2024-05-01T10:00:00Z"));
  yoz(r / C / "hujjat.json", recordJson(C, "2024-06-01T08:00:00Z"));
  fs::create_directories(r / "no-record");
  // Where a record here has an id it equals its folder's name, so a mismatch can't be the reason
  // it is skipped. Each has another fault, such as 30 February, a length given as a string, or
  // 1e400, which overflows a double.
  const std::vector<std::pair<std::string, std::string>> buzuq = {
      {"missing-member", R"({"id":"missing-member","manbaNomi":"a","manbaYol":"/a","davomiylik":1})"},
      {"not-json", "{\"id\":"},
      {"date-only", recordJson("date-only", "2024-01-01")},
      {"fraction", recordJson("fraction", "2024-01-01T10:00:00.5Z")},
      {"offset", recordJson("offset", "2024-01-01T10:00:00+05:00")},
      {"bad-day", recordJson("bad-day", "2024-02-30T10:00:00Z")},
      {"string-length", R"({"id":"string-length","manbaNomi":"a","manbaYol":"/a","davomiylik":"1","yaratilgan":"2024-01-01T10:00:00Z"})"},
      {"negative-length", R"({"id":"negative-length","manbaNomi":"x","manbaYol":"/x","davomiylik":-5,"yaratilgan":"2024-01-02T03:04:05Z"})"},
      {"infinite-length", R"({"id":"infinite-length","manbaNomi":"x","manbaYol":"/x","davomiylik":1e400,"yaratilgan":"2024-01-02T03:04:05Z"})"},
  };
  for (const auto& [nom, json] : buzuq) yoz(r / nom / "hujjat.json", json);
  // A well-formed record, but as a plain file directly in the root where a folder is expected.
  yoz(r / "plain-file", recordJson("plain-file", "2024-01-01T10:00:00Z"));
  // Extra members and another order are fine.
  yoz(r / "Qoʻshimcha_1" / "hujjat.json",
      R"({"yaratilgan":"2023-01-01T00:00:00Z","boshqa":[1],"davomiylik":3,"manbaYol":"/b","manbaNomi":"b","id":"Qoʻshimcha_1"})");

  // June comes first, then the two from May by id, then the one from 2023.
  std::vector<std::string> ids;
  for (const Hujjat& h : ombor.royxat()) ids.push_back(h.id);
  EXPECT_EQ(ids, (std::vector<std::string>{C, A, B, "Qoʻshimcha_1"}));
}

TEST_F(HujjatOmboriTest, UnsafeIdsReachNothingOutsideTheStore) {
  const Hujjat h = saqlaOk("/x/a.mp3");
  const fs::path r = ombor.ildiz();
  // Bait placed where the id ".." would lead: one folder above the root, under the names the store
  // uses for a text and for results.
  const fs::path tashqi = r.parent_path() / "matn.txt";
  yoz(tashqi, "tegilmasin");
  yoz(r.parent_path() / "natijalar" / "x.md", "tegilmasin");

  // The string with a zero byte is given its length, since otherwise it would end at "a". The last
  // one is not valid UTF-8.
  const std::vector<std::string> yaroqsiz = {"..", "../..", ".", "", "/abs", "/", "a/b", "a b", "a.b", "x\n",
                                            "..\\..", std::string("a\0b", 3), "\xff\xfe"};
  for (const std::string& id : yaroqsiz) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(HujjatOmbori::nomYaroqlimi(id));
    EXPECT_FALSE(ombor.papka(id));
    EXPECT_FALSE(ombor.matnFayl(id, MatnTuri::chiroyli));
    const Error<OmborXatosi> rad{OmborXatosi::nom, "Xato nomi: " + id};
    auto x = matnYoz(ombor, id, MatnTuri::chiroyli, "yangi");
    ASSERT_FALSE(x);
    EXPECT_EQ(x.error(), rad);
    EXPECT_EQ(ombor.matnOqiAniq(id, MatnTuri::chiroyli).error(), rad);
    // matnOqi turns a refusal into an empty text; only matnOqiAniq tells the two apart.
    EXPECT_EQ(ombor.matnOqi(id, MatnTuri::chiroyli), "");
    // The refusal names the document, not the action that was fine.
    auto n = natijaYoz(ombor, id, "xulosa", "n");
    ASSERT_FALSE(n);
    EXPECT_EQ(n.error(), rad);
    EXPECT_EQ(ombor.natijaFayl(id, "x").error(), rad);
  }
  EXPECT_EQ(oqi(tashqi), "tegilmasin");
  EXPECT_EQ(oqi(r.parent_path() / "natijalar" / "x.md"), "tegilmasin");
  // Ids such as "." and ".." must not have cost the real document or the support folder anything
  // either.
  EXPECT_TRUE(fs::exists(r / h.id / "hujjat.json"));
  EXPECT_TRUE(fs::exists(Yollar::qollab()));

  // Letters beyond ASCII are allowed, and so is a combining accent after its letter, as in the
  // last name.
  for (const std::string& id : std::vector<std::string>{h.id, "asosiy_fikrlar", "Hujjat-1", "oʻgʻil", "e\xcc\x81"}) {
    EXPECT_TRUE(HujjatOmbori::nomYaroqlimi(id)) << id;
  }
}

TEST_F(HujjatOmboriTest, ListingSkipsARecordNamingAnotherFolderAndSaysSo) {
  const Hujjat h = saqlaOk("/x/a.mp3");
  const fs::path r = ombor.ildiz();
  // The copied record still holds the original's id, so it no longer agrees with the folder
  // "nusxa".
  fs::copy(r / h.id, r / "nusxa", fs::copy_options::recursive);
  // Dated 2030, this record would head the list if it were accepted.
  yoz(r / "tashqariga" / "hujjat.json", recordJson("../..", "2030-01-01T00:00:00Z"));
  // A save still being filled is passed over quietly.
  fs::copy(r / h.id, r / ".yangi-abc123", fs::copy_options::recursive);
  // Removed so that the log read below holds only what this listing wrote.
  fs::remove(Yollar::log());

  auto lst = ombor.royxat();
  ASSERT_EQ(lst.size(), 1u);
  EXPECT_EQ(lst[0].id, h.id);
  const std::string log = oqi(Yollar::log());
  EXPECT_NE(log.find("«nusxa»"), std::string::npos) << log;
  EXPECT_NE(log.find("«tashqariga»"), std::string::npos) << log;
  EXPECT_EQ(log.find(".yangi"), std::string::npos) << log;
}

TEST_F(HujjatOmboriTest, ResultNamesAreCheckedAndResultsStored) {
  const Hujjat h = saqlaOk("/x/a.mp3");
  // Action names become file names, so they are refused by the same rule as ids, with the action
  // named in the error.
  for (const std::string& amal : std::vector<std::string>{"", "a.b", "a/b", "a b", "../x"}) {
    auto x = natijaYoz(ombor, h.id, amal, "natija");
    ASSERT_FALSE(x) << amal;
    EXPECT_EQ(x.error(), (Error<OmborXatosi>{OmborXatosi::nom, "Xato nomi: " + amal}));
  }
  EXPECT_TRUE(fs::is_empty(ombor.ildiz() / h.id / "natijalar"));

  EXPECT_TRUE(natijaYoz(ombor, h.id, "asosiy_fikrlar", "• bir\n• ikki"));
  EXPECT_TRUE(natijaYoz(ombor, h.id, "savol_javob", "S: ?"));
  EXPECT_EQ(natijaDiskda(h, "asosiy_fikrlar"), "• bir\n• ikki");
  EXPECT_EQ(natijaDiskda(h, "savol_javob"), "S: ?");

  // A document removed behind the store's back: a text edit creates nothing, a result brings the
  // folder path back.
  fs::remove_all(ombor.ildiz() / h.id);
  // The id is well formed, so the error is of the file kind and not the name kind.
  auto x = matnYoz(ombor, h.id, MatnTuri::xom, "tahrir");
  ASSERT_FALSE(x);
  EXPECT_EQ(x.error().kind, OmborXatosi::fayl);
  EXPECT_FALSE(fs::exists(ombor.ildiz() / h.id));
  EXPECT_TRUE(natijaYoz(ombor, h.id, "xulosa", "q"));
  EXPECT_EQ(natijaDiskda(h, "xulosa"), "q");
}

// Results and texts handed to the store's thread return at once, are written in order, and the
// store's end waits for every one of them: quitting loses none. Texts handed over for one file while
// the disk is busy are written once, the newest, which reads back meanwhile. A write that fails is
// logged and reaches its callback; the file keeps what it held.
TEST_F(HujjatOmboriTest, BackgroundWritesAreAllMadeBeforeTheStoreGoes) {
  const Hujjat h = saqlaOk("/x/a.mp3");
  std::promise<void> ochiq;
  // The gate: each write waits on it, so the store's thread stands still until the test opens it.
  std::shared_future<void> eshik = ochiq.get_future().share();
  test::LogKuzatuvchi log;
  std::atomic<int> matnYozuvlari{0};
  std::atomic<bool> diskTola{false};
  // An optional lets the test choose the moment the store is destroyed, with reset().
  std::optional<HujjatOmbori> fonda;
  fonda.emplace(ombor.ildiz(), [&, eshik](const fs::path& f, std::string_view data) -> WriteResult {
    eshik.wait();
    if (f.filename() == "matn.txt") ++matnYozuvlari;
    if (diskTola) return Error<WriteError>{WriteError::system, "No space left on device"};
    return hujjatFayliniYoz(f, data);
  }, soat);
  std::mutex mu;
  std::vector<std::string> xatolar;
  // Callbacks can come from the store's thread, so the list has its own lock.
  auto xatoQoli = [&](const Error<OmborXatosi>& x) {
    std::lock_guard lock(mu);
    xatolar.push_back(x.text);
  };
  auto matnQoli = [&](const HujjatOmbori::Natija<void>& n) {
    if (!n) xatoQoli(n.error());
  };
  // 4 << 20 is 4 MiB, a write large enough to be worth waiting for at the end.
  const std::string katta(4 << 20, 'x');
  fonda->natijaniFondaSaqla(h.id, "xulosa", "birinchi", xatoQoli);
  fonda->natijaniFondaSaqla(h.id, "a.b", "rad", xatoQoli);
  fonda->natijaniFondaSaqla(h.id, "savol_javob", katta, xatoQoli);
  fonda->natijaniFondaSaqla(h.id, "xulosa", "ikkinchi", xatoQoli);
  // All three arrive while the gate is shut, so "uch" replaces the two before it and one write is
  // expected.
  for (const char* matn : {"bir", "ikki", "uch"}) fonda->matnniFondaSaqla(h.id, MatnTuri::chiroyli, matn, matnQoli);
  // The gate is still shut: the disk holds the old state, while the store already answers with the
  // newest text.
  EXPECT_FALSE(fs::exists(*ombor.natijaFayl(h.id, "xulosa")));
  EXPECT_EQ(oqi(*ombor.matnFayl(h.id, MatnTuri::chiroyli)), "Salom");
  EXPECT_EQ(fonda->matnOqi(h.id, MatnTuri::chiroyli), "uch");
  EXPECT_EQ(fonda->matnOqi(h.id, MatnTuri::xom), "salom");
  // Must come before reset(), which waits for the writes; with the gate shut it would never
  // return.
  ochiq.set_value();
  fonda.reset();
  // Both results for "xulosa" were queued in order, so the second one is what stays.
  EXPECT_EQ(natijaDiskda(h, "xulosa"), "ikkinchi");
  EXPECT_EQ(natijaDiskda(h, "savol_javob"), katta);
  EXPECT_EQ(ombor.matnOqi(h.id, MatnTuri::chiroyli), "uch");
  EXPECT_EQ(matnYozuvlari, 1);
  EXPECT_EQ(xatolar, std::vector<std::string>{"Xato nomi: a.b"});
  EXPECT_NE(log.yangi().find("«a.b» natijasi saqlanmadi: Xato nomi: a.b"), std::string::npos) << log.yangi();

  // A full disk: both kinds of write report it, what was written before stays, and quitting with
  // a text still not on disk tries it once more and names the document in the log.
  fonda.emplace(ombor.ildiz(), [&](const fs::path& f, std::string_view data) -> WriteResult {
    if (f.filename() == "matn.txt") ++matnYozuvlari;
    if (diskTola) return Error<WriteError>{WriteError::system, "No space left on device"};
    return hujjatFayliniYoz(f, data);
  }, soat);
  diskTola = true;
  matnYozuvlari = 0;
  fonda->matnniFondaSaqla(h.id, MatnTuri::chiroyli, "toʻrt", matnQoli);
  fonda->natijaniFondaSaqla(h.id, "xulosa", "uchinchi", xatoQoli);
  fonda.reset();
  // The refused "a.b" from before, then the text and the result. The last try at quitting adds no
  // callback, only the log line checked below.
  EXPECT_EQ(xatolar.size(), 3u);
  EXPECT_EQ(xatolar.back(), "No space left on device");
  // One try when the text was handed over and one more as the store ended.
  EXPECT_EQ(matnYozuvlari, 2);
  // Asked of the other store, which never held "toʻrt" and so answers from the disk.
  EXPECT_EQ(ombor.matnOqi(h.id, MatnTuri::chiroyli), "uch");
  EXPECT_EQ(natijaDiskda(h, "xulosa"), "ikkinchi");
  const std::string yozildi = log.yangi();
  EXPECT_NE(yozildi.find("matn.txt saqlanmadi: No space left on device"), std::string::npos) << yozildi;
  EXPECT_NE(yozildi.find("«" + h.id + "» hujjatining matn.txt oʻzgarishlari diskka yozilmadi"), std::string::npos)
      << yozildi;
}

// A text the disk refused stays the document's text until a write of it or of a newer one goes
// through; each new text tries again, and each failure after a success is told and logged again.
TEST_F(HujjatOmboriTest, ARefusedTextStaysUntilAWriteSucceeds) {
  const Hujjat h = saqlaOk("/x/a.mp3");
  test::LogKuzatuvchi log;
  std::atomic<bool> diskTola{true};
  HujjatOmbori toladi(ombor.ildiz(), [&](const fs::path& f, std::string_view data) -> WriteResult {
    if (diskTola) return Error<WriteError>{WriteError::system, "No space left on device"};
    return hujjatFayliniYoz(f, data);
  }, soat);
  const fs::path fayl = *ombor.matnFayl(h.id, MatnTuri::chiroyli);
  // Pairs the store's answer with the file's content, to show when the two part and when they meet
  // again.
  auto holat = [&] { return std::make_pair(toladi.matnOqi(h.id, MatnTuri::chiroyli), oqi(fayl)); };
  using Holat = std::pair<std::string, std::string>;

  EXPECT_EQ(matnYoz(toladi, h.id, MatnTuri::chiroyli, "bir").error().text, "No space left on device");
  EXPECT_EQ(holat(), (Holat{"bir", "Salom"}));
  // The second refusal in a row still reaches the callback, but adds no log line.
  EXPECT_FALSE(matnYoz(toladi, h.id, MatnTuri::chiroyli, "bir ikki"));
  EXPECT_EQ(holat(), (Holat{"bir ikki", "Salom"}));
  // The other text of the document is its own file.
  EXPECT_EQ(toladi.matnOqi(h.id, MatnTuri::xom), "salom");

  diskTola = false;
  EXPECT_TRUE(matnYoz(toladi, h.id, MatnTuri::chiroyli, "bir ikki uch"));
  EXPECT_EQ(holat(), (Holat{"bir ikki uch", "bir ikki uch"}));

  diskTola = true;
  EXPECT_FALSE(matnYoz(toladi, h.id, MatnTuri::chiroyli, "toʻrt"));
  EXPECT_EQ(holat(), (Holat{"toʻrt", "bir ikki uch"}));
  const std::string yozildi = log.yangi();
  std::size_t qatorlar = 0;
  // Stepping i past the start of a hit keeps find from returning it again. Three refusals give two
  // lines: one for the first pair, one after the success between.
  for (std::size_t i = 0; (i = yozildi.find("matn.txt saqlanmadi", i)) != std::string::npos; ++i) ++qatorlar;
  EXPECT_EQ(qatorlar, 2u) << yozildi;
}

TEST_F(HujjatOmboriTest, TextsAreReplacedWholeAndInvalidUtf8ReadsEmpty) {
  const Hujjat h = saqlaOk("/x/a.mp3");
  EXPECT_TRUE(matnYoz(ombor, h.id, MatnTuri::xom, "yangi xom"));
  EXPECT_EQ(ombor.matnOqi(h.id, MatnTuri::xom), "yangi xom");
  EXPECT_EQ(ombor.matnOqi(h.id, MatnTuri::chiroyli), "Salom");
  // The byte C3 opens a two-byte UTF-8 character, and the file ends before the second byte.
  yoz(*ombor.matnFayl(h.id, MatnTuri::chiroyli), "buzuq \xc3");
  EXPECT_EQ(ombor.matnOqi(h.id, MatnTuri::chiroyli), "");
  EXPECT_EQ(ombor.matnOqiAniq(h.id, MatnTuri::chiroyli).error().kind, OmborXatosi::fayl);
}

TEST_F(HujjatOmboriTest, AFailedSaveLeavesNothingBehind) {
  // Writes of one save: segmentlar.json, xom.txt, matn.txt, hujjat.json.
  for (int qaysi = 1; qaysi <= 4; ++qaysi) {
    SCOPED_TRACE(qaysi);
    int n = 0;
    HujjatOmbori toladi(ombor.ildiz(), [&](const fs::path& f, std::string_view data) -> WriteResult {
      // Fails only write number qaysi. In round 3, for example, segmentlar.json and xom.txt are
      // already written and must vanish too.
      if (++n == qaysi) return Error<WriteError>{WriteError::system, "disk toʻla"};
      return hujjatFayliniYoz(f, data);
    }, soat);
    auto natija = toladi.saqla("/x/a.mp3", 1, {{0, 1, "a"}}, Apostrof::oddiy);
    ASSERT_FALSE(natija);
    EXPECT_EQ(natija.error(), (Error<OmborXatosi>{OmborXatosi::fayl, "disk toʻla"}));
    // Empty also means that no ".yangi-" folder is left behind.
    EXPECT_TRUE(fs::is_empty(ombor.ildiz()));
  }
  // A normal save into the same root still works after the four failures.
  saqlaOk("/x/a.mp3");
  EXPECT_EQ(ombor.royxat().size(), 1u);
}

// A named pipe, a folder or a device where a document's text or record belongs is refused at once,
// not waited on: the text reads as an error (not as empty) and the listing leaves the document out.
TEST_F(HujjatOmboriTest, OddFilesInADocumentAreRefusedWithoutWaiting) {
  for (const test::OddFile& g : test::oddFiles()) {
    SCOPED_TRACE(g.name);
    const Hujjat h = saqlaOk("/x/a.mp3");
    const fs::path matn = *ombor.matnFayl(h.id, MatnTuri::chiroyli);
    // The name has to be free before something else can be made under it.
    fs::remove(matn);
    if (!g.make(matn)) {
      // Making a device node usually needs root, so only that kind may fail to be made; any other
      // failure fails the test.
      ASSERT_EQ(g.type, S_IFCHR) << std::strerror(errno);
      continue;
    }
    const auto oqildi = ombor.matnOqiAniq(h.id, MatnTuri::chiroyli);
    ASSERT_FALSE(oqildi);
    EXPECT_EQ(oqildi.error().kind, OmborXatosi::fayl);

    const fs::path yozuv = *ombor.papka(h.id) / "hujjat.json";
    fs::remove(yozuv);
    ASSERT_TRUE(g.make(yozuv));
    EXPECT_TRUE(ombor.royxat().empty());
    // Removed because the next round expects an empty list again.
    fs::remove_all(*ombor.papka(h.id));
  }
}

TEST_F(HujjatOmboriTest, EmptySegmentsMakeAnEmptyDocument) {
  const Hujjat h = saqlaOk("/x/bosh.wav", {});
  const fs::path p = ombor.ildiz() / h.id;
  // The files exist even with nothing in them: oqi would give "<yoʻq>" for a missing one.
  EXPECT_EQ(oqi(p / "segmentlar.json"), "[]");
  EXPECT_EQ(oqi(p / "xom.txt"), "");
  EXPECT_EQ(oqi(p / "matn.txt"), "");
}

}  // namespace
}  // namespace zarvo
