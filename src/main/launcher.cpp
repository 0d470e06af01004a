/*
 * Asks the running copy to toggle dictation, or replaces this process with the application's
 * binary. Either way a failure goes to the log and to stderr and gives 1; success gives 0 for the
 * toggle and does not return at all for the start.
 */
#include "main/launcher.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/vumra_log.h"
#include "core/yollar.h"
#include "platform/single_instance.h"

namespace zarvo {
namespace {

constexpr const char* kToggleKelmadiUz = "Zarvo ishlamayapti: diktovkani boshlash yoki toʻxtatish uchun avval uni oching.";
constexpr const char* kToggleKelmadiEn = "Zarvo is not running: start it first to toggle dictation.";
constexpr const char* kToggleJavobsizUz = "Zarvo javob bermadi: ishlab turgan nusxa soʻrovni tasdiqlamadi.";
constexpr const char* kToggleJavobsizEn = "Zarvo did not answer: the running copy did not confirm the request.";

}  // namespace

void logFayliniBer() { VumraLog::faylniBer(Yollar::log()); }

int toggleniYubor() {
  const auto r = YagonaNusxa::toggleYubor(Yollar::ishVaqti(), Yollar::ishVaqtiZaxira());
  if (r) return 0;
  VumraLog::write("toggle: " + r.error().text);
  // An error kind other than kelmadi gets the did-not-answer texts; the log keeps the error's own
  // words.
  const bool kelmadi = r.error().kind == YagonaNusxa::ToggleXatosi::kelmadi;
  std::fprintf(stderr, "%s\n%s\n", kelmadi ? kToggleKelmadiUz : kToggleJavobsizUz,
               kelmadi ? kToggleKelmadiEn : kToggleJavobsizEn);
  return 1;
}

int ilovagaOt(char** argv) {
  const std::string ilova = Yollar::ilovaDasturi().string();
  if (!ilova.empty()) ::execv(ilova.c_str(), argv);
  // Reached only when execv failed or was skipped, since a successful one never returns. With an
  // empty path no call was made, so errno would tell nothing and a fixed text is used.
  const std::string sabab = ilova.empty() ? "/proc/self/exe oʻqilmadi" : ilova + ": " + std::strerror(errno);
  VumraLog::write("ilova ishga tushmadi: " + sabab);
  std::fprintf(stderr,
               "Zarvo ishga tushmadi: ilova fayli ishga tushmaydi (%s).\n"
               "Zarvo could not start: the application's binary cannot be executed (%s).\n",
               sabab.c_str(), sabab.c_str());
  return 1;
}

}  // namespace zarvo
