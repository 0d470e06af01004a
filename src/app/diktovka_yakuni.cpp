// Finishing a dictation: clean-up, insertion or the clipboard, the history entry, the scheduled
// kept-audio retry; keeping the audio of a failed recognition; the idle unload.
#include <cstdio>

#include "app/diktovka_davri.h"
#include "app/diktovka_tarixi.h"
#include "app/saqlanmagan_ovoz.h"
#include "audio/namuna.h"
#include "core/main_queue.h"
#include "core/prefs.h"
#include "core/vumra_log.h"
#include "engine/bandlik.h"
#include "engine/matn_tozalash.h"

namespace zarvo {

void DiktovkaDavri::transkripsiyaniYakunla(const std::string& text, const std::vector<float>& samples, int belgi) {
  const std::string matn = matnniTayyorla(text, Prefs::apostrof(*q_.sozlamalar));
  const double dur = double(samples.size()) / namunaTezligi;
  char audio[48];
  std::snprintf(audio, sizeof audio, " audio=%.1fs", dur);
  VumraLog::write("natija: " + LogSiyosati::matnYozuvi(matn, Prefs::diagnostika(*q_.sozlamalar, *q_.soat)) + audio);

  if (matn.empty()) {
    overlay_.vaqtincha(samples.size() >= kQisqaBoshNatija ? "⚠️ Ovoz aniqlanmadi — balandroq gapiring"
                                                         : "⚠️ Juda qisqa — kamida 1 soniya gapiring",
                      3.5);
    boshTushirishniRejala();
    return;
  }

  const Liveness::Watch w = tirik_.watch();
  // Whether the history took the text (until it is known, it did not), and whether the text was left
  // on the clipboard, whose notice no later one covers.
  struct Holat {
    bool tarixda = false, clipboardda = false;
  };
  auto h = std::make_shared<Holat>();
  // The insertion holds the dictation busy until it ended: an update must not restart the process
  // while the user's clipboard still waits to come back.
  DiktovkaBand* b = &band();
  auto tugadi = [this, w, b, matn, h](Inserter::Oqibat oqibat) {
    b->kiritishTugadi();
    auto* d = w ? this : nullptr;
    if (!d || oqibat == Inserter::Oqibat::kiritildi) return;
    // No window took the text: say so rather than pass for a success, and leave the text where the
    // person can still reach it.
    const bool olinmadi = oqibat == Inserter::Oqibat::olinmadi || oqibat == Inserter::Oqibat::yetmadi;
    if (olinmadi && h->tarixda) {
      d->overlay_.vaqtincha("⚠️ Matn hech qayerga kirmadi — tarixda bor", 4);
    } else if (oqibat == Inserter::Oqibat::yetmadi) {
      // A native window may not paste from the X clipboard: it holds the text, promised nowhere.
      d->q_.clipboardgaYoz(matn);
      d->overlay_.vaqtincha("⚠️ Matn hech qayerga kirmadi — clipboard'da", 4);
      h->clipboardda = true;
    } else {
      d->clipboardgaQoldir(matn);
      h->clipboardda = true;
    }
  };
  band().kiritishBoshlandi();
  if (q_.insert(matn, tugadi)) {
    overlay_.yashir(belgi);
  } else {
    band().kiritishTugadi();
    clipboardgaQoldir(matn);
    h->clipboardda = true;
  }

  tarixgaQosh(DiktovkaYozuvi(matn, dur, q_.soat->wall()), [this, h](const DiktovkaTarixi::Natija& yozildi) {
    h->tarixda = yozildi.ok();
    if (!yozildi && !h->clipboardda) overlay_.vaqtincha("⚠️ Matn tarixga yozilmadi — sababi Zarvo oynasida", 4);
  });
  boshTushirishniRejala();

  avtoQaytaTimer_ = q_.taymer(kAvtoQaytaKechikishi, false, [this, w] {
    if (auto* d = w ? this : nullptr) d->avtoQaytaUrin();
  });
}

void DiktovkaDavri::clipboardgaQoldir(const std::string& matn) {
  q_.clipboardgaYoz(matn);
  overlay_.vaqtincha("Matn clipboard'da — Ctrl+V bosing", 4);
}

void DiktovkaDavri::ovozniSaqla(std::vector<float> samples, const std::string& sabab) {
  const Liveness::Watch w = tirik_.watch();
  const std::filesystem::path papka = q_.saqlanmaganPapka;
  const double sana = q_.soat->wall();
  auto yozuv = std::make_shared<std::vector<float>>(std::move(samples));
  q_.fon([this, w, papka, sana, yozuv, sabab] {
    Result<std::filesystem::path, SaqlanmaganOvoz::SaqlashXatosi> fayl = SaqlanmaganOvoz::saqla(*yozuv, papka, sana);
    const std::size_t n = yozuv->size();
    postToMain([this, w, fayl, n, sabab] {
      auto* d = w ? this : nullptr;
      if (!d) return;
      DiktovkaDavri& a = *d;
      if (!fayl) {
        VumraLog::write("XATO: ovozni saqlab boʻlmadi: " + fayl.error().text);
        a.overlay_.vaqtincha("⚠️ " + sabab, 3.5);
        return;
      }
      VumraLog::write("ovoz saqlandi: " + fayl->filename().string() + " (" + std::to_string(n) + " namuna)");
      // Two lines in turn: together they would not fit the panel.
      a.overlay_.vaqtincha("⚠️ " + sabab + " — ovoz saqlandi", kQaytaYoliKechikishi);
      const int g = a.overlay_.avlod();
      a.qaytaYoliTimer_ = a.q_.taymer(kQaytaYoliKechikishi, false, [this, w, g] {
        auto* d = w ? this : nullptr;
        if (d && d->overlay_.avlod() == g)
          d->overlay_.vaqtincha(d->trayBor ? kQaytaYoliXabari : kQaytaYoliXabariTraysiz, 4);
      });
      a.saqlanganOzgardi();
    });
  });
}

void DiktovkaDavri::boshTushirishniRejala() {
  boshTaymer_.reset();
  const Liveness::Watch w = tirik_.watch();
  boshTaymer_ = q_.taymer(kBoshTurishMuddati, false, [this, w] {
    auto* d = w ? this : nullptr;
    if (!d) return;
    if (!d->studiyaIshlayapti()) d->q_.dvigatel->unload();
    else d->boshTushirishniRejala();
  });
}

}  // namespace zarvo
