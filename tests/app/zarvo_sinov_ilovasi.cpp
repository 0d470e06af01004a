// The application as the zarvo executable runs it, for the end-to-end tests and the bench, with one
// of two speech bridges under the same engine:
//  - ZARVO_SINOV_MODEL set: the real bridge over the speech library, loading the model file it
//    names (the test model, which the model store would not accept as the published one);
//  - otherwise a stand-in that answers every recording, and every studio file, with "Salom, dunyo"
//    (or the text of ZARVO_SINOV_MATNI, when set).
// Updates come from the build's configuration, or, with ZARVO_SINOV_SIYOSAT (an origin on
// 127.0.0.1) and ZARVO_SINOV_KALIT (the Base64 policy key) set, from the test's own server: its
// policy, and its feed at /appcast.xml. For the tests of the start-up's wiring check,
// ZARVO_SINOV_BOS_JOY set leaves the model test out of the parts, and ZARVO_SINOV_BOS_QISM names a
// parts struct Ilova hands over empty (KirishQismlari::bosQism). The machine counts as online, whatever its
// routes, unless ZARVO_SINOV_TARMOQSIZ is set.
#include <cstdlib>

#include "main/kirish.h"
#include "main/launcher.h"

namespace {

class SalomKoprigi final : public zarvo::NutqKoprigi {
 public:
  int yukla(const std::string&) override { return 0; }
  void tushir() override {}
  zarvo::Result<std::string, zarvo::TanishXatosi> matn(const float*, int32_t, int) override { return matni_; }
  int segmentlar(const float*, int32_t, int, vumra_progress_fn, void*, vumra_cancel_fn, void*) override { return 0; }
  int segmentSoni() override { return 1; }
  const char* segmentMatni(int) override { return matni_.c_str(); }
  int64_t segmentT0(int) override { return 0; }
  int64_t segmentT1(int) override { return 100; }
  std::string oxirgiXato() override { return {}; }
  std::string backendNomi() override { return "salom"; }
  void sozla(vumra_log_fn, const std::string&) override {}

 private:
  const std::string matni_ = std::getenv("ZARVO_SINOV_MATNI") ? std::getenv("ZARVO_SINOV_MATNI") : "Salom, dunyo";
};

zarvo::YangilanishManbai yangilanishManbai() {
  const char* siyosat = std::getenv("ZARVO_SINOV_SIYOSAT");
  const char* kalit = std::getenv("ZARVO_SINOV_KALIT");
  if (!siyosat || !kalit) return zarvo::YangilanishManbai::qurilishdan();
  return {std::string(siyosat) + "/appcast.xml", kalit, {siyosat, siyosat}};
}

}  // namespace

int main(int argc, char** argv) {
  zarvo::logFayliniBer();
  const char* model = std::getenv("ZARVO_SINOV_MODEL");
  zarvo::KirishQismlari k;
  if (model) {
    k.koprik = std::make_shared<zarvo::VumraKoprigi>();
    k.nomzodlar = [m = std::string(model)] { return std::vector{m}; };
  } else {
    k.koprik = std::make_shared<SalomKoprigi>();
    k.nomzodlar = [] { return std::vector<std::string>{"salom"}; };
  }
  if (!std::getenv("ZARVO_SINOV_BOS_JOY")) k.modelTayyormi = [] { return true; };
  if (const char* q = std::getenv("ZARVO_SINOV_BOS_QISM")) k.bosQism = q;
  k.yangilanish = yangilanishManbai();
  k.tarmoqBormi = [tarmoqsiz = std::getenv("ZARVO_SINOV_TARMOQSIZ") != nullptr] { return !tarmoqsiz; };
  return zarvo::kirish(argc, argv, std::move(k));
}
