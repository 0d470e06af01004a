// jsonText(): a JSON document (nlohmann's json or ordered_json) as text, where each byte of its
// strings that is not UTF-8 is written as U+FFFD instead of the dump throwing: strings carry
// outside text (file names, what the user dictated or typed, another program's words). indent as
// the library's dump: -1 for one line. Any thread.
#pragma once

#include <string>

namespace zarvo {

template <class Json>
std::string jsonText(const Json& doc, int indent = -1) {
  return doc.dump(indent, ' ', false, Json::error_handler_t::replace);
}

}  // namespace zarvo
