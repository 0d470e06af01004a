// Parses a 50 MiB recorded event stream of small text events through the client's line cutter,
// event gatherer and event readers, in the 16 KiB pieces curl hands over, and prints the rate in
// MB/s (10^6 bytes) for each style against the goal of 200 MB/s, min and median of 5 runs after a
// warm-up, with the load average: the parser must never be what a user waits for.
#include <chrono>
#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "ai/sse.h"
#include "olchov.h"

namespace {

constexpr std::size_t kHajm = 50u << 20;
constexpr std::size_t kBolak = 16 << 10;

std::string yozilganOqim(bool anthropic) {
  const char* sozlar[] = {"Salom", " oʻrtoq", ",", " bugun", " yigʻilishda", " «25»", " masala", " koʻrildi", ".\n"};
  std::string s;
  s.reserve(kHajm + 1024);
  for (std::size_t i = 0; s.size() < kHajm; ++i) {
    const std::string matn = nlohmann::json(sozlar[i % std::size(sozlar)]).dump();
    if (anthropic) {
      s += "event: content_block_delta\ndata: {\"type\":\"content_block_delta\",\"index\":0,\"delta\":{\"type\":"
           "\"text_delta\",\"text\":" + matn + "}}\n\n";
    } else {
      s += "data: {\"id\":\"chatcmpl-9x8y7z\",\"object\":\"chat.completion.chunk\",\"created\":1765000000,"
           "\"model\":\"gpt-5-mini\",\"choices\":[{\"index\":0,\"delta\":{\"content\":" + matn +
           "},\"finish_reason\":null}]}\n\n";
    }
  }
  s += anthropic ? "event: message_stop\ndata: {\"type\":\"message_stop\"}\n\n" : "data: [DONE]\n\n";
  return s;
}

// MB/s of one pass.
double olchov(const std::string& oqim, zarvo::SSEHodisa (*tahlil)(std::string_view), std::size_t& belgilar) {
  const auto bosh = std::chrono::steady_clock::now();
  zarvo::SSEQatorlar qatorlar;
  zarvo::SSEVeri hodisalar;
  belgilar = 0;
  auto hodisa = [&](std::string_view veri) {
    const zarvo::SSEHodisa h = tahlil(veri);
    belgilar += h.matn.size();
    return h.tur != zarvo::SSEHodisa::Tur::tugadi;
  };
  auto qator = [&](std::string_view line) { return hodisalar.qator(line, hodisa); };
  for (std::size_t i = 0; i < oqim.size(); i += kBolak)
    if (!qatorlar.ber(std::string_view(oqim).substr(i, kBolak), qator)) break;
  const double soniya = std::chrono::duration<double>(std::chrono::steady_clock::now() - bosh).count();
  return static_cast<double>(oqim.size()) / 1e6 / soniya;
}

}  // namespace

int main() {
  for (bool anthropic : {false, true}) {
    const std::string oqim = yozilganOqim(anthropic);
    std::size_t belgilar = 0;
    // The min of the rates is the slowest pass.
    const bench::Figure mbs = bench::repeated(5, [&] {
      return olchov(oqim, anthropic ? &zarvo::anthropicVeri : &zarvo::openaiVeri, belgilar);
    });
    std::printf("%-9s %.1f MiB stream, %zu text bytes: %.0f / %.0f MB/s (min / median of 5; %.2fx the "
                "200 MB/s goal at the min), %s\n",
                anthropic ? "anthropic" : "openai", static_cast<double>(oqim.size()) / (1 << 20), belgilar,
                mbs.min, mbs.median, mbs.min / 200, bench::loadAverage().c_str());
  }
}
