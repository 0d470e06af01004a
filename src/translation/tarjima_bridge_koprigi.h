// TarjimaBridgeKoprigi: the translation model behind TarjimaKoprigi, over a state of the bridge's C
// interface (tarjima_bridge.h) that it makes and owns: the model it loads lives as long as the
// object. The composition root makes the one the application uses. Thread-safety as the bridge:
// one lock per state.
#pragma once

#include <memory>

#include "translation/tarjima_bridge.h"
#include "translation/tarjima_koprigi.h"

namespace zarvo {

class TarjimaBridgeKoprigi final : public TarjimaKoprigi {
 public:
  // Throws std::bad_alloc when the state cannot be made.
  TarjimaBridgeKoprigi();

  Result<void, seq2seq::LoadError> yukla(const std::string& papka, const std::function<bool()>& stop) override;
  void bosat() override;
  void ishXotirasiniBoshat() override;
  bool yuklanganmi() override;
  Result<std::string, SentenceError> tarjima(const std::string& jumla, const std::string& manba,
                                             const std::string& maqsad, const std::function<bool()>& stop) override;

 private:
  struct Yoq {
    void operator()(vumra_tarjima_holat* h) const { vumra_tarjima_yoq(h); }
  };
  std::unique_ptr<vumra_tarjima_holat, Yoq> h_;
};

}  // namespace zarvo
