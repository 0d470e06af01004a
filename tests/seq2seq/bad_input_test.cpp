// Damaged and inconsistent model folders are refused with a reason, never a crash.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "seq2seq/mapped_file.h"
#include "seq2seq/model.h"
#include "seq2seq/model_file.h"
#include "seq2seq/reference.h"
#include "support/temp_home.h"

namespace zarvo::seq2seq {
namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<uint8_t>;

// A file that can't be opened gives an empty vector, because the iterators meet at once; nothing
// is reported here.
Bytes readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Truncation matters: a shorter version must not keep the old file's tail. The temporary stream
// closes at the end of the statement, so the bytes are in the file before the next load.
void writeBytes(const fs::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A writable copy of a fixture model folder, removed afterwards.
class ModelCopy {
 public:
  explicit ModelCopy(const std::string& fixture) {
    // mkdtemp writes the unique name over the X's, so the pattern must be a writable array, not a
    // pointer to a literal.
    char pattern[] = "/tmp/seq2seq-bad-XXXXXX";
    dir_ = mkdtemp(pattern);
    for (const auto& entry : fs::directory_iterator(test::fixtureModel(fixture))) {
      fs::copy_file(entry.path(), dir_ / entry.path().filename());
      // A copy takes over the permission bits of its source, so a read-only fixture would
      // otherwise make save() and the damage functions fail to write.
      fs::permissions(dir_ / entry.path().filename(), fs::perms::owner_write, fs::perm_options::add);
    }
    bytes_ = readBytes(dir_ / "model.bin");
  }
  ~ModelCopy() { fs::remove_all(dir_); }

  const fs::path& dir() const { return dir_; }
  Bytes& bytes() { return bytes_; }
  // Edits made through bytes() reach the folder only here; until then model.bin on disk is
  // unchanged.
  void save() { writeBytes(dir_ / "model.bin", bytes_); }

  // Offset in model.bin of a variable's payload, from the intact file.
  size_t payloadOffset(const std::string& name) const {
    // The parsed variables point into bytes_, so subtracting its start gives the offset. Call this
    // before damaging the bytes: they must still parse.
    auto file = parseModelFile(bytes_);
    EXPECT_TRUE(file) << file.error().text;
    return static_cast<size_t>(file->find(name)->data - bytes_.data());
  }

 private:
  fs::path dir_;
  Bytes bytes_;
};

// On an unexpected success the test is already marked as failed, and the empty error returned lets
// the caller's table go on to its next case.
Error<LoadError> loadError(const fs::path& dir, Compute compute = Compute::int8) {
  auto model = Model::load(dir.string(), compute, 1);
  EXPECT_FALSE(model);
  if (model) return {LoadError::format, {}};
  EXPECT_FALSE(model.error().text.empty());
  return model.error();
}

// Overwrites four bytes in place, at offsets that need not be aligned. The caller keeps at + 4
// within the buffer.
void putU32(Bytes& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

TEST(BadInput, RefusedWithAReason) {
  const std::string v6 = "aren-v6-int8-f16";
  // In the v6 fixture the weight payloads follow [u8 dtype][u32 byte count].
  const std::string weight = "decoder/layer_0/ffn/linear_0/weight";  // [128, 32] int8
  // The damage edits the bytes in memory or the folder itself; reason is a substring looked for in
  // the error text.
  struct Case {
    const char* name;
    std::string fixture;
    std::function<void(ModelCopy&)> damage;
    const char* reason;
    LoadError kind = LoadError::format;
  };
  const std::vector<Case> table = {
      {"unknown binary version", v6, [](ModelCopy& m) { putU32(m.bytes(), 0, 7); }, "version 7"},
      {"string length 0", v6,
       [](ModelCopy& m) {
         // version, spec name (u16 length + bytes), revision, count, then the first name.
         const size_t spec = m.bytes()[4] | m.bytes()[5] << 8;
         // Clears both bytes of the first name's u16 length. With a spec name of 15 bytes they are
         // at 4 + 2 + 15 + 8 = 29 and at 30.
         m.bytes()[4 + 2 + spec + 8] = 0;
         m.bytes()[4 + 2 + spec + 9] = 0;
       },
       "length 0"},
      {"data type out of range", v6,
       [&](ModelCopy& m) { m.bytes()[m.payloadOffset(weight) - 5] = 9; }, "data type"},
      {"payload size disagrees with the shape", v6,
       [&](ModelCopy& m) { putU32(m.bytes(), m.payloadOffset(weight) - 4, 128 * 32 + 1); },
       "payload size"},
      {"shape disagrees with the model", v6,
       [&](ModelCopy& m) {
         // Back from the payload over the byte count and dtype (5 bytes), then over two u32
         // dimensions (8). Swapping them keeps the product at 4096, so the payload size still
         // agrees and only the comparison with the model's shape can fail.
         const size_t dims = m.payloadOffset(weight) - 5 - 8;
         putU32(m.bytes(), dims, 32);
         putU32(m.bytes(), dims + 4, 128);
       },
       "has shape [32, 128]"},
      {"legacy item size", "v2/aren-transliteration",
       [](ModelCopy& m) {
         auto file = parseModelFile(m.bytes());
         const auto* v = file->find("decoder/projection/bias");
         m.bytes()[static_cast<size_t>(v->data - m.bytes().data()) - 5] = 3;
       },
       "item size"},
      {"vocabulary smaller than the embeddings", v6,
       [](ModelCopy& m) {
         // Well-formed JSON with four tokens, so it is the count that gets refused, not the
         // syntax.
         std::ofstream(m.dir() / "target_vocabulary.json", std::ios::trunc)
             << R"(["<blank>", "<s>", "</s>", "a"])";
       },
       "target vocabulary"},
      {"malformed vocabulary", v6,
       [](ModelCopy& m) { std::ofstream(m.dir() / "source_vocabulary.json", std::ios::trunc) << "{"; },
       "source_vocabulary.json"},
      {"missing vocabulary", v6, [](ModelCopy& m) { fs::remove(m.dir() / "source_vocabulary.json"); },
       "no vocabulary", LoadError::missing},
      {"missing config", v6, [](ModelCopy& m) { fs::remove(m.dir() / "config.json"); }, "config.json",
       LoadError::missing},
      {"missing model.bin", v6, [](ModelCopy& m) { fs::remove(m.dir() / "model.bin"); }, "model.bin",
       LoadError::missing},
      {"model.bin that is a folder", v6,
       [](ModelCopy& m) {
         // Something still exists under the name, so the expected kind is file rather than
         // missing.
         fs::remove(m.dir() / "model.bin");
         fs::create_directory(m.dir() / "model.bin");
       },
       "model.bin", LoadError::file},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each case keeps one damage from hiding another.
    ModelCopy copy(c.fixture);
    c.damage(copy);
    // Saving after model.bin was removed would bring it back and undo the damage.
    if (fs::is_regular_file(copy.dir() / "model.bin")) copy.save();
    const Error<LoadError> error = loadError(copy.dir());
    EXPECT_NE(error.text.find(c.reason), std::string::npos) << error.text;
    EXPECT_EQ(error.kind, c.kind) << error.text;
  }
}

// Folders that read and would translate, but wrongly: each is refused, naming what is wrong.
TEST(BadInput, FoldersThatWouldRunWrongAreRefused) {
  const fs::path root = fs::path(ZARVO_FIXTURES) / "bad-input/translation-model";
  const std::vector<std::pair<const char*, const char*>> table = {
      {"heads_1.9", "heads"},
      {"heads_2.5", "heads"},
      {"eps_1e50", "layer_norm_epsilon"},
      {"eps_1e-50", "layer_norm_epsilon"},
      {"scale_emb_nan", "scale_embeddings"},
      {"int8_scale_zero", "_scale"},
      {"start_tok_missing", "no_such_token"},
      {"stray_scale_f32", "_scale"},
      {"alias_overrides", "alias"},
      {"revision_0", "revision 0"},
  };
  for (const auto& [folder, reason] : table) {
    SCOPED_TRACE(folder);
    // The refusal must not depend on the compute type chosen for the load.
    for (Compute compute : {Compute::float32, Compute::int8}) {
      const Error<LoadError> error = loadError(root / folder, compute);
      EXPECT_NE(error.text.find(reason), std::string::npos) << error.text;
      EXPECT_EQ(error.kind, LoadError::format) << error.text;
    }
  }
}

TEST(BadInput, TruncatedModelFileAtAnyOffset) {
  for (const char* fixture : {"aren-v6-int8-f16", "v1/aren-transliteration"}) {
    SCOPED_TRACE(fixture);
    ModelCopy copy(fixture);
    const Bytes whole = copy.bytes();
    // Every offset through the header and the first records, then a spread through the rest.
    std::vector<size_t> offsets;
    for (size_t at = 0; at < 600; ++at) offsets.push_back(at);
    // The loop is entered only for files above 600 bytes, so the step is at least 6 and never
    // zero. A file of 97000 bytes gives steps of 1000 and 97 cuts, from 600 to 96600.
    for (size_t at = 600; at < whole.size(); at += whole.size() / 97) offsets.push_back(at);
    // The smallest cut, one missing byte, which the spread may step over.
    offsets.push_back(whole.size() - 1);
    for (size_t at : offsets) {
      // Each cut starts from the intact copy, since the previous one shortened the buffer. Offset
      // 0 leaves an empty file, which must also be a format error.
      copy.bytes().assign(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(at));
      copy.save();
      const Error<LoadError> error = loadError(copy.dir(), Compute::float32);
      EXPECT_EQ(error.kind, LoadError::format) << "cut at " << at << ": " << error.text;
    }
  }
}

// The weights are read from the file, not through its map: a file cut short under a load gives
// the file error, where reading the map past its end would end the process.
TEST(BadInput, FileCutShortWhileLoadingIsAReadError) {
  zarvo::test::TempDir dir;
  const fs::path path = dir.path() / "model.bin";
  Bytes bytes(10000);
  // Neighbouring bytes differ, so a read from a slightly wrong offset shows: byte 5000 is 35000
  // mod 256 = 184, the next 191.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
  writeBytes(path, bytes);
  auto file = MappedFile::open(path.string());
  ASSERT_TRUE(file);
  const uint8_t* at = (*file)->bytes().data() + 5000;
  Bytes read(100);
  // The same read succeeds while the file is whole, so the later failure comes from the cut alone.
  ASSERT_TRUE((*file)->read(at, read.size(), read.data()));
  EXPECT_EQ(read, Bytes(bytes.begin() + 5000, bytes.begin() + 5100));
  // The cut falls inside the range of 5000 to 5099: fifty bytes can still be read, and such a
  // partial read must count as a failure too.
  fs::resize_file(path, 5050);
  const LoadResult<void> cut = (*file)->read(at, read.size(), read.data());
  ASSERT_FALSE(cut);
  EXPECT_EQ(cut.error().kind, LoadError::file);
  EXPECT_NE(cut.error().text.find("model.bin"), std::string::npos) << cut.error().text;
}

}  // namespace
}  // namespace zarvo::seq2seq
