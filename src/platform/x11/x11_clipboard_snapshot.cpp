#include "platform/x11/x11_clipboard_snapshot.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/x11/x11_display.h"
#include "platform/x11/x11_error_trap.h"

namespace zarvo {
namespace {

using Clock = std::chrono::steady_clock;

// Names the owner lists that are not formats of the content: the selection protocol's own targets,
// and X resources whose ids mean nothing once the owner is gone.
constexpr std::array<std::string_view, 13> kFormatEmas{
    "TARGETS", "MULTIPLE", "TIMESTAMP", "SAVE_TARGETS", "DELETE", "INCR",    "INSERT_SELECTION",
    "INSERT_PROPERTY", "PIXMAP", "BITMAP",       "DRAWABLE", "WINDOW", "COLORMAP"};

// Real owners offer a few dozen targets; a list longer than this is refused rather than read.
constexpr std::size_t kTurlarChegarasi = 1000;

enum class Holat { bor, rad, vaqtOtdi, judaKatta };

struct Xususiyat {
  Atom tur = None;
  std::string baytlar;
};

class Oquvchi {
 public:
  Oquvchi(Display* dpy, int fd, Clock::time_point muddat, std::size_t chegara)
      : dpy_(dpy), fd_(fd), muddat_(muddat), chegara_(chegara) {
    clipboard_ = XInternAtom(dpy_, "CLIPBOARD", False);
    incr_ = XInternAtom(dpy_, "INCR", False);
    xususiyat_ = XInternAtom(dpy_, "ZARVO_NUSXA", False);
    oyna_ = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(dpy_, oyna_, PropertyChangeMask);
  }
  ~Oquvchi() {
    X11ErrorTrap trap(dpy_);
    XDestroyWindow(dpy_, oyna_);
    trap.finish();
  }
  Oquvchi(const Oquvchi&) = delete;
  Oquvchi& operator=(const Oquvchi&) = delete;

  bool egasiBor() const { return XGetSelectionOwner(dpy_, clipboard_) != None; }
  std::size_t olingan() const { return olingan_; }

  // Asks the owner for one target and reads the answer whole (INCR included).
  Holat sora(Atom target, Xususiyat& natija) {
    XConvertSelection(dpy_, clipboard_, target, xususiyat_, oyna_, CurrentTime);
    XFlush(dpy_);
    std::optional<Atom> javob;
    if (!kut([&](const XEvent& e) {
          if (e.type != SelectionNotify || e.xselection.requestor != oyna_ || e.xselection.target != target) {
            return false;
          }
          javob = e.xselection.property;
          return true;
        })) {
      return Holat::vaqtOtdi;
    }
    if (*javob == None) return Holat::rad;
    Holat h = oqi(natija);
    if (h != Holat::bor || natija.tur != incr_) return h;
    // INCR: the value is a lower bound of the size; each piece follows the deletion of the last,
    // and an empty piece ends the transfer.
    if (natija.baytlar.size() >= 4) {
      std::uint32_t kamida = 0;
      std::memcpy(&kamida, natija.baytlar.data(), 4);
      if (kamida > chegara_ - olingan_) return Holat::judaKatta;
    }
    Xususiyat bolak;
    natija = {};
    for (;;) {
      if (!kut([&](const XEvent& e) {
            return e.type == PropertyNotify && e.xproperty.window == oyna_ && e.xproperty.atom == xususiyat_ &&
                   e.xproperty.state == PropertyNewValue;
          })) {
        return Holat::vaqtOtdi;
      }
      h = oqi(bolak);
      if (h != Holat::bor) return h;
      if (bolak.baytlar.empty()) return Holat::bor;
      natija.tur = bolak.tur;
      natija.baytlar += bolak.baytlar;
    }
  }

  // The names of the atoms in one exchange with the server; "" for an id the server never gave
  // out (its BadAtom error is caught, not fatal).
  std::vector<std::string> atomNomlari(std::vector<Atom> atomlar) const {
    std::vector<char*> nomlar(atomlar.size(), nullptr);
    X11ErrorTrap trap(dpy_);
    XGetAtomNames(dpy_, atomlar.data(), static_cast<int>(atomlar.size()), nomlar.data());
    trap.finish();
    std::vector<std::string> natija(atomlar.size());
    for (std::size_t i = 0; i < nomlar.size(); ++i) {
      if (!nomlar[i]) continue;
      natija[i] = nomlar[i];
      XFree(nomlar[i]);
    }
    return natija;
  }

 private:
  // Waits for the event that `mos` accepts, until the deadline.
  bool kut(const std::function<bool(const XEvent&)>& mos) {
    for (;;) {
      while (XPending(dpy_) > 0) {
        XEvent e;
        XNextEvent(dpy_, &e);
        if (mos(e)) return true;
      }
      auto qoldi = std::chrono::duration_cast<std::chrono::milliseconds>(muddat_ - Clock::now()).count();
      if (qoldi <= 0) return false;
      pollfd p{fd_, POLLIN, 0};
      ::poll(&p, 1, static_cast<int>(qoldi));
    }
  }

  // Takes the property off our window (deleting it, which asks an INCR owner for the next piece),
  // counting its bytes against the cap.
  Holat oqi(Xususiyat& natija) {
    Atom tur = None;
    int format = 0;
    unsigned long soni = 0, qolgan = 0;
    unsigned char* m = nullptr;
    if (XGetWindowProperty(dpy_, oyna_, xususiyat_, 0, 0, False, AnyPropertyType, &tur, &format, &soni, &qolgan,
                           &m) != Success) {
      return Holat::rad;
    }
    if (m) XFree(m);
    if (qolgan > chegara_ - olingan_) return Holat::judaKatta;
    m = nullptr;
    if (XGetWindowProperty(dpy_, oyna_, xususiyat_, 0, static_cast<long>((qolgan + 3) / 4), True, AnyPropertyType,
                           &tur, &format, &soni, &qolgan, &m) != Success) {
      return Holat::rad;
    }
    natija.tur = tur;
    natija.baytlar.clear();
    if (m) {
      if (format == 32) {
        // Xlib hands 32-bit items out as longs.
        for (unsigned long i = 0; i < soni; ++i) {
          const auto v = static_cast<std::uint32_t>(reinterpret_cast<const unsigned long*>(m)[i]);
          natija.baytlar.append(reinterpret_cast<const char*>(&v), 4);
        }
      } else {
        natija.baytlar.assign(reinterpret_cast<const char*>(m), soni * static_cast<unsigned long>(format / 8));
      }
      XFree(m);
    }
    olingan_ += natija.baytlar.size();
    return olingan_ > chegara_ ? Holat::judaKatta : Holat::bor;
  }

  Display* dpy_;
  int fd_;
  Clock::time_point muddat_;
  std::size_t chegara_;
  std::size_t olingan_ = 0;
  Atom clipboard_, incr_, xususiyat_;
  Window oyna_;
};

SelectionSnapshot olinmadi(std::string sabab) {
  SelectionSnapshot s;
  s.natija = SelectionSnapshot::Natija::olinmadi;
  s.sabab = std::move(sabab);
  return s;
}

std::string holatMatni(Holat h) {
  return h == Holat::vaqtOtdi ? "egasi vaqtida javob bermadi" : "nusxa juda katta";
}

}  // namespace

SelectionSnapshot x11ClipboardSnapshot(X11Display& x11, std::chrono::milliseconds byudjet, std::size_t baytChegarasi) {
  const auto muddat = Clock::now() + byudjet;
  Oquvchi oquvchi(x11.get(), x11.fd(), muddat, baytChegarasi);
  if (!oquvchi.egasiBor()) return {};

  Xususiyat royxat;
  Holat h = oquvchi.sora(XInternAtom(x11.get(), "TARGETS", False), royxat);
  if (h == Holat::rad) return olinmadi("egasi turlar roʻyxatini bermadi");
  if (h != Holat::bor) return olinmadi(holatMatni(h));

  std::vector<Atom> atomlar(royxat.baytlar.size() / 4);
  if (atomlar.size() > kTurlarChegarasi) return olinmadi("turlar juda koʻp (" + std::to_string(atomlar.size()) + ")");
  for (std::size_t i = 0; i < atomlar.size(); ++i) {
    std::uint32_t atom = 0;
    std::memcpy(&atom, royxat.baytlar.data() + 4 * i, 4);
    atomlar[i] = atom;
  }
  std::vector<std::string> nomlar = oquvchi.atomNomlari(atomlar);

  SelectionSnapshot s;
  s.natija = SelectionSnapshot::Natija::olindi;
  for (std::size_t i = 0; i < atomlar.size(); ++i) {
    if (Clock::now() >= muddat) return olinmadi(holatMatni(Holat::vaqtOtdi));
    std::string& nom = nomlar[i];
    bool format = !nom.empty();
    for (std::string_view emas : kFormatEmas) format = format && nom != emas;
    if (!format) continue;
    Xususiyat qiymat;
    h = oquvchi.sora(atomlar[i], qiymat);
    if (h == Holat::rad) continue;
    if (h != Holat::bor) return olinmadi(holatMatni(h) + " (" + nom + ")");
    s.formatlar.emplace_back(std::move(nom), std::move(qiymat.baytlar));
  }
  return s;
}

}  // namespace zarvo
