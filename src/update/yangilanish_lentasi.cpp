/*
 * Turns the feed's text into release items and picks the one to offer. oqi parses the whole
 * document and passes the channel's items one by one to elementniOqi, which gives none for an item
 * it cannot use, so one bad release does not lose the others. engYangisi then ranks such a list
 * with taqqosla against the running version. The items own their strings, so they outlive the
 * parsed document.
 */
#include "update/yangilanish_lentasi.h"

#include <pugixml.hpp>

#include "update/imzo.h"
#include "update/yangilanish_siyosati.h"

namespace zarvo::YangilanishLentasi {

namespace {

std::optional<std::int64_t> uzunlik(std::string_view matn) {
  // Ten digits at most keep the sum far inside 64 bits before the range test: "536870912" passes,
  // while "536870913" and "0" give none.
  if (matn.empty() || matn.size() > 10) return std::nullopt;
  std::int64_t n = 0;
  for (char c : matn) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n < 1 || n > kEngKattaArxiv) return std::nullopt;
  return n;
}

std::optional<UpdateItem> elementniOqi(const pugi::xml_node& item, std::string_view arx) {
  UpdateItem e;
  e.versiya = item.child_value("zarvo:versiya");
  // A missing version element reads as empty text, which this check refuses too.
  if (!YangilanishSiyosati::versiyaFormatimi(e.versiya)) return std::nullopt;
  if (pugi::xml_node a = item.child("zarvo:arxitektura"); a && std::string_view(a.child_value()) != arx) {
    return std::nullopt;
  }
  if (pugi::xml_node t = item.child("title")) e.sarlavha = t.child_value();
  if (pugi::xml_node d = item.child("description")) e.tavsif = d.child_value();
  e.malumotManzili = item.child_value("link");
  e.faqatMalumot = static_cast<bool>(item.child("zarvo:faqatMalumot"));
  pugi::xml_node enc = item.child("enclosure");
  // Leaves before the archive fields are read, so they keep their defaults: no address, length 0,
  // no signature.
  if (e.faqatMalumot) return enc ? std::nullopt : std::optional(e);
  if (!enc) return std::nullopt;
  e.arxivManzili = enc.attribute("url").value();
  std::optional<std::int64_t> hajm = uzunlik(enc.attribute("length").value());
  std::optional<std::string> imzo = qatiyBase64(enc.attribute("zarvo:imzo").value());
  if (e.arxivManzili.empty() || !hajm || !imzo || imzo->size() != Imzo::kImzoUzunligi) return std::nullopt;
  e.hajm = *hajm;
  e.imzo = *imzo;
  return e;
}

}  // namespace

std::optional<std::vector<UpdateItem>> oqi(std::string_view xml, std::string_view arx) {
  pugi::xml_document hujjat;
  if (!hujjat.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8)) return std::nullopt;
  pugi::xml_node kanal = hujjat.child("rss").child("channel");
  if (!kanal) return std::nullopt;
  std::vector<UpdateItem> natija;
  for (pugi::xml_node item : kanal.children("item")) {
    if (std::optional<UpdateItem> e = elementniOqi(item, arx)) natija.push_back(std::move(*e));
  }
  return natija;
}

std::optional<UpdateItem> engYangisi(const std::vector<UpdateItem>& elementlar, std::string_view joriy) {
  const UpdateItem* eng = nullptr;
  for (const UpdateItem& e : elementlar) {
    if (YangilanishSiyosati::taqqosla(e.versiya, joriy) != 1) continue;
    // Replaced only by a strictly newer version: "1.03.0" and "1.3.0" rank equal, so whichever
    // comes first stays.
    if (!eng || YangilanishSiyosati::taqqosla(e.versiya, eng->versiya) == 1) eng = &e;
  }
  if (!eng) return std::nullopt;
  return *eng;
}

}  // namespace zarvo::YangilanishLentasi
