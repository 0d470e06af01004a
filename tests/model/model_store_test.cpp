/*
 * Checks how the speech model is described, found on disk and hashed, using temporary folders in
 * place of the real ones. Candidates are judged by exact size alone, so sparse files can play a
 * model of 823369796 bytes. The store applies that rule to its folders in order, and its first
 * folder also gives the paths for the finished download and its partial file. Digests are compared
 * with fixed values and with libsodium run over the same bytes.
 */
#include "model/model_store.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <filesystem>
#include <fstream>

#include "support/temp_home.h"

namespace zarvo {
namespace {

namespace fs = std::filesystem;

// A file of the given size that takes no disk space.
void sparse(const fs::path& p, std::uintmax_t size) {
  fs::create_directories(p.parent_path());
  // The file must exist before it can be resized. Opening it also empties an older one, so a path
  // can be given a new size.
  std::ofstream{p};
  fs::resize_file(p, size);
}

TEST(ModelTanlov, KnownModel) {
  const auto& m = ModelTanlov::joriy();
  EXPECT_EQ(m.fayl, "ggml-rurizide.bin");
  EXPECT_EQ(m.hajm, 823'369'796);
  EXPECT_EQ(m.tur, "q8_0");
  EXPECT_EQ(ModelTanlov::malum(), std::vector<MalumModel>{m});
  EXPECT_EQ(ModelStore::expectedBytes(), m.hajm);
}

// One byte less or more is enough to be left out. A link to a file of the right size is refused
// too, because the path itself is judged and not its target.
TEST(ModelTanlov, OnlyRegularFilesOfTheExactSizeAreCandidates) {
  test::TempDir dir;
  const MalumModel model{"m.bin", 1000, "", "test"};
  const auto exact = dir.path() / "exact", less = dir.path() / "less", more = dir.path() / "more",
             link = dir.path() / "link", folder = dir.path() / "folder", none = dir.path() / "none";
  sparse(exact / "m.bin", 1000);
  sparse(less / "m.bin", 999);
  sparse(more / "m.bin", 1001);
  fs::create_directories(link);
  fs::create_symlink(exact / "m.bin", link / "m.bin");
  fs::create_directories(folder / "m.bin");
  const std::vector<fs::path> all{less, link, more, folder, none, exact};
  EXPECT_EQ(ModelTanlov::nomzodlar(all, ModelTanlov::faylHajmi, model), std::vector<fs::path>{exact / "m.bin"});
  EXPECT_EQ(ModelTanlov::faylHajmi(more / "m.bin"), 1001);
  EXPECT_FALSE(ModelTanlov::faylHajmi(link / "m.bin"));
  EXPECT_FALSE(ModelTanlov::faylHajmi(folder / "m.bin"));
  EXPECT_FALSE(ModelTanlov::faylHajmi(none / "m.bin"));
}

TEST(ModelStore, SearchesItsFoldersInOrderAndDownloadsIntoTheFirst) {
  test::TempDir dir;
  const fs::path mine = dir.path() / "mine", system = dir.path() / "system", legacy = dir.path() / "legacy";
  const ModelStore store({mine, system, legacy});
  EXPECT_FALSE(store.isReady());
  EXPECT_FALSE(store.existingPath());

  const auto size = static_cast<std::uintmax_t>(ModelTanlov::joriy().hajm);
  sparse(legacy / "ggml-rurizide.bin", size);
  // One byte short in the first folder, so the search must pass over it and offer the file in the
  // last one.
  sparse(mine / "ggml-rurizide.bin", size - 1);
  EXPECT_EQ(store.nomzodlar(), std::vector<std::string>{(legacy / "ggml-rurizide.bin").string()});

  sparse(mine / "ggml-rurizide.bin", size);
  const std::vector<std::string> both{(mine / "ggml-rurizide.bin").string(), (legacy / "ggml-rurizide.bin").string()};
  EXPECT_EQ(store.nomzodlar(), both);
  EXPECT_EQ(store.existingPath(), both[0]);
  EXPECT_TRUE(store.isReady());

  EXPECT_EQ(store.downloadedURL(), mine / "ggml-rurizide.bin");
  EXPECT_EQ(store.partURL(), mine / "ggml-rurizide.bin.part");
}

TEST(ModelTanlov, Digest) {
  test::TempDir dir;
  auto write = [&](const char* name, const std::string& bytes) {
    auto p = dir.path() / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  };
  EXPECT_EQ(ModelTanlov::faylSha256(write("empty", "")),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(ModelTanlov::faylSha256(write("abc", "abc")),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_FALSE(ModelTanlov::faylSha256(dir.path() / "missing"));
  // A folder can exist and still has no content to hash, so it gives no digest, just like a
  // missing file.
  EXPECT_FALSE(ModelTanlov::faylSha256(dir.path()));

  // Across the 4 MiB reading pieces: the same digest as one pass over the whole content.
  std::string big(4'194'304 * 2 + 3, '\0');
  // The length is 8388611 bytes: two full pieces and a tail of three, so a dropped tail would
  // change the digest.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31 + (i >> 13));
  unsigned char d[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(d, reinterpret_cast<const unsigned char*>(big.data()), big.size());
  char hex[2 * sizeof d + 1];
  sodium_bin2hex(hex, sizeof hex, d, sizeof d);
  EXPECT_EQ(ModelTanlov::faylSha256(write("big", big)), std::string(hex));
}

}  // namespace
}  // namespace zarvo
