/*
 * Turns one stream line, or the joined data of one event, into a single SSEHodisa: a piece of
 * text, the end, an error, or otkaz for anything to pass over. The line functions strip "data:"
 * and hand the rest to the data functions, which ask sse_json::oqi for the values. When it answers
 * umumiy, the matching function at the end decides from a full JSON parse instead. Both ways apply
 * the same rules in the same order, so a change to one must be made in the other.
 */
#include "ai/sse.h"

#include "ai/provayder.h"
#include "ai/sse_json.h"
#include "core/text_units.h"

namespace zarvo {
namespace {

SSEHodisa hodisa(SSEHodisa::Tur tur, std::string matn = {}) { return SSEHodisa{tur, std::move(matn)}; }

// The provider's own words from an error value: {"message": "..."} or a bare text.
std::string xatoMatni(const nlohmann::json& xato) {
  if (xato.is_string()) return xato.get<std::string>();
  if (xato.is_object()) {
    auto m = xato.find("message");
    if (m != xato.end() && m->is_string()) return m->get<std::string>();
  }
  return {};
}

}  // namespace

// Stateful: a byte order mark is dropped from the first line only, and the flag falls whether or
// not one was there. The result views either the given line or tozalangan_, so use it before the
// next call and while the line lives.
std::string_view SSEQatorlar::ochilgan(std::string_view line) {
  if (birinchi_) {
    birinchi_ = false;
    if (line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
  }
  if (validUtf8(line)) return line;
  tozalangan_ = wellFormedUtf8(line);
  return tozalangan_;
}

SSEHodisa openaiSSE(std::string_view line) {
  // Other lines of the stream, such as "event:" or a comment, carry nothing needed here.
  return line.substr(0, 5) == "data:" ? openaiVeri(line.substr(5)) : hodisa(SSEHodisa::Tur::otkaz);
}

SSEHodisa anthropicSSE(std::string_view line) {
  return line.substr(0, 5) == "data:" ? anthropicVeri(line.substr(5)) : hodisa(SSEHodisa::Tur::otkaz);
}

SSEHodisa openaiVeri(std::string_view veri) {
  const std::string_view qolgan = veriBosliqsiz(veri);
  if (qolgan.empty()) return hodisa(SSEHodisa::Tur::otkaz);
  // Tested before the JSON reader, since the end mark is not a JSON object.
  if (qolgan == "[DONE]") return hodisa(SSEHodisa::Tur::tugadi);
  sse_json::Qiymatlar q = sse_json::oqi(qolgan);
  switch (q.holat) {
    case sse_json::Qiymatlar::Holat::umumiy: return sse_json::openaiUmumiy(veri);
    case sse_json::Qiymatlar::Holat::yaroqsiz: return hodisa(SSEHodisa::Tur::otkaz);
    case sse_json::Qiymatlar::Holat::obyekt: break;
  }
  // The error outranks content when one event has both. Without readable words it is still an
  // error, with empty text.
  if (q.xatoBor) return hodisa(SSEHodisa::Tur::xato, q.xatoMatni.value_or(""));
  // Empty content is passed over, so an event of kind matn carries at least one byte.
  if (q.content && !q.content->empty()) return hodisa(SSEHodisa::Tur::matn, std::move(*q.content));
  return hodisa(SSEHodisa::Tur::otkaz);
}

SSEHodisa anthropicVeri(std::string_view veri) {
  const std::string_view qolgan = veriBosliqsiz(veri);
  // "[DONE]" is no end in this style; only "message_stop" is.
  if (qolgan.empty() || qolgan == "[DONE]") return hodisa(SSEHodisa::Tur::otkaz);
  sse_json::Qiymatlar q = sse_json::oqi(qolgan);
  switch (q.holat) {
    case sse_json::Qiymatlar::Holat::umumiy: return sse_json::anthropicUmumiy(veri);
    case sse_json::Qiymatlar::Holat::yaroqsiz: return hodisa(SSEHodisa::Tur::otkaz);
    case sse_json::Qiymatlar::Holat::obyekt: break;
  }
  if (!q.tur) return hodisa(SSEHodisa::Tur::otkaz);
  if (*q.tur == "message_stop") return hodisa(SSEHodisa::Tur::tugadi);
  if (*q.tur == "error") return hodisa(SSEHodisa::Tur::xato, q.xatoMatni.value_or(""));
  // The delta's own type is checked as well, because other kinds of delta arrive under the same
  // event type and are not answer text.
  if (*q.tur == "content_block_delta" && q.deltaTuri == "text_delta" && q.deltaMatni && !q.deltaMatni->empty())
    return hodisa(SSEHodisa::Tur::matn, std::move(*q.deltaMatni));
  return hodisa(SSEHodisa::Tur::otkaz);
}

SSEHodisa sse_json::openaiUmumiy(std::string_view veri) {
  // Must precede veriJSON, which answers none for the end mark and would turn it into otkaz.
  if (veriBosliqsiz(veri) == "[DONE]") return hodisa(SSEHodisa::Tur::tugadi);
  auto obyekt = veriJSON(veri);
  if (!obyekt) return hodisa(SSEHodisa::Tur::otkaz);
  // A null "error" counts as no error, and the event is read on for its text.
  if (auto xato = obyekt->find("error"); xato != obyekt->end() && !xato->is_null())
    return hodisa(SSEHodisa::Tur::xato, xatoMatni(*xato));
  auto choices = obyekt->find("choices");
  // The empty test protects front() below, which is undefined on an empty array.
  if (choices == obyekt->end() || !choices->is_array() || choices->empty()) return hodisa(SSEHodisa::Tur::otkaz);
  const auto& birinchi = choices->front();
  if (!birinchi.is_object()) return hodisa(SSEHodisa::Tur::otkaz);
  auto delta = birinchi.find("delta");
  if (delta == birinchi.end() || !delta->is_object()) return hodisa(SSEHodisa::Tur::otkaz);
  auto content = delta->find("content");
  // The order matters: get_ref throws on a value of another type, so is_string() has to be asked
  // first.
  if (content == delta->end() || !content->is_string() || content->get_ref<const std::string&>().empty())
    return hodisa(SSEHodisa::Tur::otkaz);
  return hodisa(SSEHodisa::Tur::matn, content->get<std::string>());
}

SSEHodisa sse_json::anthropicUmumiy(std::string_view veri) {
  auto obyekt = veriJSON(veri);
  if (!obyekt) return hodisa(SSEHodisa::Tur::otkaz);
  auto tur = obyekt->find("type");
  if (tur == obyekt->end() || !tur->is_string()) return hodisa(SSEHodisa::Tur::otkaz);
  const auto& t = tur->get_ref<const std::string&>();
  if (t == "message_stop") return hodisa(SSEHodisa::Tur::tugadi);
  if (t == "error") {
    auto xato = obyekt->find("error");
    // An error event lacking its "error" member is still reported, with empty text.
    return hodisa(SSEHodisa::Tur::xato, xato == obyekt->end() ? std::string() : xatoMatni(*xato));
  }
  if (t != "content_block_delta") return hodisa(SSEHodisa::Tur::otkaz);
  auto delta = obyekt->find("delta");
  if (delta == obyekt->end() || !delta->is_object()) return hodisa(SSEHodisa::Tur::otkaz);
  auto dt = delta->find("type");
  auto text = delta->find("text");
  // Both iterators are compared with end() before they are read. A "type" that is not text simply
  // compares unequal to "text_delta" and is passed over.
  if (dt == delta->end() || *dt != "text_delta" || text == delta->end() || !text->is_string() ||
      text->get_ref<const std::string&>().empty())
    return hodisa(SSEHodisa::Tur::otkaz);
  return hodisa(SSEHodisa::Tur::matn, text->get<std::string>());
}

}  // namespace zarvo
