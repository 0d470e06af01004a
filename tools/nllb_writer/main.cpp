// nllb-writer: writes a random NLLB-shaped model folder (see nllb_writer.h) from the command line.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "nllb_writer.h"
#include "sentencepiece_fixture.h"

namespace {

const char kUsage[] =
    "usage: nllb-writer DIR [--encoder-layers N] [--decoder-layers N] [--d-model N] [--heads N]\n"
    "                       [--ffn N] [--vocabulary N] [--positions N] [--float] [--seed N]\n"
    "                       [--favour ID]... [--spm-lines FILE [--spm-size N]]\n"
    "Writes model.bin, config.json and shared_vocabulary.json into DIR (int8 weights unless\n"
    "--float). With --spm-lines it first trains DIR/sentencepiece.bpe.model on the lines of FILE\n"
    "with spm_train and puts its pieces in the vocabulary.\n";

int usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zarvo::nllb_writer;
  // DIR has to come first, so a leading dash, as in a bare --help, ends in the usage text and exit
  // code 2.
  if (argc < 2 || argv[1][0] == '-') return usage();
  const std::string dir = argv[1];
  Shape shape;
  std::string spm_lines;
  int spm_size = 200;
  for (int i = 2; i < argc; ++i) {
    const std::string flag = argv[i];
    // This flag takes no value, so it is handled before the check below that demands a following
    // argument.
    if (flag == "--float") {
      shape.int8 = false;
      continue;
    }
    if (i + 1 >= argc) return usage();
    const std::string value = argv[++i];
    char* end = nullptr;
    const long long number = std::strtoll(value.c_str(), &end, 10);
    // The whole value must be consumed: "12x" leaves end at the x and fails. An empty value leaves
    // end at the terminator, so it needs its own test.
    const bool numeric = end && *end == '\0' && !value.empty();
    // Tested ahead of the numeric check, since a file name need not be a number.
    if (flag == "--spm-lines") {
      spm_lines = value;
    } else if (!numeric) {
      return usage();
    } else if (flag == "--encoder-layers") {
      shape.encoder_layers = static_cast<int>(number);
    } else if (flag == "--decoder-layers") {
      shape.decoder_layers = static_cast<int>(number);
    } else if (flag == "--d-model") {
      shape.d_model = static_cast<int>(number);
    } else if (flag == "--heads") {
      shape.heads = static_cast<int>(number);
    } else if (flag == "--ffn") {
      shape.ffn = static_cast<int>(number);
    } else if (flag == "--vocabulary") {
      shape.vocabulary = static_cast<int>(number);
    } else if (flag == "--positions") {
      shape.max_positions = static_cast<int>(number);
    } else if (flag == "--seed") {
      shape.seed = static_cast<std::uint64_t>(number);
    } else if (flag == "--favour") {
      // Repeats add up instead of replacing one another, so "--favour 5 --favour 9" favours both
      // ids.
      shape.favour.push_back(static_cast<int>(number));
    } else if (flag == "--spm-size") {
      spm_size = static_cast<int>(number);
    } else {
      return usage();
    }
  }

  std::string error;
  std::vector<std::string> pieces;
  if (!spm_lines.empty()) {
    std::ifstream in(spm_lines);
    if (!in) {
      std::fprintf(stderr, "nllb-writer: cannot read %s\n", spm_lines.c_str());
      return 1;
    }
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // Training runs before write because the pieces decide the vocabulary, and with it the number
    // of embedding rows. An empty result is taken as failure.
    pieces = train_sentencepiece(dir, lines, spm_size, {}, &error);
    if (pieces.empty()) {
      std::fprintf(stderr, "nllb-writer: %s\n", error.c_str());
      return 1;
    }
  }
  if (!write(dir, shape, nllb_vocabulary(pieces), &error)) {
    std::fprintf(stderr, "nllb-writer: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
