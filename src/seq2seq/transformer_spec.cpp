/*
 * Turns the named variables of a model file into a TransformerSpec of checked Variable pointers,
 * or into one LoadError. Width comes from the columns of the decoder embeddings; the encoder, the
 * decoder and the output projection are then resolved against it and the two vocabulary sizes. One
 * Resolver serves all three: it remembers the first failure and the name of each variable it hands
 * out. The check for unknown variables therefore has to come last, once every lookup has been
 * made. The spec keeps pointers obtained from the file, not copies of tensor data.
 */
#include "seq2seq/transformer_spec.h"

#include <cmath>
#include <cstdio>
#include <set>

namespace zarvo::seq2seq {

namespace {

// "%g" keeps at most six significant digits, so 7.5 prints as "7.5" and the result stays far below
// the 32 bytes.
std::string numberText(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

// Shape {512, 1024} gives "[512, 1024]", and an empty shape gives "[]".
std::string shapeText(const std::vector<uint32_t>& shape) {
  std::string s = "[";
  for (size_t i = 0; i < shape.size(); ++i) s += (i ? ", " : "") + std::to_string(shape[i]);
  return s + "]";
}

// Compared in 64 bits: a width near 2^32 must not wrap into a plausible shape.
bool shapeIs(const Variable* v, std::initializer_list<size_t> expected) {
  if (v->shape.size() != expected.size()) return false;
  size_t i = 0;
  for (size_t e : expected) {
    if (v->shape[i++] != e) return false;
  }
  return true;
}

// The text is longer than its opening bracket only once an entry has been added, which is what
// decides on the comma.
std::string shapeText(std::initializer_list<size_t> shape) {
  std::string s = "[";
  for (size_t e : shape) s += (s.size() > 1 ? ", " : "") + std::to_string(e);
  return s + "]";
}

// Looks variables up by name and gathers failures, so callers can make several lookups in a row
// and test failed() once. A null result alone does not tell an absent variable from a rejected
// one; failed() does.
class Resolver {
 public:
  explicit Resolver(const ModelFile& file) : file_(file) {}

  bool failed() const { return failed_; }
  // The first failure, as the error `format`.
  Error<LoadError> error() const { return {LoadError::format, error_}; }

  // Keeps the first message, since later failures often follow from it. The constant false lets a
  // bool function write `return fail(...)`.
  bool fail(const std::string& message) {
    if (!failed_) error_ = message;
    failed_ = true;
    return false;
  }

  // Claims the name even when the caller only tests for presence; checkAllUsed() later accepts
  // claimed names.
  const Variable* optional(const std::string& name) {
    const Variable* v = file_.find(name);
    if (v != nullptr) used_.insert(name);
    return v;
  }

  // An absent optional tensor gives null without failing, but one that is present with a wrong
  // shape or an integer type fails even when it is optional.
  const Variable* tensor(const std::string& name, std::initializer_list<size_t> shape,
                         bool required) {
    const Variable* v = optional(name);
    if (v == nullptr) {
      if (required) fail("model.bin lacks " + name);
      return nullptr;
    }
    if (!shapeIs(v, shape)) {
      fail(name + " has shape " + shapeText(v->shape) + ", expected " + shapeText(shape));
      return nullptr;
    }
    if (v->dtype != DType::float32 && v->dtype != DType::float16 && v->dtype != DType::bfloat16) {
      fail(name + " is not stored as floating point");
      return nullptr;
    }
    return v;
  }

  // Beta is looked up only beside a gamma. A gamma alone is refused, and a beta alone stays
  // unclaimed, so checkAllUsed() reports it. With `required` false and no gamma, both pointers
  // stay null.
  NormSpec norm(const std::string& scope, size_t d, bool required) {
    NormSpec n;
    n.gamma = tensor(scope + "/gamma", {d}, required);
    if (n.gamma != nullptr) {
      n.beta = tensor(scope + "/beta", {d}, false);
      if (n.beta == nullptr && !failed_) fail("unsupported model: RMS normalisation in " + scope);
    }
    return n;
  }

  // Weights are stored [out, in], one row per output. Unlike tensor(), this accepts int8 and int16
  // weights, whose scale is either one scalar or one value per row: a [1536, 512] weight takes a
  // scale of shape [1536]. On failure the returned spec may be partly filled, so failed() must be
  // tested before it is used.
  LinearSpec linear(const std::string& scope, size_t out, size_t in) {
    LinearSpec l;
    const std::string name = scope + "/weight";
    l.weight = optional(name);
    if (l.weight == nullptr) {
      fail("model.bin lacks " + name);
      return l;
    }
    if (!shapeIs(l.weight, {out, in})) {
      fail(name + " has shape " + shapeText(l.weight->shape) + ", expected " + shapeText({out, in}));
      return l;
    }
    l.scale = optional(name + "_scale");
    switch (l.weight->dtype) {
      case DType::int8:
        // Only int8 insists on a scale. An int16 weight may lack one, and its codes are then
        // divided by 1000 when the weights are loaded.
        if (l.scale == nullptr) fail(name + " is int8 without a scale");
        [[fallthrough]];
      case DType::int16:
        if (l.scale != nullptr && !l.scale->isScalar() &&
            !shapeIs(l.scale, {out})) {
          fail(name + "_scale has shape " + shapeText(l.scale->shape));
        }
        if (l.scale != nullptr && (l.scale->dtype == DType::int8 || l.scale->dtype == DType::int16 ||
                                   l.scale->dtype == DType::int32)) {
          // The values are read only while nothing has failed, so a scale whose shape was just
          // refused is not scanned.
          fail(name + "_scale is not stored as floating point");
        } else if (l.scale != nullptr && !failed_) {
          // Codes are divided by their row's scale: 0 or a non-finite scale gives no weight.
          for (size_t i = 0; i < l.scale->elements(); ++i) {
            const float s = l.scale->at(i);
            if (!std::isfinite(s) || s == 0) {
              fail(name + "_scale holds " + numberText(s) + ", not a finite non-zero number");
              break;
            }
          }
        }
        break;
      case DType::int32: fail(name + " is stored as int32"); break;
      default:
        if (l.scale != nullptr) fail(name + "_scale beside a weight stored as floating point");
        l.scale = nullptr;
        break;
    }
    l.bias = tensor(scope + "/bias", {out}, false);
    return l;
  }

  // The scoped name wins over the bare one: "encoder/num_heads" is tried before "num_heads". A
  // variable that is not a scalar is passed over, and since nothing is claimed here,
  // checkAllUsed() still reports it unless another lookup claimed it.
  double attribute(const std::string& scope, const std::string& name, double fallback) {
    for (const std::string& full : {scope + "/" + name, name}) {
      const Variable* v = file_.find(full);
      if (v != nullptr && v->isScalar()) return v->scalar();
    }
    return fallback;
  }

  // Everything in the file must be understood: a tensor we would ignore changes the model.
  bool checkAllUsed() {
    static const std::set<std::string> kStrings = {"unk_token", "bos_token", "eos_token"};
    for (const auto& [name, v] : file_.variables) {
      // Scalars pass unclaimed because attribute() reads them without recording their names.
      if (v.isScalar() || used_.count(name) || kStrings.count(name)) continue;
      return fail("unsupported model: unknown variable " + name);
    }
    return true;
  }

 private:
  const ModelFile& file_;
  std::string error_;
  std::set<std::string> used_;
  bool failed_ = false;
};

bool resolveStack(Resolver& r, const std::string& scope, size_t d, size_t vocabulary,
                  bool decoder, int defaultHeads, StackSpec& stack) {
  // The numbered name is preferred when present; otherwise the plain one is used, and is also the
  // name an error mentions.
  const std::string embeddingScope =
      r.optional(scope + "/embeddings_0/weight") ? scope + "/embeddings_0" : scope + "/embeddings";
  LinearSpec embedding = r.linear(embeddingScope, vocabulary, d);
  if (r.failed()) return false;
  stack.embeddings = embedding.weight;
  stack.embeddingsScale = embedding.scale;
  if (embedding.bias != nullptr) return r.fail("unsupported model: embeddings with a bias");

  const Variable* scale = r.optional(scope + "/scale_embeddings");
  if (scale == nullptr) scale = r.optional(scope + "/embeddings/multiply_by_sqrt_depth");
  // The default is the square root of the width, 32 for a width of 1024. A floating-point scale
  // replaces it; an integer one acts as a flag, where 0 gives 1 and any other value leaves the
  // square root in place.
  stack.embeddingMultiplier = std::sqrt(static_cast<float>(d));
  if (scale != nullptr) {
    if (!scale->isScalar()) return r.fail(scope + "/scale_embeddings is not a scalar");
    if (scale->dtype == DType::float32 || scale->dtype == DType::float16 ||
        scale->dtype == DType::bfloat16) {
      stack.embeddingMultiplier = static_cast<float>(scale->scalar());
    } else if (scale->scalar() == 0) {
      stack.embeddingMultiplier = 1;
    }
    if (!std::isfinite(stack.embeddingMultiplier)) {
      return r.fail(scope + "/scale_embeddings is not a finite number");
    }
  }

  if (const Variable* table = r.optional(scope + "/position_encodings/encodings")) {
    // The rank is tested first because the other two tests index the shape.
    if (table->shape.size() != 2 || table->shape[1] != d || table->shape[0] == 0) {
      return r.fail(scope + "/position_encodings/encodings has shape " + shapeText(table->shape));
    }
    // The row count is the table's own, so what this call still adds is the check that the table
    // is stored as floating point.
    stack.positions =
        r.tensor(scope + "/position_encodings/encodings", {table->shape[0], d}, true);
  }
  if (r.optional(scope + "/layernorm_embedding/gamma") != nullptr) {
    return r.fail("unsupported model: layer normalisation of the embeddings");
  }

  const double heads = r.attribute(scope, "num_heads", defaultHeads);
  // Written as a negated comparison so that NaN is refused too. The range tests must precede the
  // cast and the remainder: they rule out a division by zero and values the cast cannot represent.
  // With a width of 512, 8 heads pass, while 7 leave a remainder of 1 and are refused.
  if (!(heads >= 1) || heads > 4096 || heads != std::floor(heads) ||
      d % static_cast<size_t>(heads) != 0) {
    return r.fail(scope + ": num_heads " + numberText(heads) +
                  " is not a whole number that divides the width " + std::to_string(d));
  }
  stack.heads = static_cast<int>(heads);
  if (r.attribute(scope, "pre_norm", 1) == 0) {
    return r.fail("unsupported model: post-norm " + scope);
  }
  if (r.attribute(scope, "activation", 0) != 0) {
    return r.fail("unsupported model: " + scope + " activation other than ReLU");
  }
  // A flag missing from the file counts as 0, so only one that is present and non-zero refuses the
  // model.
  for (const char* flag : {"multi_query_attention", "alibi", "with_relative_position",
                           "layernorm_embedding", "start_from_zero_embedding"}) {
    if (r.attribute(scope, flag, 0) != 0) {
      return r.fail(std::string("unsupported model: ") + scope + " uses " + flag);
    }
  }

  // Layers are counted by probing until an index is missing. After a gap, say layer_0 and layer_2
  // without layer_1, the tensors of layer_2 stay unclaimed and checkAllUsed() refuses the file.
  for (size_t i = 0;; ++i) {
    const std::string layer = scope + "/layer_" + std::to_string(i);
    if (r.optional(layer + "/ffn/linear_0/weight") == nullptr) break;
    LayerSpec l;
    l.selfNorm = r.norm(layer + "/self_attention/layer_norm", d, true);
    l.selfQkv = r.linear(layer + "/self_attention/linear_0", 3 * d, d);
    l.selfOut = r.linear(layer + "/self_attention/linear_1", d, d);
    if (decoder) {
      l.crossNorm = r.norm(layer + "/attention/layer_norm", d, true);
      l.crossQ = r.linear(layer + "/attention/linear_0", d, d);
      l.crossKv = r.linear(layer + "/attention/linear_1", 2 * d, d);
      l.crossOut = r.linear(layer + "/attention/linear_2", d, d);
    }
    l.ffnNorm = r.norm(layer + "/ffn/layer_norm", d, true);
    const Variable* inner = r.optional(layer + "/ffn/linear_0/weight");
    // The inner width is not known beforehand, so it is taken from this weight's rows; linear_1
    // must then have the same number of columns.
    const size_t ffn = inner->shape.size() == 2 ? inner->shape[0] : 0;
    if (ffn == 0) return r.fail(layer + "/ffn/linear_0/weight has shape " + shapeText(inner->shape));
    l.ffnIn = r.linear(layer + "/ffn/linear_0", ffn, d);
    l.ffnOut = r.linear(layer + "/ffn/linear_1", d, ffn);
    // One test covers all the lookups of the layer, and keeps a partly resolved layer out of the
    // stack.
    if (r.failed()) return false;
    stack.layers.push_back(l);
  }
  if (stack.layers.empty()) return r.fail("model.bin has no " + scope + " layers");
  stack.finalNorm = r.norm(scope + "/layer_norm", d, false);
  return !r.failed();
}

}  // namespace

LoadResult<TransformerSpec> resolveTransformer(const ModelFile& file, size_t sourceVocabulary,
                                               size_t targetVocabulary) {
  auto format = [](std::string reason) { return Error<LoadError>{LoadError::format, std::move(reason)}; };
  static const std::set<std::string> kSpecs = {"", "TransformerBase", "TransformerBig",
                                               "TransformerSpec"};
  if (!kSpecs.count(file.specName) || file.specRevision < 1 || file.specRevision > 7)
    return format("unsupported model type " + file.specName + " revision " + std::to_string(file.specRevision));
  const Variable* embedding = file.find("decoder/embeddings/weight");
  if (embedding == nullptr || embedding->shape.size() != 2 || embedding->shape[1] == 0)
    return format("model.bin lacks a decoder/embeddings/weight matrix");
  TransformerSpec spec;
  spec.width = embedding->shape[1];
  // Used only where the file gives no num_heads for the stack.
  const int defaultHeads = file.specName == "TransformerBig" ? 16 : 8;
  Resolver r(file);
  // Compared ahead of resolveStack(), which would refuse the same mismatch but only as a wrong
  // shape, without mentioning the vocabulary.
  if (embedding->shape[0] != targetVocabulary) {
    return format("the target vocabulary has " + std::to_string(targetVocabulary) +
                  " tokens but the decoder embeddings have " + std::to_string(embedding->shape[0]) + " rows");
  }
  if (const Variable* source = file.find("encoder/embeddings_0/weight")
                                   ? file.find("encoder/embeddings_0/weight")
                                   : file.find("encoder/embeddings/weight");
      source != nullptr && source->shape.size() == 2 && source->shape[0] != sourceVocabulary) {
    return format("the source vocabulary has " + std::to_string(sourceVocabulary) +
                  " tokens but the encoder embeddings have " + std::to_string(source->shape[0]) + " rows");
  }
  if (!resolveStack(r, "encoder", spec.width, sourceVocabulary, false, defaultHeads,
                    spec.encoder) ||
      !resolveStack(r, "decoder", spec.width, targetVocabulary, true, defaultHeads,
                    spec.decoder)) {
    return r.error();
  }
  spec.projection = r.linear("decoder/projection", targetVocabulary, spec.width);
  if (r.failed() || !r.checkAllUsed()) return r.error();
  return spec;
}

}  // namespace zarvo::seq2seq
