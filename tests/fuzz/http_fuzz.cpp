// An answer's head as a server sends it: the lines become headers with trimmed names and values,
// and the Content-Range and Content-Length readers take whatever the last such header holds.
#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "net/download.h"
#include "net/http_client.h"

namespace {

// Blanks and tabs are trimmed from both ends, line ends from the end.
bool kesilgan(std::string_view s) {
  if (s.empty()) return true;
  const char a = s.front(), z = s.back();
  return a != ' ' && a != '\t' && z != ' ' && z != '\t' && z != '\r' && z != '\n';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zarvo;
  std::string_view matn(reinterpret_cast<const char*>(data), size);
  HttpResponse javob;
  while (!matn.empty()) {
    const std::size_t oxir = matn.find('\n');
    const std::size_t n = oxir == std::string_view::npos ? matn.size() : oxir + 1;
    httpHeadLine(javob, matn.substr(0, n));
    matn.remove_prefix(n);
  }
  for (const HttpHeader& h : javob.headers) {
    FUZZ_CHECK(h.name.find(':') == std::string::npos && kesilgan(h.name) && kesilgan(h.value));
  }
  if (auto qiymat = javob.header("Content-Range")) contentRangeStart(*qiymat);
  if (auto qiymat = javob.header("Content-Length")) contentLength(*qiymat);
  return 0;
}
