// TarjimaIjrochi: what the translation section needs of the translator: start a translation that
// reports progress and ends exactly once, and ask the running one to stop. TarjimonIjrochi puts the
// process's Tarjimon behind it; tests use a fake.
//
// tarjimaQil() calls jarayon(k, n) after each translated sentence (k of n) and then tugadi once
// with the translation or the error, all on the main queue. bekorQil() makes the running
// translation end with TarjimaXatosi::bekorQilindi unless its last sentence is already under way,
// in which case it still ends in success. bolimYashirildi() says the section is out of sight, so no
// translation is likely soon. Main thread only.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "translation/tarjimon.h"
#include "translation/til.h"

namespace zarvo {

class TarjimaIjrochi {
 public:
  virtual ~TarjimaIjrochi() = default;
  virtual void tarjimaQil(const std::string& matn, const Til& manba, const Til& maqsad,
                          std::function<void(std::size_t k, std::size_t n)> jarayon,
                          std::function<void(TarjimaNatija)> tugadi) = 0;
  virtual void bekorQil() = 0;
  virtual void bolimYashirildi() = 0;
};

class TarjimonIjrochi final : public TarjimaIjrochi {
 public:
  explicit TarjimonIjrochi(Tarjimon& tarjimon) : tarjimon_(tarjimon) {}

  void tarjimaQil(const std::string& matn, const Til& manba, const Til& maqsad,
                  std::function<void(std::size_t k, std::size_t n)> jarayon,
                  std::function<void(TarjimaNatija)> tugadi) override {
    tarjimon_.tarjimaQil(matn, manba, maqsad, std::move(jarayon), std::move(tugadi));
  }
  void bekorQil() override { tarjimon_.bekorQil(); }
  void bolimYashirildi() override { tarjimon_.ishXotirasiniBoshat(); }

 private:
  Tarjimon& tarjimon_;
};

}  // namespace zarvo
