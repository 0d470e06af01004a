// A scripted AI runner in the shape of AmalIshi::bajar, for the tests of what drives one: it refuses
// an empty text at once, as the real runner refuses a text without content ("Matn boʻsh.", no
// task), and keeps every other run with its callbacks and its task, for the test to answer piece
// by piece, finish or fail when it chooses, or to see cancelled. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ai/amal.h"
#include "ai/amal_ishi.h"

namespace zarvo::test {

struct ScriptedRun {
  Amal amal;
  std::string matn;
  AmalIshi::MatnFn delta, tayyor;
  AmalIshi::XatoFn xato;
  std::shared_ptr<AmalVazifasi> vazifa;
};

struct ScriptedRunner {
  std::vector<ScriptedRun> runs;  // in the order they started

  // The runner's seam; the runner outlives it.
  auto bajar() {
    return [this](const Amal& amal, const std::string& matn, AmalIshi::MatnFn delta, AmalIshi::MatnFn tayyor,
                  AmalIshi::XatoFn xato) -> std::shared_ptr<AmalVazifasi> {
      if (matn.empty()) {
        xato({AmalXatosi::matnBosh, "Matn boʻsh."});
        return nullptr;
      }
      runs.push_back({amal, matn, std::move(delta), std::move(tayyor), std::move(xato),
                      std::make_shared<AmalVazifasi>()});
      return runs.back().vazifa;
    };
  }
};

}  // namespace zarvo::test
