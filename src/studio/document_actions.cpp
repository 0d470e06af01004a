/*
 * Hands the runner three callbacks and sorts what comes back between the page, the store and the
 * end of the run. boshla() sets the busy flag before it calls the runner and tugat() clears it, so
 * a callback may end the run even inside that call. Each callback carries a liveness watch and,
 * where the page matters, the value of sahifa_ at the start.
 */
#include "studio/document_actions.h"

#include <utility>

#include "core/bos_joylar.h"
#include "core/main_queue.h"

namespace zarvo {

std::vector<std::string> DocumentActions::Qismlari::bosJoylar() const {
  return bosJoylariniTop(*this, joy("bajar", bajar), joy("ombor", ombor), joy("bolak", bolak), joy("tugadi", tugadi),
                         joy("xato", xato), joy("saqlanmadi", saqlanmadi));
}

DocumentActions::DocumentActions(Qismlari q) : q_(toliq("DocumentActions", std::move(q))) {}

bool DocumentActions::boshla(const Amal& amal, const std::string& hujjatId, const std::string& matn) {
  if (band_) return false;
  band_ = true;
  const int sahifa = ++sahifa_;
  amalNomi_ = amal.nom;
  auto tirik = tirik_.watch();
  auto sahifada = [this, tirik, sahifa] { return tirik && sahifa == sahifa_; };
  HujjatOmbori::XatoQoli yozilmadi = [this, tirik, hujjatId, nom = amal.nom](const Error<OmborXatosi>& sabab) {
    postToMain([this, tirik, hujjatId, nom, sabab] {
      if (tirik) q_.saqlanmadi(hujjatId, nom, sabab);
    });
  };
  auto vazifa = q_.bajar(
      amal, matn,
      [this, sahifada](std::string parcha) {
        if (sahifada()) q_.bolak(std::move(parcha));
      },
      [this, tirik, ombor = q_.ombor, hujjatId, amalId = amal.id, yozilmadi](std::string javob) {
        // The store pointer is copied into the callback, so an answer can be stored without
        // touching this object, which may be gone.
        if (!javob.empty()) ombor->natijaniFondaSaqla(hujjatId, amalId, std::move(javob), yozilmadi);
        if (tirik) tugat();
      },
      [this, tirik, sahifada](const Error<AmalXatosi>& x) {
        if (!tirik) return;
        // Taken before tugat(), because tugadi may start another run or change the page, and
        // either moves sahifa_.
        const bool korinadi = sahifada();
        tugat();
        if (korinadi) q_.xato(x);
      });
  // A runner that refused at once has already ended the run.
  if (band_) vazifa_ = std::move(vazifa);
  return true;
}

void DocumentActions::bekorQil() {
  if (vazifa_) vazifa_->bekorQil();
}

void DocumentActions::sahifaAlmashdi() { ++sahifa_; }

void DocumentActions::tugat() {
  band_ = false;
  vazifa_.reset();
  q_.tugadi();
}

}  // namespace zarvo
