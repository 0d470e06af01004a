// The catalogue of AI text actions: the eight built-in actions and the free-form one.
//
// Every system prompt is the common preamble followed by a task text that opens with a blank line and
// "Vazifang: " (the free-form one with the user's instruction instead). Prompts are plain
// concatenation: nothing is trimmed or escaped. Pure data; thread-safe.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zarvo {

struct Amal {
  std::string id;      // also the name of the action's stored result: lower-case letters and "_"
  std::string nom;     // menu title
  bool yiguvchi;       // several chunks: map-reduce (true) or one after another (false)
  std::string system;  // the whole system prompt
};

// The common preamble of every prompt (345 bytes).
extern const std::string_view umumiyQoidalar;
// The task of the map stage of a map-reduce run (116 bytes); its prompt is umumiyQoidalar + this.
extern const std::string_view qismVazifasi;

// The eight built-in actions in menu order; built once.
const std::vector<Amal>& amallar();

// The free-form action "erkin" whose prompt ends with the user's instruction, unchanged.
Amal erkinAmal(std::string_view korsatma);

}  // namespace zarvo
