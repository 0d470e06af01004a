// LlmSozlamalari: the AI provider block of the settings page, inside the advanced block: provider,
// key, base address, model with its list, the offer of a replacement model and the connection test.
// Its values go to LLMSozlama and the key store when a field's editing ends, on every choice, and when
// the sheet hides (yashirildi()); every save posts llmSozlamaSaqlandi, as does a key read or stored. An address that would carry
// the key in plain http to another host is kept, and asked with, only once the user agreed to it.
//
// The model list and the connection test run in Qismlari::ishchilar with Qismlari::mijoz and come
// back through the main queue; the group's stop() (at quit) cancels both at once. The key store is
// reached there too, never on the main thread: while the provider's key is being read, the key field
// says so and takes no input, and a save goes out in the background, its failure told when it comes
// back. A model-list
// answer that is no longer wanted (asked again, another provider, the sheet hid) is dropped; the
// connection test runs to its end even when the sheet hides and its result stays for the next
// showing. Started from the keyboard, the test leaves the keyboard on its result line, kept in view
// when the result arrives. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ai/kalitlar.h"
#include "ai/llm_mijoz.h"
#include "ai/provayder.h"
#include "core/defaults.h"
#include "core/worker_group.h"
#include "ui/sozlamalar/sozlamalar_sahifasi.h"

class QComboBox;
class QLabel;
class QLayout;
class QLineEdit;

namespace zarvo {

class FonliTugma;
class HttpCancel;

class LlmSozlamalari final : public SozlamalarSahifasi {
 public:
  // What the block works with; src/main/ fills it with the real parts, tests with fakes and a client
  // of a loopback provider. Every seam is required (bosJoylar()).
  struct Qismlari {
    // Runs the provider's requests off the main thread; outlives the block and every request.
    WorkerGroup* ishchilar = nullptr;
    // The provider client; shared with the requests in flight, which may outlive the block.
    std::shared_ptr<const LLMMijoz> mijoz;
    // The keys in the desktop's key store (Kalitlar): read ("" when none is stored) and store (an
    // empty key deletes), each answering the keyring's kind when it fails. They may block for the
    // keyring's limit: called on ishchilar' threads only.
    std::function<Result<std::string, Kalitlar::Xato>(const std::string& provayder)> kalitOqi;
    std::function<Result<void, Kalitlar::Xato>(const std::string& provayder, const std::string& kalit)> kalitSaqla;
    // The provider, address, model and cached model lists (LLMSozlama).
    Defaults* sozlamalar = nullptr;

    // The names of the seams left empty.
    std::vector<std::string> bosJoylar() const;
  };

  // Throws std::invalid_argument naming the empty seams of q.
  explicit LlmSozlamalari(Qismlari q, QWidget* ota = nullptr);
  ~LlmSozlamalari() override;

  // Fills the block from the stores and asks for the provider's model list.
  void korsatiladi() override;
  // Saves the block and drops a model-list request in flight.
  void yashirildi() override;

 private:
  // The block's rows, each made in reading order and given to the constructor's stack.
  QLayout* provayderQatoriniQur(QLabel* sarlavha);
  QWidget* xosQatorniQur();
  QLayout* modelQatoriniQur();
  QWidget* eskirganQatorniQur();
  QLayout* tekshirishQatoriniQur();

  // Reads the provider's key into the field off the main thread; until it arrives the field says
  // it is being read. A key that cannot be read leaves the field empty and says why in the result
  // line. The key's arrival asks for the model list.
  void kalitniOqi(const std::string& provayder);
  void kalitKeldi(const Result<std::string, Kalitlar::Xato>& kalit);
  // No key is awaited any more (no provider, or the key came): a read still out is dropped.
  void kalitniKutma();
  // Stores the key off the main thread; a failure is told in the result line when it comes back.
  void kalitniSaqla(const std::string& provayder, const std::string& kalit);
  void llmniYukla();
  void llmniSaqla();
  void provayderOzgardi(int index);
  void taklifgaOt();
  void ulanishniTekshir();
  void xosQatorniYangila();
  void modellarniKorsat(const std::vector<std::string>& list);
  void modellarniOl(bool qolda);
  void modelniBekorQil();
  void tahrirTugadi();
  void modelTanlandi();
  std::optional<Provayder> tanlanganProvayder() const;
  bool manzilRuxsatEtilganmi(const std::string& base) const;
  void ochiqManzilniSora(const std::string& base);

  Qismlari q_;

  QComboBox* provayderPopup_ = nullptr;
  QLineEdit* kalitMaydon_ = nullptr;
  QLineEdit* baseURLMaydon_ = nullptr;
  QLabel* ochiqOgohlantirish_ = nullptr;
  QComboBox* modelQutisi_ = nullptr;
  QLabel* modelHolati_ = nullptr;
  QWidget* eskirganQator_ = nullptr;
  QLabel* eskirganYozuv_ = nullptr;
  FonliTugma* eskirganTugma_ = nullptr;
  // The model offered as replacement.
  std::string taklifQilingan_;
  std::shared_ptr<HttpCancel> modelSorovi_;
  std::uint64_t modelAvlod_ = 0;
  QWidget* xosQator_ = nullptr;
  FonliTugma* tekshirTugma_ = nullptr;
  QLabel* tekshirNatija_ = nullptr;
  // Plain-http addresses the user agreed to send the key to, this session.
  std::vector<std::string> ochiqRozilik_;
  bool ochiqSoralmoqda_ = false;
  // The key as the key store last gave or took it; none when no provider is chosen or while it is
  // being read.
  std::optional<std::string> saqlanganKalit_;
  bool kalitOqilmoqda_ = false;
  // Counts the key reads asked for: an answer for a provider left behind is dropped.
  std::uint64_t kalitAvlod_ = 0;
};

}  // namespace zarvo
