// The kept-audio retry of the dictation cycle: kept recordings of failed dictations are recognised
// one at a time, oldest first, by hand from the menus or automatically after a dictation with text.
// A file is deleted only once its text is in the history (or the engine found no speech in it).
#include "app/diktovka_davri.h"
#include "engine/bandlik.h"
#include "app/diktovka_tarixi.h"
#include "app/saqlanmagan_ovoz.h"
#include "audio/namuna.h"
#include "core/atomic_file.h"
#include "core/main_queue.h"
#include "core/prefs.h"
#include "core/vumra_log.h"
#include "engine/matn_tozalash.h"

namespace zarvo {

// The state of one run. The callbacks of each step share it, so it lives until the last of them is
// dropped. A set xato means the engine failed and the run ended there.
struct DiktovkaDavri::QaytaYurish {
  bool qolda = false;
  std::vector<std::filesystem::path> navbat;
  std::vector<std::string> natijalar;
  std::size_t tarixda = 0;  // of natijalar, those the history took
  std::optional<std::string> xato;
};

std::size_t DiktovkaDavri::saqlanganSoni() const { return SaqlanmaganOvoz::royxat(q_.saqlanmaganPapka).size(); }

void DiktovkaDavri::saqlanganOzgardi() {
  if (onSaqlanganOzgardi) onSaqlanganOzgardi();
}

void DiktovkaDavri::qaytaUrinBosildi() { saqlanganlarniOgir(true); }

void DiktovkaDavri::avtoQaytaUrin() {
  if (band().faol() || studiyaIshlayapti()) return;
  saqlanganlarniOgir(false);
}

void DiktovkaDavri::saqlanganlarniOgir(bool qolda) {
  // One run at a time. The flag is cleared only in yurishniTugat(), so a path that stops the chain
  // while this object lives must end there, or no later run could start.
  if (qaytaIshlanyapti_) return;
  auto yurish = std::make_shared<QaytaYurish>();
  yurish->qolda = qolda;
  // An automatic run skips the names already tried during this object's life; a run by hand takes
  // them all again.
  for (auto& f : SaqlanmaganOvoz::royxat(q_.saqlanmaganPapka))
    if (qolda || !avtoUrinilgan_.contains(f.filename().string())) yurish->navbat.push_back(std::move(f));
  if (yurish->navbat.empty()) {
    if (qolda) overlay_.vaqtincha("Saqlangan ovoz yoʻq", 2);
    return;
  }
  qaytaIshlanyapti_ = true;
  VumraLog::write("saqlangan ovoz: " + std::to_string(yurish->navbat.size()) + " ta qayta urinish (" +
                  (qolda ? "qoʻlda" : "avtomatik") + ")");
  if (qolda) overlay_.show("Saqlangan ovoz matnga oʻgirilmoqda…", false);
  faylniOgir(std::move(yurish), 0);
}

// Handles file i and then calls itself with i + 1 from a callback, so files never overlap. The
// worker reads the file, and the main thread passes the samples to the engine and the text to the
// history. With two files i goes 0, 1, 2, and 2 ends the run.
void DiktovkaDavri::faylniOgir(std::shared_ptr<QaytaYurish> yurish, std::size_t i) {
  // An automatic run gives way between files once a dictation is active. The files it did not
  // reach are not yet in avtoUrinilgan_, so a later automatic run picks them up.
  if (i >= yurish->navbat.size() || (!yurish->qolda && band().faol())) {
    yurishniTugat(yurish);
    return;
  }
  const std::filesystem::path fayl = yurish->navbat[i];
  // Marked before the attempt, in runs by hand too, so a file that keeps failing is not tried
  // again after every dictation.
  avtoUrinilgan_.insert(fayl.filename().string());
  // Each later callback tests this watch before it touches a member, since the object may be gone
  // by the time the answer arrives.
  const Liveness::Watch w = tirik_.watch();
  q_.fon([this, w, yurish, i, fayl] {
    std::optional<std::vector<float>> samples;
    if (auto data = readWholeFile(fayl)) samples = SaqlanmaganOvoz::namunalar(*data);
    auto s = std::make_shared<std::optional<std::vector<float>>>(std::move(samples));
    postToMain([this, w, yurish, i, fayl, s] {
      auto* d = w ? this : nullptr;
      if (!d) return;
      DiktovkaDavri& a = *d;
      // A file that cannot be read, or is not in the one WAV layout namunalar() accepts, stays on
      // disk and the run moves on.
      if (!*s) {
        VumraLog::write("XATO: saqlangan ovoz oʻqilmadi: " + fayl.filename().string());
        a.faylniOgir(yurish, i + 1);
        return;
      }
      const double davomiylik = double((*s)->size()) / namunaTezligi;
      a.q_.dvigatel->transcribe(
          kuchaytir(**s),
          [this, w, yurish, i, fayl, davomiylik](std::string text) {
            auto* d = w ? this : nullptr;
            if (!d) return;
            DiktovkaDavri& a = *d;
            const std::string matn = matnniTayyorla(text, Prefs::apostrof(*a.q_.sozlamalar));
            // The recording goes only when its text is safe in the history.
            auto keyingi = [this, w, yurish, i, fayl](bool saqlandi) {
              auto* d = w ? this : nullptr;
              if (!d) return;
              if (saqlandi) {
                std::error_code ec;
                std::filesystem::remove(fayl, ec);
              }
              d->faylniOgir(yurish, i + 1);
            };
            // No speech counts as done: the recording is deleted, and nothing is added to
            // natijalar or the history.
            if (matn.empty()) return keyingi(true);
            // Added before the history answers, so a run by hand still puts a text the history
            // refused on the clipboard.
            yurish->natijalar.push_back(matn);
            // The entry carries the time of the recording, taken from the file's name, and not the
            // time of this retry.
            const double sana = SaqlanmaganOvoz::sana(fayl.filename().string()).value_or(a.q_.soat->wall());
            a.tarixgaQosh(DiktovkaYozuvi(matn, davomiylik, sana),
                          [yurish, fayl, keyingi](const DiktovkaTarixi::Natija& yozildi) {
                            if (yozildi) ++yurish->tarixda;
                            else VumraLog::write("ovoz fayli saqlanib qoldi: " + fayl.filename().string());
                            keyingi(yozildi.ok());
                          });
          },
          [this, w, yurish](std::string xato) {
            auto* d = w ? this : nullptr;
            if (!d) return;
            // An engine error ends the whole run instead of moving to the next file; this
            // recording and those after it stay on disk.
            yurish->xato = std::move(xato);
            d->yurishniTugat(yurish);
          });
    });
  });
}

void DiktovkaDavri::yurishniTugat(const std::shared_ptr<QaytaYurish>& yurish) {
  // Cleared before the listeners are told, so a handler that asks for a new run at once is not
  // turned away.
  qaytaIshlanyapti_ = false;
  boshTushirishniRejala();
  const std::size_t n = yurish->natijalar.size();
  const std::size_t tarixda = yurish->tarixda;
  VumraLog::write("saqlangan ovoz: " + std::to_string(n) + " ta matnga oʻgirildi" +
                  (yurish->xato ? ", xato: " + *yurish->xato : std::string()));
  saqlanganOzgardi();
  if (yurish->qolda) {
    // One recognised text is enough for the success message; an error that came after it is then
    // only in the log.
    if (n) {
      std::string hammasi;
      for (std::size_t k = 0; k < n; ++k) hammasi += (k ? "\n\n" : "") + yurish->natijalar[k];
      q_.clipboardgaYoz(hammasi);
      // A text the history did not take is on the clipboard alone (its recording stays).
      overlay_.vaqtincha("✓ " + std::to_string(n) + " ta ovoz matnga oʻgirildi — clipboard'da (Ctrl+V)" +
                             (tarixda == n ? " va tarixda" : ""),
                         5);
    } else if (yurish->xato) {
      overlay_.vaqtincha("⚠️ " + *yurish->xato + " — ovoz saqlanib qoldi", 4);
    } else {
      overlay_.vaqtincha("Saqlangan ovozda nutq topilmadi", 3);
    }
  } else if (tarixda) {
    // An automatic run leaves the clipboard alone and counts only texts the history took; its
    // failures go to the log without a message.
    overlay_.vaqtincha("✓ Saqlangan " + std::to_string(tarixda) + " ta ovoz matnga oʻgirildi — Zarvo oynasida", 4);
  }
}

}  // namespace zarvo
