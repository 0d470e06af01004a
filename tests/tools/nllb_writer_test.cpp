// The writer's folders must be readable by an engine that knows nothing of the writer: the study's
// pure-Python reference engine loads them (aliases, scalar attributes, config, vocabulary) and
// the favoured tokens steer its output as the writer promises.
#include "nllb_writer.h"
#include "sentencepiece_fixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "support/temp_home.h"

namespace zarvo {
namespace {

using nlohmann::json;

const std::vector<std::string> kLines = {
    "Salom, dunyo!", "Bugun havo juda yaxshi.", "Men har kuni kitob o'qiyman.",
    "The quick brown fox jumps over the lazy dog.", "Tarjima qilish uchun matn kiriting.",
};

// Runs the reference translator script as a child process on the given model folder and returns
// the JSON it prints. The request travels as one single-quoted shell argument, so neither it nor
// the paths may contain a single quote.
json reference(const std::filesystem::path& model, const json& request) {
  const std::string command = std::string("python3 '") + ZARVO_TESTS_DIR +
                              "/tools/ct2_ref_translate.py' '" + ZARVO_CT2_TOOLS + "' '" +
                              model.string() + "' '" + request.dump() + "'";
  std::FILE* pipe = popen(command.c_str(), "r");
  EXPECT_NE(pipe, nullptr);
  std::string out;
  char buffer[4096];
  // Drains the pipe to its end before pclose: closing it early could kill the script with a broken
  // pipe and lose part of the JSON.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  EXPECT_EQ(pclose(pipe), 0) << out;
  // With exceptions off, output that is not JSON gives a discarded value instead of a throw.
  return json::parse(out, nullptr, false);
}

// The index in the vocabulary is the token's id. An absent token gives tokens.size(), one past the
// last id, not -1.
int id_of(const std::vector<std::string>& tokens, const std::string& token) {
  return static_cast<int>(std::find(tokens.begin(), tokens.end(), token) - tokens.begin());
}

TEST(NllbWriter, ReferenceEngineTranslatesWithTheFavouredTokens) {
  test::TempDir dir;
  std::string error;
  const auto pieces = nllb_writer::train_sentencepiece(dir.path().string(), kLines, 60, {}, &error);
  ASSERT_FALSE(pieces.empty()) << error;
  const auto tokens = nllb_writer::nllb_vocabulary(pieces);

  const std::vector<std::string> favoured = {"a", "i", "o"};
  nllb_writer::Shape shape;
  shape.encoder_layers = shape.decoder_layers = 1;
  shape.d_model = 32;
  shape.ffn = 64;
  shape.vocabulary = static_cast<int>(tokens.size()) + 3;
  for (const auto& f : favoured) shape.favour.push_back(id_of(tokens, f));

  const json request = {{"source", {"eng_Latn", "▁S", "a", "lom", "</s>"}},
                        {"target_prefix", {"uzn_Latn"}},
                        {"options", {{"beam_size", 1}, {"max_decoding_length", 6}}}};
  for (bool int8 : {true, false}) {
    SCOPED_TRACE(int8 ? "int8" : "float");
    const auto folder = dir.path() / (int8 ? "int8" : "float");
    shape.int8 = int8;
    ASSERT_TRUE(nllb_writer::write(folder.string(), shape, tokens, &error)) << error;
    json r = request;
    r["compute"] = int8 ? "int8" : "float";
    const json out = reference(folder, r);
    ASSERT_EQ(out["tokens"].size(), 6u) << out.dump();
    EXPECT_EQ(out["tokens"][0], "uzn_Latn");
    // The decoding limit of 6 counts the forced prefix at index 0, which leaves five tokens for
    // the decoder to choose.
    for (std::size_t i = 1; i < 6; ++i) {
      EXPECT_NE(std::find(favoured.begin(), favoured.end(), out["tokens"][i].get<std::string>()),
                favoured.end())
          << out.dump();
    }
  }

  // The end token favoured: nothing but the forced prefix comes out.
  shape.int8 = true;
  // Id 2 is </s>, so the decoder ends at its first free step.
  shape.favour = {2};
  ASSERT_TRUE(nllb_writer::write((dir.path() / "mute").string(), shape, tokens, &error)) << error;
  json r = request;
  r["compute"] = "int8";
  r["options"]["beam_size"] = 2;
  EXPECT_EQ(reference(dir.path() / "mute", r)["tokens"], json({"uzn_Latn"}));

  // NLLB's order: specials, the pieces, the 202 languages, <mask>, then the padding.
  std::ifstream in(dir.path() / "int8" / "shared_vocabulary.json");
  const auto written = json::parse(in).get<std::vector<std::string>>();
  ASSERT_EQ(written.size(), tokens.size() + 3);
  EXPECT_EQ(std::vector<std::string>(written.begin(), written.begin() + 4),
            (std::vector<std::string>{"<s>", "<pad>", "</s>", "<unk>"}));
  // Four specials stand in for the first three SentencePiece pieces, so piece 3 gets id 4.
  EXPECT_EQ(written[4], pieces[3]);
  EXPECT_EQ(written[tokens.size() - 1], "<mask>");
  EXPECT_EQ(written[tokens.size() - 203], "ace_Arab");
  EXPECT_EQ(written.back(), "madeupword2");
}

}  // namespace
}  // namespace zarvo
