// Unpacking gzip tar archives: members, modes and links, and hostile or broken archives.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "archive/tar_arxiv.h"
#include "core/atomic_file.h"
#include "core/unique_fd.h"
#include "support/qobiq.h"
#include "support/tar_yasovchi.h"
#include "support/temp_home.h"

namespace zarvo {
namespace {

namespace fs = std::filesystem;
using test::TarAzo;

// A member name of n pieces.
std::string chuqur(std::size_t n) {
  // The loop adds n - 1 more pieces, so chuqur(3) is "a/a/a"; 0 gives "a" just as 1 does.
  std::string nom = "a";
  for (std::size_t i = 1; i < n; ++i) nom += "/a";
  return nom;
}

// What a folder holds: each path below it, a folder's ending in "/", a file's with its bytes.
std::map<std::string, std::string> ichidagi(const fs::path& papka) {
  // The map sorts by path, so two folders compare equal whatever order the file system lists their
  // entries in.
  std::map<std::string, std::string> natija;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(papka)) {
    // Names are taken relative to the folder, so trees under different roots can be compared.
    const std::string nom = fs::relative(e.path(), papka).string();
    // A file that cannot be read is entered as "?", which keeps it apart from an empty file.
    if (e.is_directory()) natija[nom + "/"] = "";
    else natija[nom] = readWholeFile(e.path()).value_or("?");
  }
  return natija;
}

// Gives each test a temporary folder of its own, the place for an archive in it and a target
// folder that does not exist yet.
class ArxivTest : public ::testing::Test {
 protected:
  // Must stay the first field: the two paths below are initialised from it, and fields are
  // initialised in the order they are declared.
  test::TempDir dir;
  fs::path arxiv = dir.path() / "a.tar.gz";
  // Two levels down, so that a member climbing out with "../x" would land in chiqish/x, still
  // inside the temporary folder, where a test can look for it.
  fs::path papka = dir.path() / "chiqish" / "ichki";

  // Writes the bytes as the archive and unpacks it into papka, by default with a limit of
  // 1,048,576 bytes. The write is checked with EXPECT because ASSERT returns no value and cannot
  // be used in a function that must return one.
  ArxivNatijasi och(const std::string& baytlar, std::uint64_t chegara = 1 << 20) {
    EXPECT_TRUE(writeFileAtomically(arxiv, baytlar));
    return tarGzOch(arxiv, papka, {}, chegara);
  }
};

TEST_F(ArxivTest, UnpacksFilesFoldersModesAndInnerLinks) {
  // 150 letters do not fit the 100-byte name field of a tar header, so this member needs the
  // long-name form.
  std::string uzun(150, 'u');
  std::vector<double> ulushlar;
  // The folder share/ has no member of its own and has to be made for the files in it. The last
  // name has exactly as many pieces as the limit allows; the refusal test below takes one more.
  ASSERT_TRUE(writeFileAtomically(
      arxiv, test::tarGz({{.nom = "./", .tur = '5', .rejim = 0755},
                          {.nom = "./bin/", .tur = '5', .rejim = 0755},
                          {.nom = "./bin/zarvo", .malumot = "ELF", .rejim = 0755},
                          {.nom = "share/zarvo/a.txt", .malumot = std::string(3000, 'x')},
                          {.nom = "share/" + uzun, .malumot = "uzun"},
                          {.nom = "share/havola", .tur = '2', .nishon = "zarvo/a.txt"},
                          // Old archives mark folders with a slash after a regular member's name.
                          {.nom = "eski/", .tur = '0'},
                          {.nom = "eski/ichki/", .tur = '\0'},
                          {.nom = "eski/ichki/b.txt", .malumot = "b"},
                          {.nom = chuqur(kTarEngChuqurlik), .malumot = "!"}})));
  // This test uses the overload that takes an open descriptor; the others here pass a path.
  UniqueFd fd(::open(arxiv.c_str(), O_RDONLY));
  ASSERT_EQ(::lseek(fd.get(), 100, SEEK_SET), 100);  // read from the first byte wherever the descriptor stands
  const ArxivNatijasi ochildi = tarGzOch(fd.get(), papka, [&](double u) { ulushlar.push_back(u); });
  ASSERT_TRUE(ochildi) << ochildi.error().text;
  EXPECT_EQ(readWholeFile(papka / "bin/zarvo"), "ELF");
  // 3,000 bytes fill five 512-byte tar blocks and 440 bytes of a sixth, so this also shows that
  // the 72 bytes of padding are not written to the file.
  EXPECT_EQ(readWholeFile(papka / "share/zarvo/a.txt"), std::string(3000, 'x'));
  EXPECT_EQ(readWholeFile(papka / "share" / uzun), "uzun");
  // Reading goes through the link, whose target counts from share/, so the bytes are those of
  // share/zarvo/a.txt.
  EXPECT_EQ(readWholeFile(papka / "share/havola"), std::string(3000, 'x'));
  // The mask perms::all is 07777, so a stray set-uid, set-gid or sticky bit would fail the
  // comparison too.
  EXPECT_EQ(fs::status(papka / "bin/zarvo").permissions() & fs::perms::all, fs::perms(0755));
  EXPECT_EQ(fs::status(papka / "share/zarvo/a.txt").permissions() & fs::perms::all, fs::perms(0644));
  EXPECT_EQ(readWholeFile(papka / "eski/ichki/b.txt"), "b");
  EXPECT_EQ(readWholeFile(papka / chuqur(kTarEngChuqurlik)), "!");
  // The progress callback has to be called at least once, and its last share may not pass 1;
  // reaching exactly 1 is not demanded.
  ASSERT_FALSE(ulushlar.empty());
  EXPECT_LE(ulushlar.back(), 1.0);
}

// Dropping leading pieces gives what GNU tar's --strip-components gives from the same archive: a
// "." counts as a piece, so a model packed from inside its folder keeps its inner folders.
TEST_F(ArxivTest, DropsLeadingPiecesAsTarDoes) {
  const fs::path model = dir.path() / "model";
  fs::create_directories(model / "sub");
  ASSERT_TRUE(writeFileAtomically(model / "model.bin", "weights"));
  ASSERT_TRUE(writeFileAtomically(model / "sub/vocab.txt", "vocab"));
  ASSERT_TRUE(writeFileAtomically(model / "config.json", "{}"));
  const fs::path ichidan = dir.path() / "ichidan.tar.gz", tepadan = dir.path() / "tepadan.tar.gz";
  // Packed from inside, the names start "./", as in "./sub/vocab.txt"; the next archive has
  // "./model/sub/vocab.txt", so dropping one piece there still leaves "model/".
  ASSERT_EQ(test::qobiq("tar -C '" + model.string() + "' -czf '" + ichidan.string() + "' .").second, 0);
  ASSERT_EQ(test::qobiq("tar -C '" + dir.path().string() + "' -czf '" + tepadan.string() + "' ./model").second, 0);
  const fs::path qolda = dir.path() / "qolda.tar.gz";
  // Names with "." in the middle or repeated: "a/./b/c" less two pieces is "b/c", "././g" less two
  // is "g", and "yolgiz", a single piece, has nothing left in either round.
  ASSERT_TRUE(writeFileAtomically(
      qolda, test::tarGz({{.nom = "./", .tur = '5'},
                          {.nom = "./.", .tur = '5'},
                          {.nom = "a/./b/c", .malumot = "abc"},
                          {.nom = "././g", .malumot = "g"},
                          {.nom = "h/i/./", .tur = '5'},
                          {.nom = "yolgiz", .malumot = "!"}})));

  for (const fs::path& arxiv : {ichidan, tepadan, qolda}) {
    for (std::size_t tashla : {1u, 2u}) {
      SCOPED_TRACE(arxiv.filename().string() + ", " + std::to_string(tashla));
      const fs::path bizniki = dir.path() / "bizniki", tarniki = dir.path() / "tarniki";
      // Both folders are left over from the round before, and tarGzOch refuses a target that
      // exists.
      fs::remove_all(bizniki);
      fs::remove_all(tarniki);
      // Unlike tarGzOch, tar -C needs its folder to be there already.
      fs::create_directories(tarniki);
      ASSERT_EQ(test::qobiq("tar -xzf '" + arxiv.string() + "' -C '" + tarniki.string() + "' --strip-components " +
                            std::to_string(tashla))
                    .second,
                0);
      const ArxivNatijasi ochildi = tarGzOch(arxiv, bizniki, {}, 1 << 20, TarTartibi{tashla, false});
      ASSERT_TRUE(ochildi) << ochildi.error().text;
      // Compares paths and file bytes only; modes are not part of what ichidagi returns.
      EXPECT_EQ(ichidagi(bizniki), ichidagi(tarniki));
    }
  }
  fs::remove_all(papka);
  // The same rule against a written-out answer, so the test does not rest on the installed tar
  // alone: "./sub/vocab.txt" less one piece is "sub/vocab.txt".
  ASSERT_TRUE(tarGzOch(ichidan, papka, {}, 1 << 20, TarTartibi{1, false}));
  EXPECT_EQ(ichidagi(papka), (std::map<std::string, std::string>{
                                 {"config.json", "{}"}, {"model.bin", "weights"}, {"sub/", ""}, {"sub/vocab.txt", "vocab"}}));
}

TEST_F(ArxivTest, RefusesHostileOrBrokenArchivesAndLeavesNothing) {
  const std::string fayl = "x";
  struct Holat {
    const char* nima;
    std::string baytlar;
  };
  std::string yaxshi = test::tarYasa({{.nom = "a", .malumot = "1"}});
  // Byte 10 lies in the header's name field, after the NUL that ends "a". The name still reads the
  // same, and only the header checksum no longer fits.
  std::string buzilgan = yaxshi;
  buzilgan[10] ^= 1;
  const std::string yaxshiGz = test::gzip(yaxshi);
  std::string boshqaYigindi = yaxshiGz;
  // A gzip stream ends in eight bytes, the CRC-32 and then the length, so this flips a bit of the
  // CRC and leaves the data whole.
  boshqaYigindi[boshqaYigindi.size() - 8] ^= 1;
  // The two pax records with a NUL pass their length, 14 and 16, to the string constructor, which
  // would otherwise stop at the NUL. "cut short" keeps 600 bytes, the 512-byte header and 88 of
  // the data block, inside a complete gzip stream, so only the tar itself is short.
  const Holat holatlar[] = {
      {"absolute path", test::tarGz({{.nom = (dir.path() / "x").string(), .malumot = "!"}})},
      {"dot-dot", test::tarGz({{.nom = "../x", .malumot = "!"}})},
      {"file named as the folder itself", test::tarGz({{.nom = "./", .malumot = "!"}})},
      {"pax path with a NUL after dot-dot",
       test::tarGz({{.nom = "p", .malumot = std::string("14 path=..\0/x\n", 14), .tur = 'x'},
                    {.nom = "a", .malumot = "!"}})},
      {"pax link target with a NUL after dot-dot",
       test::tarGz({{.nom = "p", .malumot = std::string("16 linkpath=..\0\n", 16), .tur = 'x'},
                    {.nom = "l", .tur = '2'}})},
      {"inner dot-dot", test::tarGz({{.nom = "a/../../x", .malumot = "!"}})},
      {"absolute link", test::tarGz({{.nom = "l", .tur = '2', .nishon = dir.path().string()}})},
      {"climbing link", test::tarGz({{.nom = "a/l", .tur = '2', .nishon = "../b"}})},
      {"write through a link",
       test::tarGz({{.nom = "d", .tur = '5'}, {.nom = "l", .tur = '2', .nishon = "d"}, {.nom = "l/x", .malumot = "!"}})},
      {"hard link", test::tarGz({{.nom = "a", .malumot = "1"}, {.nom = "b", .tur = '1', .nishon = "a"}})},
      {"fifo", test::tarGz({{.nom = "p", .tur = '6'}})},
      {"device", test::tarGz({{.nom = "c", .tur = '3'}})},
      {"duplicate member", test::tarGz({{.nom = "a", .malumot = "1"}, {.nom = "a", .malumot = "2"}})},
      {"bad checksum", test::gzip(buzilgan)},
      {"cut short", test::gzip(yaxshi.substr(0, 600))},
      {"not gzip", "bu arxiv emas"},
      {"plain tar", yaxshi},
      {"gzip stream without its trailer", yaxshiGz.substr(0, yaxshiGz.size() - 8)},
      {"gzip trailer with another checksum", boshqaYigindi},
      {"too big", test::tarGz({{.nom = "a", .malumot = std::string(2000, 'a')}})},
      {"old-style folder with data", test::tarGz({{.nom = "d/", .malumot = "1"}})},
      {"name deeper than the limit", test::tarGz({{.nom = chuqur(kTarEngChuqurlik + 1), .malumot = "!"}})},
      // A million nested folders from a few hundred bytes, had they been made.
      {"pax path of half a million pieces",
       test::tarGz({{.nom = "p", .malumot = test::paxYozuv("path", chuqur(500'000)), .tur = 'x'},
                    {.nom = "a", .malumot = "!"}})},
      // GNU tar --sparse --format=posix, its three map formats, and the 1.0 member read as it stands.
      {"sparse 0.0",
       test::tarGz({{.nom = "p",
                     .malumot = test::paxYozuv("GNU.sparse.size", "3145728") +
                                test::paxYozuv("GNU.sparse.numblocks", "1") +
                                test::paxYozuv("GNU.sparse.offset", "0") + test::paxYozuv("GNU.sparse.numbytes", "512"),
                     .tur = 'x'},
                    {.nom = "m/model.bin", .malumot = std::string(512, 'w')}})},
      {"sparse 0.1",
       test::tarGz({{.nom = "p",
                     .malumot = test::paxYozuv("GNU.sparse.size", "3145728") +
                                test::paxYozuv("GNU.sparse.numblocks", "1") + test::paxYozuv("GNU.sparse.map", "0,512"),
                     .tur = 'x'},
                    {.nom = "m/model.bin", .malumot = std::string(512, 'w')}})},
      {"sparse 1.0",
       test::tarGz({{.nom = "p",
                     .malumot = test::paxYozuv("GNU.sparse.major", "1") + test::paxYozuv("GNU.sparse.minor", "0") +
                                test::paxYozuv("GNU.sparse.name", "m/model.bin") +
                                test::paxYozuv("GNU.sparse.realsize", "3145728"),
                     .tur = 'x'},
                    {.nom = "m/GNUSparseFile.77/model.bin", .malumot = "1\n0\n512\n" + std::string(512, 'w')}})},
      {"sparse 1.0 member without its record",
       test::tarGz({{.nom = "m/GNUSparseFile.77/model.bin", .malumot = "1\n0\n512\n"}})},
      {"old GNU sparse type", test::tarGz({{.nom = "m/model.bin", .malumot = "w", .tur = 'S'}})},
  };
  for (const Holat& h : holatlar) {
    SCOPED_TRACE(h.nima);
    // The limit concerns unpacked data: the 2,000 equal letters of "too big" shrink to far less
    // than 1,000 bytes under gzip.
    const ArxivNatijasi ochildi = och(h.baytlar, 1000);
    EXPECT_FALSE(ochildi);
    // The error is read only when there is one, so an archive unpacked by mistake is reported and
    // the remaining cases still run.
    if (!ochildi) {
      EXPECT_FALSE(ochildi.error().text.empty());
    }
    // The target itself must be gone, not just empty; the next case needs it to be new as well.
    EXPECT_FALSE(fs::exists(papka));
    // Where the absolute path case points; the line below looks where "../x" and "a/../../x" would
    // lead from papka.
    EXPECT_FALSE(fs::exists(dir.path() / "x"));
    EXPECT_FALSE(fs::exists(dir.path() / "chiqish" / "x"));
  }
  // A model archive whose gzip stream stops after the tar end blocks, as found in the wild.
  {
    const ArxivNatijasi ochildi =
        och(readWholeFile(fs::path(ZARVO_FIXTURES) / "bad-input/archive/gzip-without-trailer.tar.gz").value_or(""));
    ASSERT_FALSE(ochildi);
    // The message has to name gzip, which ties the refusal to the compressed stream and not to
    // some other fault.
    EXPECT_NE(ochildi.error().text.find("gzip"), std::string::npos) << ochildi.error().text;
    EXPECT_FALSE(fs::exists(papka));
  }
  // The target folder must be new.
  fs::create_directories(papka);
  // The archive is a good one, so the existing folder, though empty, is the reason for the
  // refusal.
  EXPECT_FALSE(och(test::tarGz({{.nom = "a", .malumot = "1"}})));
}

TEST_F(ArxivTest, CapsTheNumberOfHeadersAndFolders) {
  TarTartibi tartib;
  // Headers and made folders share one count. "d/e/f" costs one header and the folders d and d/e,
  // 3 in all, and passes; "d/e/f/g" costs 4. Two folder members cost two headers and two folders,
  // 4 again. "d/x" with "d/y" makes d only once and stays at 3. A 120-letter name costs two
  // headers.
  tartib.yozuvlarChegarasi = 3;
  // A long name takes a header of its own; a folder made counts whether a member names it or not.
  const std::vector<std::pair<std::vector<TarAzo>, bool>> holatlar = {
      {{{.nom = "a"}, {.nom = "b"}, {.nom = "c"}}, true},
      {{{.nom = "a"}, {.nom = "b"}, {.nom = "c"}, {.nom = "d"}}, false},
      {{{.nom = "a"}, {.nom = std::string(120, 'b')}}, true},
      {{{.nom = "a"}, {.nom = "b"}, {.nom = std::string(120, 'c')}}, false},
      {{{.nom = "d/e/f"}}, true},
      {{{.nom = "d/e/f/g"}}, false},
      {{{.nom = "d/", .tur = '5'}, {.nom = "e/", .tur = '5'}}, false},
      {{{.nom = "d/x"}, {.nom = "d/y"}}, true},
  };
  for (const auto& [azolar, ochiladi] : holatlar) {
    SCOPED_TRACE(azolar.size());
    // A case that unpacks leaves the folder behind, and the next one would then be refused for
    // that alone.
    fs::remove_all(papka);
    ASSERT_TRUE(writeFileAtomically(arxiv, test::tarGz(azolar)));
    // Called directly because och has no way to pass the TarTartibi holding the cap.
    const ArxivNatijasi ochildi = tarGzOch(arxiv, papka, {}, 1 << 20, tartib);
    EXPECT_EQ(ochildi.ok(), ochiladi) << (ochildi ? "" : ochildi.error().text);
    // A refusal must also clear away the members unpacked before the cap was reached.
    EXPECT_EQ(fs::exists(papka), ochiladi);
  }
}

}  // namespace
}  // namespace zarvo
