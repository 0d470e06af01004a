// The members of a translation model archive that the translation engine loads: tiny, written at
// test time, under the top folder `ustki`, in this order: model.bin, shared_vocabulary.json,
// config.json, sentencepiece.bpe.model (a stand-in: the engine does not read it). Tests that use
// it link zarvo_nllb_writer.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/atomic_file.h"
#include "nllb_writer.h"
#include "support/tar_yasovchi.h"
#include "support/temp_home.h"

namespace zarvo::test {

inline std::vector<TarAzo> tarjimaModeliAzolari(const std::string& ustki) {
  TempDir d;
  nllb_writer::Shape shape;
  shape.encoder_layers = shape.decoder_layers = 1;
  shape.d_model = 8;
  shape.heads = 2;
  shape.ffn = 8;
  shape.max_positions = 16;
  std::string xato;
  EXPECT_TRUE(nllb_writer::write(d.path().string(), shape, {"<s>", "<pad>", "</s>", "<unk>"}, &xato)) << xato;
  std::vector<TarAzo> azolar;
  for (const char* nom : {"model.bin", "shared_vocabulary.json", "config.json"})
    azolar.push_back({ustki + "/" + nom, readWholeFile(d.path() / nom).value_or("")});
  azolar.push_back({ustki + "/sentencepiece.bpe.model", "sp"});
  return azolar;
}

}  // namespace zarvo::test
