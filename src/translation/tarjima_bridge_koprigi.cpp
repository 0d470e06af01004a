#include "translation/tarjima_bridge_koprigi.h"

#include "translation/tarjima_bridge.h"

namespace zarvo {
namespace {

int ask(void* stop) { return (*static_cast<const std::function<bool()>*>(stop))() ? 1 : 0; }

class BridgeKoprigi final : public TarjimaKoprigi {
 public:
  bool yukla(const std::string& papka, const std::function<bool()>& stop) override {
    return vumra_tarjima_yukla_with_stop(papka.c_str(), stop ? +ask : nullptr,
                                         const_cast<std::function<bool()>*>(&stop)) == 0;
  }
  void bosat() override { vumra_tarjima_bosat(); }
  void releaseWorkingMemory() override { vumra_tarjima_release_working_memory(); }
  bool yuklanganmi() override { return vumra_tarjima_yuklanganmi() == 1; }
  std::optional<std::string> tarjima(const std::string& jumla, const std::string& manba,
                                     const std::string& maqsad, const std::function<bool()>& stop) override {
    std::unique_ptr<char, void (*)(char*)> natija(
        vumra_tarjima_with_stop(jumla.c_str(), manba.c_str(), maqsad.c_str(), stop ? +ask : nullptr,
                                const_cast<std::function<bool()>*>(&stop)),
        vumra_tarjima_str_bosat);
    if (!natija) return std::nullopt;
    return std::string(natija.get());
  }
};

}  // namespace

std::shared_ptr<TarjimaKoprigi> bridgeKoprigi() { return std::make_shared<BridgeKoprigi>(); }

}  // namespace zarvo
