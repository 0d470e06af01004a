// Archives (updates, translation models): unpacking any bytes never writes outside the target
// folder, leaves no folder behind on an error, and leaves no link that points away, nor any link
// when links are refused, no path deeper than the limit and nothing of a sparse member. An input that is not gzip is refused as it stands and then unpacked
// gzipped here, so that plain tar seeds reach the tar reader.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "../support/tar_yasovchi.h"
#include "archive/tar_arxiv.h"
#include "fuzz_check.h"
#include "fuzz_home.h"

namespace fs = std::filesystem;

namespace {

bool ichkarimi(const fs::path& nishon) {
  if (nishon.is_absolute()) return false;
  for (const auto& bolak : nishon) {
    if (bolak == "..") return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path ish = fuzzHome() / "tar";
  fs::remove_all(ish);
  fs::create_directories(ish);
  const fs::path arxiv = ish / "arxiv.tar.gz", papka = ish / "ochilgan";
  std::string baytlar(reinterpret_cast<const char*>(data), size);
  auto yoz = [&] { std::ofstream(arxiv, std::ios::binary | std::ios::trunc) << baytlar; };
  yoz();
  if (baytlar.rfind("\x1f\x8b", 0) != 0) {
    const zarvo::ArxivNatijasi ochildi = zarvo::tarGzOch(arxiv, papka);
    FUZZ_CHECK(!ochildi && !ochildi.error().text.empty());
    baytlar = zarvo::test::gzip(baytlar);
    yoz();
  }

  // As the update unpacks (every member kept, links allowed) and as the translation model does
  // (the first path piece dropped, no links).
  for (const zarvo::TarTartibi tartib : {zarvo::TarTartibi{}, zarvo::TarTartibi{1, false}}) {
    fs::remove_all(papka);
    const zarvo::ArxivNatijasi ochildi = zarvo::tarGzOch(arxiv, papka, {}, 1 << 20, tartib);

    for (const auto& e : fs::directory_iterator(ish)) FUZZ_CHECK(e.path() == arxiv || e.path() == papka);
    if (!ochildi) {
      FUZZ_CHECK(!fs::exists(fs::symlink_status(papka)));
      FUZZ_CHECK(!ochildi.error().text.empty());
      continue;
    }
    for (auto it = fs::recursive_directory_iterator(papka); it != fs::recursive_directory_iterator(); ++it) {
      const fs::directory_entry& e = *it;
      FUZZ_CHECK(static_cast<std::size_t>(it.depth()) < zarvo::kTarEngChuqurlik);
      FUZZ_CHECK(!e.path().filename().string().starts_with("GNUSparseFile."));
      const auto st = e.symlink_status();
      if (fs::is_symlink(st)) {
        FUZZ_CHECK(tartib.havolalar && ichkarimi(fs::read_symlink(e.path())));
      } else {
        FUZZ_CHECK(fs::is_regular_file(st) || fs::is_directory(st));
      }
    }
  }
  return 0;
}
