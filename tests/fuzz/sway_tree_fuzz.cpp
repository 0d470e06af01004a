// sway's GET_TREE answer: any bytes give an answer without a fault, and a tree the reader takes
// gives the same answer as a child of an unfocused root (the walk reaches every level alike).
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "platform/sway/sway_tree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view answer(reinterpret_cast<const char*>(data), size);
  const zarvo::SwayFocus focus = zarvo::readSwayFocus(answer);
  if (nlohmann::json::accept(answer)) {
    const std::string wrapped = R"({"type":"root","focused":false,"nodes":[)" + std::string(answer) + "]}";
    FUZZ_CHECK(zarvo::readSwayFocus(wrapped) == focus);
  }
  return 0;
}
