/*
 * Adapts the C bridge to the translator's C++ interface: a std::function travels through the
 * bridge as a plain callback with its address as context, and codes, null answers and the last
 * error come back as Result values. The reason is read right after the failed call, before another
 * call on the state can replace it.
 */
#include "translation/tarjima_bridge_koprigi.h"

#include <new>

namespace zarvo {
namespace {

using seq2seq::LoadError;

// stop is the address of the caller's std::function, which outlives the call because the bridge
// asks it only while the call runs.
int ask(void* stop) { return (*static_cast<const std::function<bool()>*>(stop))() ? 1 : 0; }

// The reverse of the bridge's own mapping; VUMRA_TARJIMA_BUZUQ and unknown codes take the default.
LoadError yuklashTuri(int kod) {
  switch (kod) {
    case VUMRA_TARJIMA_FAYL_YOQ: return LoadError::missing;
    case VUMRA_TARJIMA_TOXTATILDI: return LoadError::stopped;
    case VUMRA_TARJIMA_OQILMADI: return LoadError::file;
    case VUMRA_TARJIMA_XOTIRA: return LoadError::memory;
    case VUMRA_TARJIMA_BACKEND: return LoadError::backend;
    case VUMRA_TARJIMA_KUTILMAGAN: return LoadError::unexpected;
    default: return LoadError::format;
  }
}

}  // namespace

TarjimaBridgeKoprigi::TarjimaBridgeKoprigi() : h_(vumra_tarjima_yarat()) {
  if (!h_) throw std::bad_alloc();
}

Result<void, LoadError> TarjimaBridgeKoprigi::yukla(const std::string& papka, const std::function<bool()>& stop) {
  const int kod = vumra_tarjima_yukla_toxtatgichli(h_.get(), papka.c_str(), stop ? +ask : nullptr,
                                                const_cast<std::function<bool()>*>(&stop));
  if (kod == VUMRA_TARJIMA_YUKLANDI) return {};
  return Error<LoadError>{yuklashTuri(kod), vumra_tarjima_oxirgi_xato(h_.get())};
}

void TarjimaBridgeKoprigi::bosat() { vumra_tarjima_bosat(h_.get()); }

void TarjimaBridgeKoprigi::ishXotirasiniBoshat() { vumra_tarjima_ish_xotirasini_bosat(h_.get()); }

bool TarjimaBridgeKoprigi::yuklanganmi() { return vumra_tarjima_yuklanganmi(h_.get()) == 1; }

Result<std::string, SentenceError> TarjimaBridgeKoprigi::tarjima(const std::string& jumla, const std::string& manba,
                                                                 const std::string& maqsad,
                                                                 const std::function<bool()>& stop) {
  std::unique_ptr<char, void (*)(char*)> natija(
      vumra_tarjima_toxtatgichli(h_.get(), jumla.c_str(), manba.c_str(), maqsad.c_str(), stop ? +ask : nullptr,
                              const_cast<std::function<bool()>*>(&stop)),
      vumra_tarjima_str_bosat);
  if (natija) return std::string(natija.get());
  // Null does not tell a stop from a failure, so stop is asked again; it must keep answering true
  // once it has.
  if (stop && stop()) return Error<SentenceError>{SentenceError::stopped, "stopped"};
  return Error<SentenceError>{SentenceError::failed, vumra_tarjima_oxirgi_xato(h_.get())};
}

}  // namespace zarvo
