/*
 * Generates a random translation model and writes it as model.bin with its configuration and
 * vocabulary. The writing function checks the shape, pads the token list and asks Model for a map
 * of named variables, whose payload closures produce their numbers when the file is written.
 * Random values depend on the seed, tensor name and row, so the favoured embedding rows can be
 * rebuilt to compute the final decoder norm before the embedding itself is written. The map's
 * sorted order is also the file order, and the int8 scales rely on it.
 */
#include "nllb_writer.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>

namespace zarvo::nllb_writer {

namespace {

// These values are stored in model.bin as the type byte of a variable, so they can't be renumbered
// freely.
enum Dtype : std::uint8_t { kFloat32 = 0, kInt8 = 1, kInt16 = 2 };

// Advances the caller's state and returns 64 mixed bits. Unsigned overflow wraps by definition,
// which keeps the sequence the same on all platforms.
std::uint64_t splitmix(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// Hashes the tensor name so that equal row numbers in different tensors start different streams.
// The loop variable is unsigned because a sign-extended byte above 127 would alter the upper bits
// of the hash.
std::uint64_t fnv1a(const std::string& text) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (unsigned char c : text) h = (h ^ c) * 0x100000001b3ULL;
  return h;
}

// Row r of a tensor: uniform values in [centre - amplitude, centre + amplitude), from a stream of
// its own so that any row can be made again without the others.
void random_row(std::uint64_t seed, const std::string& name, std::uint64_t r, float centre,
                float amplitude, float* out, std::size_t n) {
  // Row 0 adds nothing here, so its stream starts at seed ^ hash. The multiplier spreads
  // neighbouring row numbers over all 64 bits.
  std::uint64_t state = seed ^ fnv1a(name) ^ (r * 0xd1b54a32d192ed03ULL);
  for (std::size_t i = 0; i < n; i += 2) {
    // One draw supplies two values, from bits 40 to 63 and bits 8 to 31. A 24-bit integer fits a
    // float exactly, so u0 and u1 stay below 1; a field of 8388608 gives 0.5, which lands on
    // centre.
    const std::uint64_t bits = splitmix(state);
    const float u0 = static_cast<float>(bits >> 40) * (1.0f / 16777216.0f);
    const float u1 = static_cast<float>((bits >> 8) & 0xffffff) * (1.0f / 16777216.0f);
    out[i] = centre + amplitude * (2.0f * u0 - 1.0f);
    // With an odd n the second half of the last draw is dropped, so nothing is written past the
    // end of out.
    if (i + 1 < n) out[i + 1] = centre + amplitude * (2.0f * u1 - 1.0f);
  }
}

// The converter's per-row int8 quantisation: scale = 127 / amax (127 for an all-zero row),
// codes rounded half to even.
float quantise_row(const float* w, std::size_t n, std::int8_t* q) {
  float amax = 0;
  for (std::size_t i = 0; i < n; ++i) amax = std::max(amax, std::fabs(w[i]));
  const float scale = amax > 0 ? 127.0f / amax : 1.0f;
  for (std::size_t i = 0; i < n; ++i) {
    // For the row {0.5, -0.25}, amax is 0.5 and scale 254, giving 127 and -63.5, which rounds to
    // the even -64. The tie rule comes from the default floating-point rounding mode.
    const float v = std::nearbyint(w[i] * scale);
    // The range is symmetric, so -128 is never produced.
    q[i] = static_cast<std::int8_t>(std::clamp(v, -127.0f, 127.0f));
  }
  // Dividing a code by this scale restores the weight approximately.
  return scale;
}

// Buffered binary writer with a sticky error: after one short write the later ones are skipped,
// and the failure is reported by close(). Callers can therefore write a long run of values and
// check once, provided they tested open() first.
class Output {
 public:
  explicit Output(const std::string& path) : file_(std::fopen(path.c_str(), "wb")) {
    // The buffer must be set before any other operation on the stream.
    if (file_) std::setvbuf(file_, nullptr, _IOFBF, 1 << 20);
  }
  // Covers paths that leave without calling close(); errors found here are not reported.
  ~Output() {
    if (file_) std::fclose(file_);
  }
  bool open() const { return file_ != nullptr; }
  void bytes(const void* data, std::size_t n) {
    if (ok_ && std::fwrite(data, 1, n, file_) != n) ok_ = false;
  }
  template <typename T>
  void value(T v) {
    // Writes the object's bytes in the machine's own order. The width in the file is that of T,
    // which is why callers cast or name the type explicitly.
    bytes(&v, sizeof v);
  }
  void text(const std::string& s) {
    // The length counts the terminating zero, which is written too: "TransformerSpec" has 15
    // characters, so 16 is stored and 16 bytes follow. The count is 16 bits wide, which limits a
    // name to 65534 characters.
    value(static_cast<std::uint16_t>(s.size() + 1));
    bytes(s.c_str(), s.size() + 1);
  }
  bool close() {
    // fclose flushes what is still buffered, so its result counts as a write result. Clearing
    // file_ afterwards keeps the destructor from closing the stream a second time.
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    return ok_ && closed;
  }

 private:
  std::FILE* file_;
  bool ok_ = true;
};

// One tensor to be stored: its shape, its type and a closure that produces its data. Empty dims
// mean a scalar.
struct Variable {
  std::vector<std::uint32_t> dims;
  Dtype dtype = kFloat32;
  std::function<void(Output&)> payload;  // writes exactly prod(dims) elements

  // The size is written ahead of the payload, so it must match what the payload writes. A float
  // tensor of 256 by 64 gives 4 * 256 * 64 = 65536, and an int16 scalar gives 2 because the loop
  // does not run.
  std::uint64_t byte_count() const {
    std::uint64_t n = dtype == kInt8 ? 1 : dtype == kInt16 ? 2 : 4;
    for (std::uint32_t d : dims) n *= d;
    return n;
  }
};

class Model {
 public:
  Model(const Shape& shape, std::size_t vocabulary) : shape_(shape), vocabulary_(vocabulary) {}

  // Builds the table without generating the bulk of the data. The embedding's closure keeps a
  // pointer to this Model, so the Model must stay alive until the payloads have run.
  std::map<std::string, Variable> variables() {
    std::map<std::string, Variable> v;
    const auto d = static_cast<std::uint32_t>(shape_.d_model);
    const auto f = static_cast<std::uint32_t>(shape_.ffn);
    embedding(v);
    position_table(v, "decoder/position_encodings/encodings");
    for (const char* scope : {"encoder", "decoder"}) {
      const std::string s = scope;
      const bool decoder = s == "decoder";
      const int layers = decoder ? shape_.decoder_layers : shape_.encoder_layers;
      for (int l = 0; l < layers; ++l) {
        const std::string p = s + "/layer_" + std::to_string(l) + "/";
        layer_norm(v, p + "self_attention/layer_norm");
        // Rows are outputs and columns are inputs. The first projection makes query, key and value
        // together, hence 3 * d rows; the second maps the result back to d.
        linear(v, p + "self_attention/linear_0", 3 * d, d);
        linear(v, p + "self_attention/linear_1", d, d);
        // Attention over the encoder output exists in the decoder alone. Its query comes from the
        // decoder, so the query has a projection of its own and the 2 * d one serves key and
        // value.
        if (decoder) {
          layer_norm(v, p + "attention/layer_norm");
          linear(v, p + "attention/linear_0", d, d);
          linear(v, p + "attention/linear_1", 2 * d, d);
          linear(v, p + "attention/linear_2", d, d);
        }
        layer_norm(v, p + "ffn/layer_norm");
        linear(v, p + "ffn/linear_0", f, d);
        linear(v, p + "ffn/linear_1", d, f);
      }
      // Both branches define gamma and beta under the same names, so exactly one of them supplies
      // the decoder's final norm.
      if (decoder && !shape_.favour.empty()) {
        steering_norm(v);
      } else {
        layer_norm(v, s + "/layer_norm");
      }
      // Embedding components have a variance of about 1/d, so a factor of sqrt(d) brings them to
      // about 1; for d = 64 it is 8.
      scalar<float>(v, s + "/scale_embeddings", kFloat32, std::sqrt(static_cast<float>(d)));
      scalar<std::int16_t>(v, s + "/num_heads", kInt16, static_cast<std::int16_t>(shape_.heads));
      scalar<std::int8_t>(v, s + "/pre_norm", kInt8, 1);
      scalar<std::int8_t>(v, s + "/activation", kInt8, 0);
    }
    scalar<std::int8_t>(v, "encoder/embeddings_merge", kInt8, 0);
    scalar<std::int8_t>(v, "encoder/multi_query_attention", kInt8, 0);
    scalar<std::int16_t>(v, "decoder/alignment_layer", kInt16, -1);
    scalar<std::int16_t>(v, "decoder/alignment_heads", kInt16, 1);
    for (const char* flag : {"alibi", "alibi_use_positive_positions", "scale_alibi",
                             "start_from_zero_embedding"}) {
      scalar<std::int8_t>(v, std::string("decoder/") + flag, kInt8, 0);
    }
    return v;
  }

 private:
  // The name is part of the random stream, so embedding and steering_norm must use the same one to
  // get the same rows.
  static constexpr const char* kEmbedding = "decoder/embeddings/weight";

  bool favoured(std::uint64_t row) const {
    return std::find(shape_.favour.begin(), shape_.favour.end(), static_cast<int>(row)) !=
           shape_.favour.end();
  }

  // The weights as the engine will see them: dequantised from int8 when stored so.
  void weight_row(const std::string& name, std::uint64_t r, float amplitude, float* out,
                  std::size_t n) const {
    random_row(shape_.seed, name, r, 0.0f, amplitude, out, n);
    if (shape_.int8) {
      // Quantising and dividing back reproduces the rounding error of the stored codes: -0.25 with
      // scale 254 becomes -64 / 254, about -0.252.
      std::vector<std::int8_t> q(n);
      const float scale = quantise_row(out, n, q.data());
      for (std::size_t i = 0; i < n; ++i) out[i] = q[i] / scale;
    }
  }

  float embedding_amplitude(std::uint64_t row) const {
    // A uniform value in [-a, a) has variance a * a / 3, here 1/d, so an ordinary row has an
    // expected squared length of 1. A favoured row is four times as long.
    const float a = std::sqrt(3.0f / static_cast<float>(shape_.d_model));
    return favoured(row) ? 4 * a : a;
  }

  void weight(std::map<std::string, Variable>& v, const std::string& name, std::uint32_t rows,
              std::uint32_t cols, std::function<float(std::uint64_t)> amplitude) {
    // The closures below copy this local, so they need no pointer to the Model for the shape.
    const Shape shape = shape_;
    if (!shape.int8) {
      v[name] = {{rows, cols}, kFloat32, [=](Output& out) {
                   std::vector<float> row(cols);
                   for (std::uint64_t r = 0; r < rows; ++r) {
                     random_row(shape.seed, name, r, 0.0f, amplitude(r), row.data(), cols);
                     out.bytes(row.data(), cols * sizeof(float));
                   }
                 }};
      return;
    }
    // The scales are known once the codes are written; the scale tensor sorts right after them.
    auto scales = std::make_shared<std::vector<float>>();
    v[name] = {{rows, cols}, kInt8, [=](Output& out) {
                 std::vector<float> row(cols);
                 std::vector<std::int8_t> q(cols);
                 scales->resize(rows);
                 for (std::uint64_t r = 0; r < rows; ++r) {
                   // The seed, name, row and amplitude match those weight_row gets from
                   // steering_norm, so both see the same numbers.
                   random_row(shape.seed, name, r, 0.0f, amplitude(r), row.data(), cols);
                   (*scales)[r] = quantise_row(row.data(), cols, q.data());
                   out.bytes(q.data(), cols);
                 }
               }};
    // This payload depends on the weight's payload having run. Before that the vector is empty,
    // and no bytes would follow a header that announces rows elements.
    v[name + "_scale"] = {{rows}, kFloat32, [=](Output& out) {
                            out.bytes(scales->data(), scales->size() * sizeof(float));
                          }};
  }

  void embedding(std::map<std::string, Variable>& v) {
    weight(v, kEmbedding, static_cast<std::uint32_t>(vocabulary_),
           static_cast<std::uint32_t>(shape_.d_model),
           [this](std::uint64_t r) { return embedding_amplitude(r); });
  }

  void linear(std::map<std::string, Variable>& v, const std::string& name, std::uint32_t out,
              std::uint32_t in) {
    // A weight variance of 1/in keeps a sum over in inputs at roughly the variance of one input,
    // whatever the layer width.
    const float a = std::sqrt(3.0f / static_cast<float>(in));
    weight(v, name + "/weight", out, in, [a](std::uint64_t) { return a; });
    vector(v, name + "/bias", out, 0.0f, 0.05f);
  }

  void vector(std::map<std::string, Variable>& v, const std::string& name, std::uint32_t n,
              float centre, float amplitude) {
    const std::uint64_t seed = shape_.seed;
    // Vectors stay float32 even in an int8 model, and take their values from row 0 of the stream
    // for their name.
    v[name] = {{n}, kFloat32, [=](Output& out) {
                 std::vector<float> values(n);
                 random_row(seed, name, 0, centre, amplitude, values.data(), n);
                 out.bytes(values.data(), n * sizeof(float));
               }};
  }

  void layer_norm(std::map<std::string, Variable>& v, const std::string& name) {
    const auto d = static_cast<std::uint32_t>(shape_.d_model);
    // Gamma lies within 0.1 of 1 and beta within 0.05 of 0, so an ordinary norm stays close to
    // plain normalisation.
    vector(v, name + "/gamma", d, 1.0f, 0.1f);
    vector(v, name + "/beta", d, 0.0f, 0.05f);
  }

  // The decoder's last layer norm with gamma 0 and beta a combination of the favoured
  // embeddings that gives each of them a logit of exactly 30, so that none outranks the others.
  void steering_norm(std::map<std::string, Variable>& v) {
    const std::size_t d = static_cast<std::size_t>(shape_.d_model);
    const std::size_t n = shape_.favour.size();
    std::vector<std::vector<double>> rows;
    for (int id : shape_.favour) {
      std::vector<float> row(d);
      // The embedding has not been written yet, so the row is generated again. Going through
      // weight_row matters for int8, where the solution has to fit the rounded values.
      weight_row(kEmbedding, static_cast<std::uint64_t>(id), embedding_amplitude(id), row.data(), d);
      rows.emplace_back(row.begin(), row.end());
    }
    // Solve G c = 30 for the Gram matrix G of the favoured rows (Gaussian elimination with
    // partial pivoting; the rows are four times longer than the rest, so G is far from singular).
    std::vector<std::vector<double>> g(n, std::vector<double>(n + 1, 30.0));
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = 0; j < n; ++j) {
        double dot = 0;
        for (std::size_t k = 0; k < d; ++k) dot += rows[i][k] * rows[j][k];
        g[i][j] = dot;
      }
    }
    for (std::size_t col = 0; col < n; ++col) {
      std::size_t pivot = col;
      for (std::size_t r = col + 1; r < n; ++r) {
        if (std::fabs(g[r][col]) > std::fabs(g[pivot][col])) pivot = r;
      }
      // Swapping whole rows carries the right-hand side along and leaves the order of the unknowns
      // alone, so row i still ends up holding the coefficient of favoured row i.
      std::swap(g[col], g[pivot]);
      // Elimination covers the rows above the pivot as well as below, which leaves a diagonal
      // matrix and makes back substitution unnecessary.
      for (std::size_t r = 0; r < n; ++r) {
        // A zero pivot arises when an id is favoured twice: the two rows are identical and the
        // second cancels out. Skipping it avoids a division by zero.
        if (r == col || g[col][col] == 0) continue;
        const double f = g[r][col] / g[col][col];
        for (std::size_t k = col; k <= n; ++k) g[r][k] -= f * g[col][k];
      }
    }
    std::vector<float> sum(d, 0.0f);
    for (std::size_t i = 0; i < n; ++i) {
      // The cancelled duplicate gets coefficient 0 and the first copy carries the full weight. For
      // a single id with embedding e this gives beta = 30 * e / (e . e), whose dot product with e
      // is 30.
      const double c = g[i][i] != 0 ? g[i][n] / g[i][i] : 0;
      for (std::size_t k = 0; k < d; ++k) sum[k] += static_cast<float>(c * rows[i][k]);
    }
    // Gamma 0 wipes out the normalised input, so the decoder's final output is beta whatever the
    // source text or position.
    v["decoder/layer_norm/gamma"] = {{static_cast<std::uint32_t>(d)}, kFloat32, [d](Output& out) {
                                       const std::vector<float> zero(d, 0.0f);
                                       out.bytes(zero.data(), d * sizeof(float));
                                     }};
    v["decoder/layer_norm/beta"] = {{static_cast<std::uint32_t>(d)}, kFloat32, [sum](Output& out) {
                                      out.bytes(sum.data(), sum.size() * sizeof(float));
                                    }};
  }

  // NLLB's stored sinusoids: row i is position i + 2, sines of every frequency then cosines.
  void position_table(std::map<std::string, Variable>& v, const std::string& name) {
    const auto rows = static_cast<std::uint32_t>(shape_.max_positions);
    const auto d = static_cast<std::uint32_t>(shape_.d_model);
    v[name] = {{rows, d}, kFloat32, [rows, d](Output& out) {
                 // The writing function refuses an odd d_model, so the sine and cosine halves fill
                 // the row completely.
                 const std::uint32_t half = d / 2;
                 // Frequencies fall geometrically from 1 to 1/10000. With d = 4, half is 2 and row
                 // 0 holds sin 2, sin 0.0002, cos 2, cos 0.0002.
                 const double step = std::log(10000.0) / (half - 1);
                 std::vector<float> row(d);
                 for (std::uint32_t i = 0; i < rows; ++i) {
                   for (std::uint32_t k = 0; k < half; ++k) {
                     const float angle = static_cast<float>(i + 2) *
                                         static_cast<float>(std::exp(-static_cast<double>(k) * step));
                     row[k] = std::sin(angle);
                     row[half + k] = std::cos(angle);
                   }
                   out.bytes(row.data(), d * sizeof(float));
                 }
               }};
  }

  template <typename T>
  void scalar(std::map<std::string, Variable>& v, const std::string& name, Dtype dtype, T value) {
    // The type T sets the bytes written while dtype sets the size announced, so the two must agree
    // at each call.
    v[name] = {{}, dtype, [value](Output& out) { out.value(value); }};
  }

  Shape shape_;
  std::size_t vocabulary_;
};

// Returns false so that a caller can record the message and leave in one statement; a null error
// drops the message.
bool fail(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}

bool write_text(const std::filesystem::path& path, const std::string& text, std::string* error) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return fail(error, "cannot create " + path.string());
  // The result is kept instead of returned at once, so the file is closed even after a short
  // write.
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  if (std::fclose(f) != 0 || !written) return fail(error, "cannot write " + path.string());
  return true;
}

}  // namespace

// The list is built on the first call and the reference stays valid afterwards. The order matters
// because nllb_vocabulary turns positions into token ids.
const std::vector<std::string>& language_tokens() {
  static const std::vector<std::string> tokens = {

      "ace_Arab", "ace_Latn", "acm_Arab", "acq_Arab", "aeb_Arab", "afr_Latn", "ajp_Arab", "aka_Latn",
      "als_Latn", "amh_Ethi", "apc_Arab", "arb_Arab", "ars_Arab", "ary_Arab", "arz_Arab", "asm_Beng",
      "ast_Latn", "awa_Deva", "ayr_Latn", "azb_Arab", "azj_Latn", "bak_Cyrl", "bam_Latn", "ban_Latn",
      "bel_Cyrl", "bem_Latn", "ben_Beng", "bho_Deva", "bjn_Arab", "bjn_Latn", "bod_Tibt", "bos_Latn",
      "bug_Latn", "bul_Cyrl", "cat_Latn", "ceb_Latn", "ces_Latn", "cjk_Latn", "ckb_Arab", "crh_Latn",
      "cym_Latn", "dan_Latn", "deu_Latn", "dik_Latn", "dyu_Latn", "dzo_Tibt", "ell_Grek", "eng_Latn",
      "epo_Latn", "est_Latn", "eus_Latn", "ewe_Latn", "fao_Latn", "fij_Latn", "fin_Latn", "fon_Latn",
      "fra_Latn", "fur_Latn", "fuv_Latn", "gaz_Latn", "gla_Latn", "gle_Latn", "glg_Latn", "grn_Latn",
      "guj_Gujr", "hat_Latn", "hau_Latn", "heb_Hebr", "hin_Deva", "hne_Deva", "hrv_Latn", "hun_Latn",
      "hye_Armn", "ibo_Latn", "ilo_Latn", "ind_Latn", "isl_Latn", "ita_Latn", "jav_Latn", "jpn_Jpan",
      "kab_Latn", "kac_Latn", "kam_Latn", "kan_Knda", "kas_Arab", "kas_Deva", "kat_Geor", "kaz_Cyrl",
      "kbp_Latn", "kea_Latn", "khk_Cyrl", "khm_Khmr", "kik_Latn", "kin_Latn", "kir_Cyrl", "kmb_Latn",
      "kmr_Latn", "knc_Arab", "knc_Latn", "kon_Latn", "kor_Hang", "lao_Laoo", "lij_Latn", "lim_Latn",
      "lin_Latn", "lit_Latn", "lmo_Latn", "ltg_Latn", "ltz_Latn", "lua_Latn", "lug_Latn", "luo_Latn",
      "lus_Latn", "lvs_Latn", "mag_Deva", "mai_Deva", "mal_Mlym", "mar_Deva", "min_Latn", "mkd_Cyrl",
      "mlt_Latn", "mni_Beng", "mos_Latn", "mri_Latn", "mya_Mymr", "nld_Latn", "nno_Latn", "nob_Latn",
      "npi_Deva", "nso_Latn", "nus_Latn", "nya_Latn", "oci_Latn", "ory_Orya", "pag_Latn", "pan_Guru",
      "pap_Latn", "pbt_Arab", "pes_Arab", "plt_Latn", "pol_Latn", "por_Latn", "prs_Arab", "quy_Latn",
      "ron_Latn", "run_Latn", "rus_Cyrl", "sag_Latn", "san_Deva", "sat_Beng", "scn_Latn", "shn_Mymr",
      "sin_Sinh", "slk_Latn", "slv_Latn", "smo_Latn", "sna_Latn", "snd_Arab", "som_Latn", "sot_Latn",
      "spa_Latn", "srd_Latn", "srp_Cyrl", "ssw_Latn", "sun_Latn", "swe_Latn", "swh_Latn", "szl_Latn",
      "tam_Taml", "taq_Latn", "taq_Tfng", "tat_Cyrl", "tel_Telu", "tgk_Cyrl", "tgl_Latn", "tha_Thai",
      "tir_Ethi", "tpi_Latn", "tsn_Latn", "tso_Latn", "tuk_Latn", "tum_Latn", "tur_Latn", "twi_Latn",
      "tzm_Tfng", "uig_Arab", "ukr_Cyrl", "umb_Latn", "urd_Arab", "uzn_Latn", "vec_Latn", "vie_Latn",
      "war_Latn", "wol_Latn", "xho_Latn", "ydd_Hebr", "yor_Latn", "yue_Hant", "zho_Hans", "zho_Hant",
      "zsm_Latn", "zul_Latn",
  };
  return tokens;
}

std::vector<std::string> nllb_vocabulary(const std::vector<std::string>& pieces) {
  std::vector<std::string> tokens = {"<s>", "<pad>", "</s>", "<unk>"};
  for (const std::string& p : pieces) {
    // Drops pieces that repeat one of the four specials, which a trained sentencepiece model
    // usually lists itself. Other duplicates are kept. The iterators are taken afresh each time
    // because push_back may move the storage.
    if (std::find(tokens.begin(), tokens.begin() + 4, p) == tokens.begin() + 4) tokens.push_back(p);
  }
  tokens.insert(tokens.end(), language_tokens().begin(), language_tokens().end());
  tokens.push_back("<mask>");
  return tokens;
}

bool write(const std::string& dir, const Shape& shape, const std::vector<std::string>& tokens,
           std::string* error) {
  // The heads must divide d_model evenly, and the sinusoid table needs it even. Zero layers are
  // accepted on either side.
  if (shape.d_model <= 0 || shape.heads <= 0 || shape.d_model % shape.heads != 0 ||
      shape.d_model % 2 != 0 || shape.ffn <= 0 || shape.encoder_layers < 0 ||
      shape.decoder_layers < 0 || shape.max_positions <= 0) {
    return fail(error, "unusable shape");
  }
  if (tokens.size() < 4) return fail(error, "the vocabulary needs at least <s> <pad> </s> <unk>");
  std::vector<std::string> vocabulary = tokens;
  // Pads up to the requested size and never shortens: 207 tokens with a request for 210 gain
  // madeupword0 to madeupword2, while a request for 100 changes nothing.
  for (int i = 0; static_cast<int>(vocabulary.size()) < shape.vocabulary; ++i) {
    vocabulary.push_back("madeupword" + std::to_string(i));
  }
  // Checked against the padded list, so a made-up word can be favoured too. It must come before
  // variables(), which generates a row for each id without a range check.
  for (int id : shape.favour) {
    if (id < 0 || static_cast<std::size_t>(id) >= vocabulary.size()) {
      return fail(error, "favoured id " + std::to_string(id) + " is outside the vocabulary");
    }
  }

  const std::filesystem::path folder(dir);
  std::error_code ec;
  // The error_code overload reports failure without throwing, and a folder that already exists is
  // no error.
  std::filesystem::create_directories(folder, ec);
  if (ec) return fail(error, "cannot create " + dir + ": " + ec.message());

  Model model(shape, vocabulary.size());
  const std::map<std::string, Variable> variables = model.variables();
  // Aliases let several names share one stored tensor. Tying the projection to the embedding makes
  // a logit the dot product of decoder output and embedding row, which steering_norm relies on.
  const std::vector<std::pair<std::string, std::string>> aliases = {
      {"decoder/projection/weight", "decoder/embeddings/weight"},
      {"encoder/embeddings_0/weight", "decoder/embeddings/weight"},
      {"encoder/position_encodings/encodings", "decoder/position_encodings/encodings"},
  };

  const std::filesystem::path bin = folder / "model.bin";
  Output out(bin.string());
  if (!out.open()) return fail(error, "cannot create " + bin.string());
  out.value<std::uint32_t>(6);
  out.text("TransformerSpec");
  out.value<std::uint32_t>(7);
  out.value(static_cast<std::uint32_t>(variables.size()));
  // A record is the name, a one-byte dimension count, the dimensions, the type, the byte count and
  // the data. Iterating in map order puts a weight's codes ahead of its scales.
  for (const auto& [name, var] : variables) {
    out.text(name);
    out.value(static_cast<std::uint8_t>(var.dims.size()));
    for (std::uint32_t dim : var.dims) out.value(dim);
    out.value(static_cast<std::uint8_t>(var.dtype));
    // The field is 32 bits wide, so the data of one variable has to stay below 4 GiB.
    out.value(static_cast<std::uint32_t>(var.byte_count()));
    var.payload(out);
  }
  out.value(static_cast<std::uint32_t>(aliases.size()));
  for (const auto& [alias, target] : aliases) {
    out.text(alias);
    out.text(target);
  }
  // Failures from any of the writes above surface here, before the two JSON files are started.
  if (!out.close()) return fail(error, "cannot write " + bin.string());

  const nlohmann::json config = {
      {"add_source_bos", false}, {"add_source_eos", false},
      {"bos_token", "<s>"},      {"decoder_start_token", "</s>"},
      {"eos_token", "</s>"},     {"layer_norm_epsilon", nullptr},
      {"multi_query_attention", false}, {"unk_token", "<unk>"},
  };
  return write_text(folder / "config.json", config.dump(2) + "\n", error) &&
         write_text(folder / "shared_vocabulary.json", nlohmann::json(vocabulary).dump() + "\n",
                    error);
}

}  // namespace zarvo::nllb_writer
