/*
 * Gathers the microphone, typing and hot key answers into one RuxsatHolati and words what it
 * lacks. yangila() sends the microphone question to a worker; back on the main thread the other
 * two are read, the result is kept for holat() and the waiting callers are told. The jobs in
 * flight share Ichki, so it can outlive the object.
 */
#include "app/ruxsatlar.h"

#include <tuple>
#include <utility>

#include "core/bos_joylar.h"
#include "core/main_queue.h"

namespace zarvo {

std::string mikrofonSababi(const RuxsatHolati& h) {
  if (h.mikrofon) return {};
  return h.tovushServeri ? "Mikrofon topilmadi: ovoz serverida kirish qurilmasi yoʻq."
                       : "Ovoz serveriga ulanib boʻlmadi: PulseAudio yoki PipeWire ishlayotganini tekshiring.";
}

std::string yordam(const RuxsatHolati& h) {
  std::string matn = mikrofonSababi(h);
  // A server that does not answer has no devices to look at yet.
  if (!h.mikrofon && h.tovushServeri)
    matn += " Mikrofon ulanganini tekshiring: tizimning tovush sozlamalarida kirish qurilmasi koʻrinishi kerak.";
  if (!h.yozish) {
    // The blank line goes only between paragraphs, so the help never opens with one.
    if (!matn.empty()) matn += "\n\n";
    matn +=
        "Matnni kursor turgan joyga yozib boʻlmayapti: buning uchun XTEST kengaytmasi bor X11 seansi "
        "kerak. Wayland seansida boʻlsangiz, kirish ekranida X11 (Xorg) seansini tanlang.";
  }
  if (!h.hotkeyYordami.empty()) {
    if (!matn.empty()) matn += "\n\n";
    matn += h.hotkeyYordami;
  }
  return matn;
}

// Shared with the background question, which may outlive the object.
struct TizimRuxsatlari::Ichki {
  FonIsh fon;
  std::function<AudioDevices::MicState()> mikrofon;
  std::function<bool()> yozish;
  std::function<TizimRuxsatlari::HotKeySozlari()> hotkey;
  std::optional<RuxsatHolati> holat;
  bool soralmoqda = false;
  bool tirik = true;
  std::vector<std::function<void(const RuxsatHolati&)>> kutganlar;
};

TizimRuxsatlari::TizimRuxsatlari(FonIsh fon, std::function<AudioDevices::MicState()> mikrofon,
                                 std::function<bool()> yozish, std::function<HotKeySozlari()> hotkey)
    : ichki_(std::make_shared<Ichki>()) {
  // hotkey is not checked because it may be empty; its two texts then stay empty and hammasi()
  // ignores it.
  toliq("TizimRuxsatlari", joy("fon", fon), joy("mikrofon", mikrofon), joy("yozish", yozish));
  ichki_->fon = std::move(fon);
  ichki_->mikrofon = std::move(mikrofon);
  ichki_->yozish = std::move(yozish);
  ichki_->hotkey = std::move(hotkey);
}

// An answer still on its way then returns before it asks yozish or hotkey or calls a waiting
// caller.
TizimRuxsatlari::~TizimRuxsatlari() { ichki_->tirik = false; }

std::optional<RuxsatHolati> TizimRuxsatlari::holat() const { return ichki_->holat; }

void TizimRuxsatlari::yangila(std::function<void(const RuxsatHolati&)> tayyor) {
  // Queued before the test below, so a caller who comes while a question is out gets that
  // question's answer.
  if (tayyor) ichki_->kutganlar.push_back(std::move(tayyor));
  if (ichki_->soralmoqda) return;
  ichki_->soralmoqda = true;
  // The worker gets its own copy of the question; the rest of ichki is touched on the main thread only.
  ichki_->fon([ichki = ichki_, savol = ichki_->mikrofon] {
    const AudioDevices::MicState mikrofon = savol();
    postToMain([ichki, mikrofon] {
      ichki->soralmoqda = false;
      if (!ichki->tirik) return;
      using M = AudioDevices::MicState;
      // present gives mikrofon true; noServer gives mikrofon and tovushServeri both false; a
      // server without an input gives false and true.
      RuxsatHolati h{mikrofon == M::present, ichki->yozish(), mikrofon != M::noServer};
      if (ichki->hotkey) std::tie(h.hotkey, h.hotkeyYordami) = ichki->hotkey();
      ichki->holat = h;
      // The list is emptied before the calls, and soralmoqda is already false, so a caller may
      // call yangila() again: it joins a new list and starts a new question.
      auto kutganlar = std::exchange(ichki->kutganlar, {});
      for (auto& k : kutganlar) k(h);
    });
  });
}

}  // namespace zarvo
