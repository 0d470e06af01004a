// The AI client against a loopback server that sends 400 MB: the model list as one body without
// an end, and a chat as one line without a line break and as endless valid pieces. Prints each
// call's outcome, time and peak resident memory (each in a child process of its own) beside the
// load average. Goal: the peak stays near the client's limits (a few MB), never near the 400 MB.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "ai/llm_mijoz.h"
#include "olchov.h"
#include "support/http_test_server.h"

namespace {

using zarvo::test::HttpTestResponse;

constexpr std::size_t kHajm = 400u << 20;

HttpTestResponse cheksiz(std::string bolak) {
  HttpTestResponse r = HttpTestResponse::events("");
  r.pieces = {{std::move(bolak)}};
  r.repeatUpTo = kHajm;
  return r;
}

// A call gives its error's message, or "" when it succeeded.
using Chaqiruv = std::function<std::string(const zarvo::LLMMijoz&, const zarvo::Provayder&)>;

std::string natija(const Chaqiruv& chaqiruv, const zarvo::Provayder& p) {
  const std::string xato = chaqiruv(zarvo::LLMMijoz([] { return true; }), p);
  return xato.empty() ? "success" : xato;
}

// Runs one call against a server giving `javob`, in a child; prints what it gave and its peak.
void olch(const char* nom, HttpTestResponse javob,
          Chaqiruv chaqiruv) {
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    zarvo::test::HttpTestServer server([&](const zarvo::test::HttpTestRequest&) { return javob; });
    zarvo::Provayder p = *zarvo::provayderTop("openai");
    p.baseURL = server.url("/v1");
    std::string s;
    const double t = bench::seconds([&] { s = natija(chaqiruv, p); });
    std::printf("%-34s %6.2f s, %6.1f MB sent: %s\n", nom, t, server.repeatedBytesSent() / 1048576.0, s.c_str());
    std::fflush(stdout);
    _exit(0);
  }
  int status = 0;
  rusage ru{};
  wait4(pid, &status, 0, &ru);
  std::printf("%-34s peak RSS %.0f MB\n", "", ru.ru_maxrss / 1024.0);
}

}  // namespace

int main() {
  std::printf("%s; each server offers %zu MB\n", bench::loadAverage().c_str(), kHajm >> 20);
  auto royxat = [](const zarvo::LLMMijoz& m, const zarvo::Provayder& p) {
    const auto r = m.modellar(p, p.baseURL, "k");
    return r ? std::string() : r.error().text;
  };
  auto chat = [](const zarvo::LLMMijoz& m, const zarvo::Provayder& p) {
    std::string javob;
    const auto r = m.oqim(p, p.baseURL, "m", "k", "S", "U", [&](const std::string& b) { javob += b; });
    return r ? std::string() : r.error().text;
  };
  olch("model list, body without end", cheksiz(std::string(64 << 10, ' ')), royxat);
  olch("chat, one line without a break", cheksiz(std::string(64 << 10, 'x')), chat);
  std::string bolak;
  while (bolak.size() < (64 << 10))
    bolak += "data: {\"choices\":[{\"delta\":{\"content\":\"" + std::string(200, 'a') + "\"}}]}\n\n";
  olch("chat, endless valid pieces", cheksiz(bolak), chat);
  std::printf("%s\n", bench::loadAverage().c_str());
  return 0;
}
