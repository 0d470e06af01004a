/*
 * Loads a translation model from a folder and translates one tokenised sentence at a time with it.
 * Loading reads and checks the folder first, then creates the CPU backend, fills the weights and
 * builds the transformer on both. A translation maps source tokens to ids, encodes them, lets the
 * greedy or beam search drive the decoder through a small adapter, and maps the resulting ids back
 * to tokens. Translations of one model share its backend, thread count and working memory, so a
 * mutex runs them one after another.
 */
#include "seq2seq/model.h"

#include <ggml-backend.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <new>

#include "core/compute_threads.h"
#include "seq2seq/decoding.h"
#include "seq2seq/mapped_file.h"
#include "seq2seq/model_config.h"
#include "seq2seq/model_file.h"
#include "seq2seq/transformer.h"
#include "seq2seq/transformer_spec.h"
#include "seq2seq/vocabulary.h"
#include "seq2seq/weights.h"

namespace zarvo::seq2seq {

namespace {

struct BackendDeleter {
  void operator()(ggml_backend_t b) const { ggml_backend_free(b); }
};
using Backend = std::unique_ptr<ggml_backend, BackendDeleter>;

// Lets decode() drive a Sentence without knowing the transformer. The sentence is borrowed and
// must outlive this object.
class SentenceDecoder : public StepDecoder {
 public:
  explicit SentenceDecoder(Sentence& s) : s_(s) {}
  std::span<float> step(const std::vector<int32_t>& tokens, int step) override {
    return s_.step(tokens, step);
  }
  void reorder(const std::vector<int>& parents) override { s_.reorder(parents); }

 private:
  Sentence& s_;
};

bool askStop(void* stop) { return (*static_cast<const std::function<bool()>*>(stop))(); }

// The stop asked by the backend between the operations of a computation, for as long as it lives,
// so that a long encoder stops within one operation rather than at its end.
class StopInsideComputation {
 public:
  // The stop is registered by address, not copied, so it must outlive this object. Nothing is
  // registered when the stop is empty or the backend offers no such call; a stop that is set is
  // then still asked before encoding and before every decoding step.
  StopInsideComputation(ggml_backend_set_abort_callback_t set, ggml_backend_t backend,
                        const std::function<bool()>& stop)
      : set_(stop ? set : nullptr), backend_(backend) {
    if (set_ != nullptr) set_(backend_, askStop, const_cast<std::function<bool()>*>(&stop));
  }
  // The backend outlives the translation, so the callback is cleared here; otherwise a later
  // computation would call through a pointer to a stop that may be gone.
  ~StopInsideComputation() {
    if (set_ != nullptr) set_(backend_, nullptr, nullptr);
  }
  StopInsideComputation(const StopInsideComputation&) = delete;
  StopInsideComputation& operator=(const StopInsideComputation&) = delete;

 private:
  ggml_backend_set_abort_callback_t set_;
  ggml_backend_t backend_;
};

// Counts the source's content: a leading "<s>" and a trailing "</s>" (or "</s>" followed by one
// language token) are not content.
bool hasContent(const std::vector<std::string>& source, const ModelConfig& config) {
  // [first, last) shrinks to the content. For "<s> </s> de", first becomes 1 and the second branch
  // takes last from 3 to 1, so nothing is left; for "a </s>", last becomes 1 and "a" remains.
  size_t first = 0, last = source.size();
  if (first < last && source[first] == config.bosToken) ++first;
  if (first < last && source[last - 1] == config.eosToken) {
    --last;
  } else if (last - first >= 2 && source[last - 2] == config.eosToken) {
    last -= 2;
  }
  return first < last;
}

}  // namespace

int defaultThreads() { return jobThreads(4); }

struct Model::Impl {
  ModelConfig config;
  std::unique_ptr<Vocabulary> sharedVocabulary;
  std::unique_ptr<Vocabulary> ownSource, ownTarget;
  const Vocabulary* source = nullptr;
  const Vocabulary* target = nullptr;
  int32_t end = 0;
  // Declared before the weights and the transformer, so that it is destroyed after them even when
  // load() fails half way and no Model destructor runs.
  Backend backend;
  std::unique_ptr<Weights> weights;
  std::unique_ptr<Transformer> transformer;
  ggml_backend_set_n_threads_t setThreads = nullptr;
  ggml_backend_set_abort_callback_t setAbort = nullptr;
  bool threadsPerJob = false;  // size the threads at each translation
  int threads = 0;             // the backend's count now
  std::mutex lock;

  // Does nothing when the backend has no call for it or already runs n threads. `threads` starts
  // at 0, so the first positive count gets through. Once the model is shared, call it only with
  // `lock` held.
  void useThreads(int n) {
    if (setThreads == nullptr || n == threads) return;
    setThreads(backend.get(), n);
    threads = n;
  }
};

Model::Model(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Model::~Model() {
  // The transformer and weights hold buffers of the backend: they go first.
  impl_->transformer.reset();
  impl_->weights.reset();
}

size_t Model::decoderStepBytes() const { return impl_->weights->decoderStepBytes; }

// Taking the lock waits for a running translation to end, so its memory is not released under it.
void Model::releaseWorkingMemory() const {
  std::lock_guard guard(impl_->lock);
  impl_->transformer->releaseWorkingMemory();
}

WorkingMemory Model::workingMemory() const {
  std::lock_guard guard(impl_->lock);
  return impl_->transformer->workingMemory();
}

namespace {

// What load() reads of the folder before placing any weight, every part checked.
struct Folder {
  std::unique_ptr<MappedFile> file;
  std::optional<ModelFile> parsed;
  ModelConfig config;
  std::unique_ptr<Vocabulary> sharedVocabulary, ownSource, ownTarget;
  // These point into the vocabularies owned above, both at the same one when it is shared. Moving
  // the unique_ptrs leaves the objects where they are, so load() can copy these pointers as they
  // stand.
  const Vocabulary* source = nullptr;
  const Vocabulary* target = nullptr;
  int32_t end = 0;
  std::optional<TransformerSpec> spec;
};

// Fills `f` step by step, each step using the earlier ones: the parsed file is needed for the
// configuration, that for the vocabularies, and their sizes for the spec. On an error `f` stays
// partly filled and is only fit to be dropped.
Result<void, LoadError> readFolder(const std::string& dir, Folder& f) {
  auto format = [](std::string reason) { return Error<LoadError>{LoadError::format, std::move(reason)}; };
  auto file = MappedFile::open(dir + "/model.bin");
  if (!file) return file.error();
  f.file = std::move(file).value();
  auto parsed = parseModelFile(f.file->bytes());
  if (!parsed) return parsed.error();
  f.parsed = std::move(parsed).value();
  auto config = readModelConfig(dir, *f.parsed);
  if (!config) return config.error();
  f.config = *config;

  const std::string& unk = f.config.unkToken;
  // Only a missing shared vocabulary leads on to the separate pair. One that is there but cannot
  // be read ends the load with its own error, so the fault is not hidden behind a "no vocabulary"
  // message.
  auto shared = Vocabulary::read(dir, "shared_vocabulary", unk);
  if (shared) {
    f.sharedVocabulary = std::make_unique<Vocabulary>(std::move(shared).value());
    f.source = f.target = f.sharedVocabulary.get();
  } else if (shared.error().kind != LoadError::missing) {
    return shared.error();
  } else {
    auto source = Vocabulary::read(dir, "source_vocabulary", unk);
    if (!source && source.error().kind != LoadError::missing) return source.error();
    auto target = Vocabulary::read(dir, "target_vocabulary", unk);
    if (!target && target.error().kind != LoadError::missing) return target.error();
    if (!source || !target) {
      return Error<LoadError>{LoadError::missing,
                              "the model folder has no vocabulary (shared_vocabulary, or source_vocabulary "
                              "and target_vocabulary, as .json or .txt)"};
    }
    f.ownSource = std::make_unique<Vocabulary>(std::move(source).value());
    f.ownTarget = std::make_unique<Vocabulary>(std::move(target).value());
    f.source = f.ownSource.get();
    f.target = f.ownTarget.get();
  }
  // Looked up with find(), which tells when a token is absent. translate() later takes the start
  // token's id without such a check, so both special tokens are settled here.
  auto end = f.target->find(f.config.eosToken);
  if (!end) return format("the end token " + f.config.eosToken + " is not in the target vocabulary");
  f.end = *end;
  if (f.config.decoderStartToken && !f.target->find(*f.config.decoderStartToken))
    return format("the decoder start token " + *f.config.decoderStartToken + " is not in the target vocabulary");

  auto spec = resolveTransformer(*f.parsed, f.source->size(), f.target->size());
  if (!spec) return spec.error();
  f.spec = std::move(spec).value();
  // Either stack may lack a position table, and each one that does needs an even width of at least
  // 4: 512 passes, 513 and 2 are refused. With tables in both stacks the width is not tested.
  for (const StackSpec* stack : {&f.spec->encoder, &f.spec->decoder}) {
    if (stack->positions == nullptr && (f.spec->width % 2 != 0 || f.spec->width < 4)) {
      return format("the model has no position table and its width " + std::to_string(f.spec->width) +
                    " allows no generated one");
    }
  }
  return {};
}

}  // namespace

// Runs the same reading and checks as load(), but creates no backend and places no weights, so a
// folder that passes can still fail to load, for want of memory for instance.
Result<void, LoadError> Model::check(const std::string& dir) {
  try {
    Folder folder;
    return readFolder(dir, folder);
  } catch (const std::bad_alloc&) {
    return Error<LoadError>{LoadError::memory, "out of memory while reading the model"};
  }
}

LoadResult<std::unique_ptr<Model>> Model::load(const std::string& dir, Compute compute, int threads,
                                               const std::function<bool()>& stop, Q8Kernel kernel) {
  try {
    // The folder, and with it the map of model.bin, goes away when load() returns; whatever the
    // model keeps has to be moved or copied out of it.
    Folder folder;
    if (auto read = readFolder(dir, folder); !read) return read.error();
    auto impl = std::make_unique<Impl>();
    impl->config = folder.config;
    impl->sharedVocabulary = std::move(folder.sharedVocabulary);
    impl->ownSource = std::move(folder.ownSource);
    impl->ownTarget = std::move(folder.ownTarget);
    impl->source = folder.source;
    impl->target = folder.target;
    impl->end = folder.end;
    const auto& file = folder.file;
    const auto& spec = folder.spec;

    impl->backend.reset(ggml_backend_init_by_type(GGML_BACKEND_DEVICE_TYPE_CPU, nullptr));
    if (!impl->backend) return Error<LoadError>{LoadError::backend, "no CPU compute backend"};
    ggml_backend_dev_t device = ggml_backend_get_device(impl->backend.get());
    ggml_backend_reg_t reg = device ? ggml_backend_dev_backend_reg(device) : nullptr;
    // The calls are looked up by name in the backend's registry and may be absent. Without this
    // one useThreads() leaves the backend's count alone; without the abort call below, a stop
    // cannot interrupt a running computation.
    auto setThreads = reg ? reinterpret_cast<ggml_backend_set_n_threads_t>(
                                ggml_backend_reg_get_proc_address(reg, "ggml_backend_set_n_threads"))
                          : nullptr;
    impl->setThreads = setThreads;
    impl->setAbort = reg ? reinterpret_cast<ggml_backend_set_abort_callback_t>(ggml_backend_reg_get_proc_address(
                               reg, "ggml_backend_set_abort_callback"))
                         : nullptr;
    // A positive count is settled once, here. Zero or less means the default, which translate()
    // asks for again each time.
    impl->threadsPerJob = threads <= 0;
    impl->useThreads(threads > 0 ? jobThreads(threads) : defaultThreads());

    auto weights = Weights::load(*spec, *file, compute, impl->backend.get(), stop);
    if (!weights) return weights.error();
    impl->weights = std::move(weights).value();
    impl->transformer = std::make_unique<Transformer>(*impl->weights, impl->backend.get(),
                                                      impl->config.layerNormEpsilon, kernel);
    return std::unique_ptr<Model>(new Model(std::move(impl)));
  } catch (const std::bad_alloc&) {
    return Error<LoadError>{LoadError::memory, "out of memory while loading the model"};
  }
}

TranslateResult<Hypothesis> Model::translate(const std::vector<std::string>& source,
                                             const std::vector<std::string>& target_prefix,
                                             const Options& options) const {
  // Held to the end of the function, since the thread count, the abort callback and the
  // transformer's working memory belong to the model and not to the call.
  std::lock_guard guard(impl_->lock);
  const Impl& m = *impl_;
  Hypothesis result;
  // Without content the model is not run: the whole target prefix is the answer, with the score
  // left at its default.
  if (!hasContent(source, m.config)) {
    result.tokens = target_prefix;
    return result;
  }

  std::vector<std::string> tokens;
  if (m.config.addSourceBos) tokens.push_back(m.config.bosToken);
  tokens.insert(tokens.end(), source.begin(), source.end());
  if (m.config.addSourceEos) tokens.push_back(m.config.eosToken);
  // Zero or a negative length means no limit. The start and end tokens added above count towards
  // it.
  const auto limit = static_cast<size_t>(std::max(0, options.max_input_length));
  if (limit > 0 && tokens.size() > limit) {
    // The end of the sentence, and a language token after it, survive the cut.
    std::vector<std::string> tail;
    // With a limit of 4, "a b c d </s> de" keeps the tail "</s> de" and two tokens before it: "a b
    // </s> de". Reaching back two tokens is in range, as more tokens than a limit of at least 1
    // means two or more.
    if (tokens.back() == m.config.eosToken) {
      tail = {tokens.back()};
    } else if (tokens[tokens.size() - 2] == m.config.eosToken) {
      tail = {tokens[tokens.size() - 2], tokens.back()};
    }
    // With a limit of 1 a tail of two loses its front, so the language token stays and the end
    // token goes.
    if (tail.size() > limit) tail.erase(tail.begin(), tail.begin() + (tail.size() - limit));
    tokens.resize(limit - tail.size());
    tokens.insert(tokens.end(), tail.begin(), tail.end());
  }
  std::vector<int32_t> ids;
  for (const auto& t : tokens) ids.push_back(m.source->id(t));

  // The first entry is fed to the decoder at step 0 and is not part of the result; the rest are
  // forced one per step. Without a decoder start token the first prefix token takes that place,
  // and so does not appear among the result's tokens.
  std::vector<std::string> starts;
  if (m.config.decoderStartToken) starts.push_back(*m.config.decoderStartToken);
  starts.insert(starts.end(), target_prefix.begin(), target_prefix.end());
  if (starts.empty()) {
    return Error<TranslateError>{TranslateError::input,
                                 "the model has no decoder start token and no target prefix was given"};
  }
  std::vector<int32_t> prefix;
  for (size_t i = 1; i < starts.size(); ++i) prefix.push_back(m.target->id(starts[i]));

  // decode() asks the stop only once encoding is over, so it is asked here first.
  if (options.stop && options.stop()) {
    result.stopped = true;
    return result;
  }
  if (impl_->threadsPerJob) impl_->useThreads(defaultThreads());
  // A beam size below 1 becomes 1, in line with decode(), which searches greedily for every size
  // up to 1.
  const int beams = std::max(1, options.beam_size);
  Decoded decoded;
  try {
    // Declared before the sentence, and so destroyed after it: the callback stays set for as long
    // as the sentence lives, also when an exception leaves the block.
    StopInsideComputation stopInside(m.setAbort, m.backend.get(), options.stop);
    auto sentence = m.transformer->encode(ids, beams);
    SentenceDecoder decoder(*sentence);
    decoded = decode(decoder, m.target->size(), m.target->id(starts[0]), prefix, m.end, options);
  } catch (const ComputationStopped&) {
    // A stop inside a computation arrives as an exception, one between steps as decoded.stopped.
    // Both end in the same result: marked stopped, with no tokens.
    decoded.stopped = true;
  } catch (const TranslateFailure& failure) {
    return Error<TranslateError>{failure.kind, failure.text};
  } catch (const std::bad_alloc&) {
    return Error<TranslateError>{TranslateError::memory, "out of memory for the sentence"};
  }
  if (decoded.stopped) {
    result.stopped = true;
    return result;
  }
  // Only the tokens are trimmed. The score still covers the end token, in its log-probability and
  // in the length it was normalised by: "a b </s>" was divided by 3 to the power of the penalty,
  // not 2.
  if (!options.return_end_token) {
    while (!decoded.ids.empty() && decoded.ids.back() == m.end) decoded.ids.pop_back();
  }
  for (int32_t id : decoded.ids) result.tokens.emplace_back(m.target->token(id));
  result.score = decoded.score;
  return result;
}

}  // namespace zarvo::seq2seq
