// The event-stream reader: any bytes, divided anyhow between reads, give the lines a plain
// reference gives (cut at LF, CRLF or CR; the stream's first byte-order mark dropped; each line
// decoded with U+FFFD), all valid UTF-8 without a line break; a line limit on the bytes as received
// gives the same lines up to the first one past it and then stops; every event (its data lines
// joined) of either style is well formed and the quick JSON reading gives what the general parser
// gives.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ai/sse.h"
#include "ai/sse_json.h"
#include "core/text_units.h"
#include "fuzz_check.h"

namespace {

constexpr std::size_t kChegara = 64;

std::vector<std::string> qatorlar(std::string_view oqim, std::size_t qadam, bool* toshdi = nullptr) {
  zarvo::SSEQatorlar q(toshdi ? kChegara : SIZE_MAX);
  std::vector<std::string> out;
  auto yig = [&](std::string_view l) {
    out.emplace_back(l);
    return true;
  };
  for (std::size_t i = 0; i < oqim.size(); i += qadam) q.ber(oqim.substr(i, qadam), yig);
  q.tugat(yig);
  if (toshdi) *toshdi = q.toshdi();
  return out;
}

// The lines as received, cut the simplest way.
std::vector<std::string> xomQatorlar(std::string_view oqim) {
  std::vector<std::string> out;
  std::string joriy;
  for (std::size_t i = 0; i < oqim.size(); ++i) {
    const char c = oqim[i];
    if (c != '\r' && c != '\n') {
      joriy += c;
      continue;
    }
    out.push_back(std::move(joriy));
    joriy.clear();
    if (c == '\r' && i + 1 < oqim.size() && oqim[i + 1] == '\n') ++i;
  }
  if (!joriy.empty()) out.push_back(std::move(joriy));
  return out;
}

void tekshir(const zarvo::SSEHodisa& h) {
  using T = zarvo::SSEHodisa::Tur;
  FUZZ_CHECK(h.tur != T::matn || !h.matn.empty());
  FUZZ_CHECK(h.tur == T::matn || h.tur == T::xato || h.matn.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte chooses how the rest is divided between reads.
  const std::size_t qadam = 1 + data[0] % 17;
  const std::string_view oqim(reinterpret_cast<const char*>(data) + 1, size - 1);
  const auto xom = xomQatorlar(oqim);
  std::vector<std::string> butun;
  for (std::string_view q : xom) {
    if (butun.empty() && q.substr(0, 3) == "\xEF\xBB\xBF") q.remove_prefix(3);
    butun.push_back(zarvo::wellFormedUtf8(q));
  }
  FUZZ_CHECK(qatorlar(oqim, oqim.size() + 1) == butun);
  FUZZ_CHECK(qatorlar(oqim, qadam) == butun);
  bool toshdi = false;
  const auto chegarali = qatorlar(oqim, qadam, &toshdi);
  std::size_t sigdi = 0;
  while (sigdi < xom.size() && xom[sigdi].size() <= kChegara) ++sigdi;
  FUZZ_CHECK(toshdi == (sigdi < butun.size()));
  FUZZ_CHECK(chegarali == std::vector<std::string>(butun.begin(), butun.begin() + static_cast<std::ptrdiff_t>(sigdi)));
  zarvo::SSEVeri hodisalar;
  auto hodisa = [](std::string_view veri) {
    const auto a = zarvo::openaiVeri(veri);
    const auto b = zarvo::sse_json::openaiUmumiy(veri);
    FUZZ_CHECK(a.tur == b.tur && a.matn == b.matn);
    tekshir(a);
    const auto c = zarvo::anthropicVeri(veri);
    const auto d = zarvo::sse_json::anthropicUmumiy(veri);
    FUZZ_CHECK(c.tur == d.tur && c.matn == d.matn);
    tekshir(c);
    return true;
  };
  for (const auto& line : butun) {
    FUZZ_CHECK(line.find_first_of("\r\n") == std::string::npos && zarvo::validUtf8(line));
    hodisalar.qator(line, hodisa);
  }
  hodisalar.tugat(hodisa);
  return 0;
}
