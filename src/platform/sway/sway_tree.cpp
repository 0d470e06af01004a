/*
 * Parses the answer and walks its nodes with a stack of pointers into the parsed tree, which must
 * outlive the walk. The first focused node met decides the result, and fields of an unexpected
 * type are passed over or lead to unknown.
 */
#include "platform/sway/sway_tree.h"

#include <nlohmann/json.hpp>

#include <vector>

namespace zarvo {

SwayFocus readSwayFocus(std::string_view getTreeAnswer) {
  // The JSON parser stops at a NUL byte as at the end; sway writes none, so one means damage.
  if (getTreeAnswer.find('\0') != std::string_view::npos) return SwayFocus::unknown;
  // With exceptions off, malformed JSON gives a discarded value, which the object test below turns
  // into unknown.
  const auto tree = nlohmann::json::parse(getTreeAnswer, nullptr, false);
  if (!tree.is_object()) return SwayFocus::unknown;
  std::vector<const nlohmann::json*> todo{&tree};
  while (!todo.empty()) {
    const nlohmann::json& node = *todo.back();
    todo.pop_back();
    const auto focused = node.find("focused");
    if (focused != node.end() && focused->is_boolean() && focused->get<bool>()) {
      const auto shell = node.find("shell");
      // A focused node without a shell, such as an empty workspace, ends the search.
      if (shell == node.end() || !shell->is_string()) return SwayFocus::unknown;
      return shell->get_ref<const std::string&>() == "xwayland" ? SwayFocus::xWindow : SwayFocus::nativeWindow;
    }
    for (const char* children : {"nodes", "floating_nodes"}) {
      const auto list = node.find(children);
      if (list == node.end() || !list->is_array()) continue;
      for (const auto& child : *list)
        if (child.is_object()) todo.push_back(&child);
    }
  }
  return SwayFocus::unknown;
}

}  // namespace zarvo
