// The translation model's model.bin reader: any bytes give variables that lie inside the input
// with payloads matching their shapes, or an error; the Transformer layout check then runs on
// whatever was read, with vocabularies sized to fit its embeddings.
#include <cstdint>
#include <span>
#include <string>

#include "fuzz_check.h"
#include "seq2seq/model_file.h"
#include "seq2seq/transformer_spec.h"

using namespace zarvo::seq2seq;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto file = parseModelFile(std::span<const uint8_t>(data, size));
  if (!file) {
    FUZZ_CHECK(!file.error().text.empty());
    return 0;
  }
  for (const auto& [name, v] : file->variables) {
    FUZZ_CHECK(v.bytes == 0 || (v.data >= data && v.data + v.bytes <= data + size));
    size_t count = 1;
    for (uint32_t d : v.shape) count *= d;
    FUZZ_CHECK(v.bytes == count * dtypeSize(v.dtype));
    if (v.isScalar() && v.bytes > 0) (void)v.scalar();
  }
  auto rows = [&](const char* name) -> size_t {
    const Variable* v = file->find(name);
    return v != nullptr && v->shape.size() == 2 ? v->shape[0] : 0;
  };
  const size_t source = rows("encoder/embeddings_0/weight") ? rows("encoder/embeddings_0/weight")
                                                             : rows("encoder/embeddings/weight");
  auto spec = resolveTransformer(*file, source, rows("decoder/embeddings/weight"));
  FUZZ_CHECK(spec || !spec.error().text.empty());
  return 0;
}
