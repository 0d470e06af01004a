#include "engine/hujjat_matni.h"

#include <cstddef>

#include "core/text_units.h"
#include "engine/matn_tozalash.h"

namespace zarvo {
namespace {

// Pauses that end a paragraph, in seconds; the shorter one only once a paragraph is long.
constexpr double kUzunPauza = 1.5;
constexpr double kQisqaPauza = 0.8;
constexpr std::size_t kUzunParagraf = 199;

// The space right before a mark goes, then runs of spaces become one; one pass each, so a
// paragraph of any length costs linear time.
std::string tidy(std::string_view paragraph) {
  std::string out;
  out.reserve(paragraph.size());
  for (std::size_t i = 0; i < paragraph.size(); ++i) {
    const bool oldida = i + 1 < paragraph.size() && std::string_view(",.!?:;").find(paragraph[i + 1]) != std::string_view::npos;
    if (paragraph[i] != ' ' || !oldida) out += paragraph[i];
  }
  return trimHorizontal(collapseSpaces(out));
}

}  // namespace

std::string xomMatn(const std::vector<Segment>& segments) {
  std::string out;
  for (const auto& s : segments) {
    auto t = trimHorizontal(s.matn);
    if (t.empty()) continue;
    if (!out.empty()) out += ' ';
    out += t;
  }
  return out;
}

std::string chiroyliMatn(const std::vector<Segment>& segments, Apostrof apostrof) {
  struct Kept {
    const Segment* segment;
    std::string text;
  };
  std::vector<Kept> kept;
  for (const auto& s : segments) {
    auto t = trimHorizontal(s.matn);
    if (!t.empty()) kept.push_back({&s, std::move(t)});
  }
  if (kept.empty()) return {};

  std::vector<std::string> paragraphs;
  std::string paragraph;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (!paragraph.empty()) paragraph += ' ';
    paragraph += kept[i].text;
    if (i + 1 == kept.size()) break;
    double gap = kept[i + 1].segment->t0 - kept[i].segment->t1;
    if (gap > kUzunPauza || (gap > kQisqaPauza && graphemeCount(paragraph) > kUzunParagraf)) {
      paragraphs.push_back(std::move(paragraph));
      paragraph.clear();
    }
  }
  if (!paragraph.empty()) paragraphs.push_back(std::move(paragraph));

  std::string text;
  for (auto& p : paragraphs) {
    if (!text.empty()) text += "\n\n";
    text += tidy(std::move(p));
  }
  return jumlaBoshiniKattalashtir(apostrofniBirxillashtir(text, apostrof));
}

}  // namespace zarvo
