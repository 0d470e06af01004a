/*
 * Edits in this settings block are turned into stored settings for the AI provider, its key,
 * address and model, and a saved change of key, address or provider leads on to a request for the
 * provider's model list. Showing the block loads the fields from the store, and hiding it saves
 * them and cancels a running list request. Keyring and network calls run on the workers and their
 * answers return through the main queue, where the fields are touched. Since an answer may come
 * late, key reads and list requests carry a generation number that is compared on arrival.
 * saqlanganKalit_ holds what the page takes to be the stored key, and a key is written when the
 * field differs from it.
 */
#include "ui/sozlamalar/sozlamalar_llm.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "ai/llm_sozlama.h"
#include "ai/ochiq_manzil.h"
#include "ui/vidjetlar/zarvo_uslub.h"
#include "core/bos_joylar.h"
#include "core/main_queue.h"
#include "core/notifications.h"
#include "core/vumra_log.h"
#include "net/http_client.h"
#include "ui/sozlamalar/sozlamalar_qurilish.h"
#include "ui/vidjetlar/focus_handover.h"
#include "ui/vidjetlar/xabar_oynasi.h"

namespace zarvo {
namespace {

// Leading and trailing spaces and tabs go; line breaks and everything else stay.
std::string kes(const QString& s) {
  const std::string t = s.toStdString();
  // Text of nothing but spaces and tabs has no first position to cut from, so it ends here as an
  // empty string. Otherwise "  sk-1 " gives bosh 2 and a last position of 5, so 5 - 2 + 1 = 4
  // characters are kept: "sk-1".
  const auto bosh = t.find_first_not_of(" \t");
  if (bosh == std::string::npos) return {};
  return t.substr(bosh, t.find_last_not_of(" \t") - bosh + 1);
}

// The cast matters where char is signed: the bytes of a non-ASCII letter would be negative there,
// and so less than 0x20. A tab inside the text (0x09) counts, since kes() trims the ends and
// leaves the middle.
bool boshqaruvBelgisiBor(const std::string& s) {
  return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

std::vector<std::string> LlmSozlamalari::Qismlari::bosJoylar() const {
  return bosJoylariniTop(*this, joy("ishchilar", ishchilar), joy("mijoz", mijoz), joy("kalitOqi", kalitOqi),
                         joy("kalitSaqla", kalitSaqla), joy("sozlamalar", sozlamalar));
}

LlmSozlamalari::LlmSozlamalari(Qismlari qismlar, QWidget* ota) : SozlamalarSahifasi(ota), q_(toliq("LlmSozlamalari", std::move(qismlar))) {
  setObjectName("llmBlok");
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(10);

  auto* sarlavha = U::yozuv("Sunʼiy intellekt (ixtiyoriy)", 16, QFont::Normal, U::matn, this);
  l->addWidget(sarlavha);
  auto* izoh = U::yozuv(
      "Kalit qoʻshsangiz, matnni tozalash va xulosa qilish qoʻshiladi. Ilova busiz ham toʻliq ishlaydi.", 14,
      QFont::Normal, U::matn2, this);
  izoh->setWordWrap(true);
  l->addWidget(izoh);
  // The rows join the block in reading order, which Tab follows.
  l->addLayout(provayderQatoriniQur(sarlavha));
  l->addWidget(xosQatorniQur());
  l->addLayout(modelQatoriniQur());
  l->addWidget(eskirganQatorniQur());
  modelHolati_ = U::yozuv({}, 13, QFont::Normal, U::matn2, this);
  modelHolati_->setObjectName("modelHolati");
  l->addWidget(modelHolati_);
  l->addLayout(tekshirishQatoriniQur());
}

QLayout* LlmSozlamalari::provayderQatoriniQur(QLabel* sarlavha) {
  auto* provayderQator = new QHBoxLayout;
  provayderQator->setSpacing(10);
  provayderPopup_ = new QComboBox(this);
  provayderPopup_->setObjectName("provayderPopup");
  // The block's heading is the provider list's label.
  nameAfter(provayderPopup_, sarlavha);
  provayderPopup_->setFixedWidth(180);
  provayderPopup_->setFont(U::f(13));
  // This entry takes index 0, so list item i stands for provayderlar()[i - 1];
  // tanlanganProvayder(), llmniYukla() and provayderOzgardi() all rely on that shift.
  provayderPopup_->addItem("— tanlanmagan —");
  for (const auto& p : provayderlar()) provayderPopup_->addItem(q(p.nom));
  // activated comes from a choice by the user and not from setCurrentIndex(), so llmniYukla() can
  // select the stored provider without provayderOzgardi() overwriting the stored address and
  // model.
  connect(provayderPopup_, &QComboBox::activated, this, [this](int i) { provayderOzgardi(i); });
  provayderQator->addWidget(provayderPopup_);
  kalitMaydon_ = new QLineEdit(this);
  kalitMaydon_->setObjectName("kalitMaydon");
  kalitMaydon_->setEchoMode(QLineEdit::Password);
  kalitMaydon_->setPlaceholderText("API kalit");
  kalitMaydon_->setAccessibleName(kalitMaydon_->placeholderText());
  kalitMaydon_->setFont(U::f(13));
  connect(kalitMaydon_, &QLineEdit::editingFinished, this, [this] { tahrirTugadi(); });
  provayderQator->addWidget(kalitMaydon_, 1);
  return provayderQator;
}

// The row is seen only for the provider "custom", but its address field is filled for the others
// too: llmniSaqla() and modellarniOl() read the address from it even while it is hidden.
QWidget* LlmSozlamalari::xosQatorniQur() {
  xosQator_ = new QWidget(this);
  xosQator_->setObjectName("xosQator");
  auto* xos = new QHBoxLayout(xosQator_);
  xos->setContentsMargins(0, 0, 0, 0);
  xos->setSpacing(10);
  baseURLMaydon_ = new QLineEdit(xosQator_);
  baseURLMaydon_->setObjectName("baseURLMaydon");
  baseURLMaydon_->setPlaceholderText("Base URL");
  baseURLMaydon_->setAccessibleName(baseURLMaydon_->placeholderText());
  baseURLMaydon_->setFont(U::f(13));
  connect(baseURLMaydon_, &QLineEdit::editingFinished, this, [this] { tahrirTugadi(); });
  // textChanged also follows setText(), so the warning is right after a load or a change of
  // provider as well as while typing. It judges the trimmed text, the same form that is saved. The
  // handler uses ochiqOgohlantirish_, which is made below, so the field's text must not change
  // before that.
  connect(baseURLMaydon_, &QLineEdit::textChanged, this,
          [this](const QString& t) { ochiqOgohlantirish_->setVisible(ochiqYuboriladimi(kes(t))); });
  xos->addWidget(baseURLMaydon_, 1);
  ochiqOgohlantirish_ = U::yozuv("⚠️ http: kalit shifrlanmasdan yuboriladi", 13, QFont::Normal, U::qizil, xosQator_);
  ochiqOgohlantirish_->setObjectName("ochiqOgohlantirish");
  ochiqOgohlantirish_->hide();
  xos->addWidget(ochiqOgohlantirish_);
  xosQator_->hide();
  return xosQator_;
}

QLayout* LlmSozlamalari::modelQatoriniQur() {
  auto* modelQator = new QHBoxLayout;
  modelQator->setSpacing(10);
  auto* modelYozuv = U::yozuv("Model", 16, QFont::Normal, U::matn, this);
  modelQator->addWidget(modelYozuv);
  modelQutisi_ = new QComboBox(this);
  modelQutisi_->setObjectName("modelCombo");
  modelQutisi_->setEditable(true);
  // Return in the field would otherwise add the typed name to the list, which is meant to hold the
  // names the provider gave.
  modelQutisi_->setInsertPolicy(QComboBox::NoInsert);
  modelQutisi_->setMaxVisibleItems(12);
  modelQutisi_->setFont(U::f(13));
  modelQutisi_->lineEdit()->setPlaceholderText("model nomi");
  modelQutisi_->lineEdit()->setAccessibleName("Model");
  nameAfter(modelQutisi_, modelYozuv);
  // Saving is enough here: a request for the list depends on provider, address and key, not on the
  // model name.
  connect(modelQutisi_->lineEdit(), &QLineEdit::editingFinished, this, [this] { llmniSaqla(); });
  connect(modelQutisi_, &QComboBox::activated, this, [this](int) {
    // The text follows the choice only after this signal.
    QTimer::singleShot(0, this, [this] { modelTanlandi(); });
  });
  modelQator->addWidget(modelQutisi_, 1);
  // true marks a request made by hand: a missing key is then reported and an unencrypted address
  // asked about, where the automatic requests stop silently.
  modelQator->addWidget(U::ikkilamchiTugma("Yangilash", [this] { modellarniOl(true); }, 38, 14, U::matn, this));
  return modelQator;
}

QWidget* LlmSozlamalari::eskirganQatorniQur() {
  eskirganQator_ = new QWidget(this);
  eskirganQator_->setObjectName("eskirganQator");
  auto* eskirgan = new QHBoxLayout(eskirganQator_);
  eskirgan->setContentsMargins(0, 0, 0, 0);
  eskirgan->setSpacing(8);
  auto* belgi = U::yozuv("⚠️", 14, QFont::Normal, U::matn, eskirganQator_);
  belgi->setAccessibleName("Diqqat");  // a screen reader hears a word, not the sign's name
  eskirgan->addWidget(belgi);
  eskirganYozuv_ = U::yozuv({}, 13, QFont::Normal, U::bannerMatn, eskirganQator_);
  eskirganYozuv_->setObjectName("eskirganYozuv");
  eskirganYozuv_->setWordWrap(true);
  eskirganYozuv_->setMaximumWidth(320);
  eskirgan->addWidget(eskirganYozuv_);
  eskirganTugma_ = U::ikkilamchiTugma("Oʻtish", [this] { taklifgaOt(); }, 32, 13, U::matn, eskirganQator_);
  eskirganTugma_->setObjectName("eskirganTugma");
  eskirgan->addWidget(eskirganTugma_);
  eskirgan->addStretch(1);
  eskirganQator_->hide();
  return eskirganQator_;
}

QLayout* LlmSozlamalari::tekshirishQatoriniQur() {
  auto* tekshirQator = new QHBoxLayout;
  tekshirQator->setSpacing(12);
  tekshirTugma_ = U::ikkilamchiTugma("Ulanishni tekshirish", [this] { ulanishniTekshir(); }, 38, 14, U::matn, this);
  tekshirTugma_->setObjectName("tekshirTugma");
  tekshirQator->addWidget(tekshirTugma_);
  tekshirNatija_ = U::yozuv({}, 14, QFont::Normal, U::matn2, this);
  tekshirNatija_->setObjectName("tekshirNatija");
  tekshirNatija_->setWordWrap(true);
  tekshirQator->addWidget(tekshirNatija_, 1);
  return tekshirQator;
}

// Only the list request is cancelled. Key reads, key writes and a connection check may still be
// running; their answers look at a QPointer to the block before touching it.
LlmSozlamalari::~LlmSozlamalari() { modelniBekorQil(); }

void LlmSozlamalari::korsatiladi() { llmniYukla(); }

// An edit that has not yet raised editingFinished would be lost without this save.
void LlmSozlamalari::yashirildi() {
  llmniSaqla();
  modelniBekorQil();
}

// Goes by the list on the page, not by the store. No selection (-1) and the first entry (0) both
// give none; with three providers index 3 gives the last one.
std::optional<Provayder> LlmSozlamalari::tanlanganProvayder() const {
  const int i = provayderPopup_->currentIndex();
  if (i < 1 || std::size_t(i) > provayderlar().size()) return std::nullopt;
  return provayderlar()[std::size_t(i) - 1];
}

void LlmSozlamalari::llmniYukla() {
  const auto p = LLMSozlama::tanlangan(*q_.sozlamalar);
  const auto& jadval = provayderlar();
  // A stored provider that the table does not have is treated like none: the list goes back to its
  // first entry and no key is read.
  const auto it = p ? std::find_if(jadval.begin(), jadval.end(), [&](const Provayder& x) { return x.id == p->id; })
                    : jadval.end();
  if (it != jadval.end()) {
    provayderPopup_->setCurrentIndex(int(it - jadval.begin()) + 1);
    kalitniOqi(it->id);
  } else {
    provayderPopup_->setCurrentIndex(0);
    kalitniKutma();
  }
  // setText() raises no editingFinished, so filling the fields does not save them back.
  baseURLMaydon_->setText(q(LLMSozlama::baseURL(*q_.sozlamalar)));
  modelQutisi_->setEditText(q(LLMSozlama::model(*q_.sozlamalar)));
  xosQatorniYangila();
  // This must follow the model's text: modellarniKorsat() keeps the text it finds and compares it
  // with the list. The cached names serve until the provider answers.
  modellarniKorsat(LLMSozlama::keshdagiModellar(*q_.sozlamalar, LLMSozlama::tanlanganID(*q_.sozlamalar)));
  // While a key is being read its field is empty, so this call goes no further than cancelling an
  // earlier request; kalitKeldi() asks again once the key is in the field.
  modellarniOl(false);
}

void LlmSozlamalari::kalitniOqi(const std::string& provayder) {
  // If the user picks another provider while read 1 is running, the counter goes to 2 and the
  // answer to 1 is dropped, so one provider's key cannot appear under another.
  const std::uint64_t avlod = ++kalitAvlod_;
  // No value means the stored key is not known yet, which differs from an empty string, a key
  // known to be empty.
  saqlanganKalit_.reset();
  kalitOqilmoqda_ = true;
  kalitMaydon_->clear();
  kalitMaydon_->setReadOnly(true);
  kalitMaydon_->setPlaceholderText("API kalit oʻqilmoqda…");
  QPointer<LlmSozlamalari> zaif(this);
  // The worker gets copies of the reading function and the provider's id and does not touch the
  // block; zaif is looked into only after the return to the main thread.
  q_.ishchilar->run([zaif, avlod, oqi = q_.kalitOqi, provayder] {
    postToMain([zaif, avlod, kalit = oqi(provayder)] {
      if (zaif && zaif->kalitAvlod_ == avlod) zaif->kalitKeldi(kalit);
    });
  }, nullptr);
}

// Opens the key field for typing and makes a read still on its way out of date. The field's text
// is left alone, so a caller that wants it empty clears it itself.
void LlmSozlamalari::kalitniKutma() {
  ++kalitAvlod_;
  kalitOqilmoqda_ = false;
  kalitMaydon_->setReadOnly(false);
  kalitMaydon_->setPlaceholderText("API kalit");
  saqlanganKalit_.reset();
}

void LlmSozlamalari::kalitKeldi(const Result<std::string, Kalitlar::Xato>& kalit) {
  // This has to come first, because it resets saqlanganKalit_, which is then set from the answer.
  kalitniKutma();
  // The field shows "" for a key that could not be read; the saved copy says the same, so leaving
  // the field untouched writes nothing over the key the keyring may still hold.
  saqlanganKalit_ = kalit ? *kalit : std::string();
  kalitMaydon_->setText(q(*saqlanganKalit_));
  if (!kalit) tekshirNatija_->setText(q("⚠️ " + Kalitlar::oqishXabari(kalit.error())));
  NotificationCenter::shared().post(llmSozlamaSaqlandi);
  // The key is in the field now, so the list request that had to stop for an empty key can go out.
  modellarniOl(false);
}

void LlmSozlamalari::kalitniSaqla(const std::string& provayder, const std::string& kalit) {
  const std::optional<std::string> oldingi = saqlanganKalit_;
  // Set before the write has ended, so that another llmniSaqla() with the same text does not start
  // a second write.
  saqlanganKalit_ = kalit;
  QPointer<LlmSozlamalari> zaif(this);
  const bool boshlandi = q_.ishchilar->run([zaif, saqla = q_.kalitSaqla, provayder, kalit, oldingi] {
    const auto saqlandi = saqla(provayder, kalit);
    // Whether AI is set up may have changed with it (LLMSozlama::sozlanganKorinadi).
    if (saqlandi) {
      // Posted without looking at zaif: the key has been stored whether or not the block still
      // exists.
      postToMain([] { NotificationCenter::shared().post(llmSozlamaSaqlandi); });
      return;
    }
    postToMain([zaif, kalit, oldingi, sabab = saqlandi.error().text] {
      // The old value returns only if no newer key has taken its place. If "A" fails after "B" was
      // entered, saqlanganKalit_ is "B" and stays so.
      if (!zaif) return;
      // The next save tries again.
      if (zaif->saqlanganKalit_ == kalit) zaif->saqlanganKalit_ = oldingi;
      zaif->tekshirNatija_->setText(q("⚠️ Kalit kalitlar omboriga saqlanmadi (" + sabab + "). Qayta kiritib koʻring."));
    });
  }, nullptr);
  // When the work was not started neither answer above will come, so the loss is noted here,
  // without the key itself.
  if (!boshlandi) VumraLog::write("sozlamalar: API kalit saqlanmadi — Zarvo yopilmoqda");
}

// An address passes if it would not send the key in the clear, if it is the one already stored, or
// if the user agreed to it during this block's life. The comparison is exact, so a changed path or
// an added slash is a new address.
bool LlmSozlamalari::manzilRuxsatEtilganmi(const std::string& base) const {
  return !ochiqYuboriladimi(base) || base == LLMSozlama::baseURL(*q_.sozlamalar) ||
         std::find(ochiqRozilik_.begin(), ochiqRozilik_.end(), base) != ochiqRozilik_.end();
}

void LlmSozlamalari::ochiqManzilniSora(const std::string& base) {
  // llmniSaqla() may run again while the question is open, for instance when the field loses focus
  // to it, and must not open a second one. With the block not visible nothing is asked and the
  // address stays unsaved.
  if (ochiqSoralmoqda_ || !isVisible()) return;
  ochiqSoralmoqda_ = true;
  Xabar x;
  x.tur = Xabar::Tur::ogohlantirish;
  x.matn = "Kalit shifrlanmasdan yuboriladi";
  x.izoh = q("«" + base + "» manzili https emas: API kalit tarmoq orqali ochiq holda ketadi va uni yoʻldagi har kim "
                         "koʻrishi mumkin. Baribir saqlansinmi?");
  x.tasdiq = "Saqlash";
  QPointer<LlmSozlamalari> ozi(this);
  xabarOch(x, this, [ozi, base](bool saqlansin) {
    if (!ozi) return;
    ozi->ochiqSoralmoqda_ = false;
    if (!saqlansin) {
      // A refusal puts the stored address back, so the field does not keep one that the next save
      // would ask about again.
      ozi->baseURLMaydon_->setText(q(LLMSozlama::baseURL(*ozi->q_.sozlamalar)));
      return;
    }
    // The consent must be recorded before llmniSaqla(), which would otherwise meet the same
    // address as not agreed and ask again.
    ozi->ochiqRozilik_.push_back(base);
    ozi->llmniSaqla();
    ozi->modellarniOl(false);
  })->setObjectName("ochiqSavol");
}

// Each part is saved on its own: an address waiting for consent or a key with control characters
// does not hold back the model name. A key write goes on in the background after this returns.
void LlmSozlamalari::llmniSaqla() {
  const std::string base = kes(baseURLMaydon_->text());
  // An address that would carry the key in the clear is kept only once the user agreed to it.
  if (manzilRuxsatEtilganmi(base)) LLMSozlama::setBaseURL(*q_.sozlamalar, base);
  else ochiqManzilniSora(base);
  LLMSozlama::setModel(*q_.sozlamalar, kes(modelQutisi_->currentText()));
  // The key is filed under the provider in the store, so a change of provider has to reach the
  // store before this runs.
  if (const auto p = LLMSozlama::tanlangan(*q_.sozlamalar)) {
    const std::string kalit = kes(kalitMaydon_->text());
    // provayderOzgardi() comes here just after kalitniOqi() has emptied the field and reset
    // saqlanganKalit_. Without this branch the empty text would count as a change and be written
    // as the new provider's key.
    if (kalitOqilmoqda_) {
      // Nothing typed yet: the field takes no input until the stored key has come.
    } else if (boshqaruvBelgisiBor(kalit)) {
      tekshirNatija_->setText(q("⚠️ " + LLMXato::of(LLMXato::Tur::kalitYaroqsiz).xabar()));
    } else if (!saqlanganKalit_ || kalit != *saqlanganKalit_) {
      // Only a key the user changed is written: a key that could not be read shows an empty field,
      // and writing that back would delete the stored one.
      kalitniSaqla(p->id, kalit);
    }
  }
  NotificationCenter::shared().post(llmSozlamaSaqlandi);
}

void LlmSozlamalari::provayderOzgardi(int index) {
  // The old provider's list must not arrive among the new provider's models.
  modelniBekorQil();
  if (index <= 0) {
    LLMSozlama::setTanlanganID(*q_.sozlamalar, "");
    baseURLMaydon_->clear();
    modelQutisi_->clear();
    modelQutisi_->setEditText({});
    // Also outdates a key read in progress, whose answer would otherwise fill the field again.
    // Clearing the field writes nothing to the keyring.
    kalitniKutma();
    kalitMaydon_->clear();
    modelHolati_->clear();
    eskirganQator_->hide();
    xosQatorniYangila();
    NotificationCenter::shared().post(llmSozlamaSaqlandi);
    return;
  }
  const Provayder p = provayderlar()[std::size_t(index) - 1];
  // The order from here on matters: the store takes the provider, the fields take its address and
  // model, kalitniOqi() locks the key field, and only then does llmniSaqla() read the fields and
  // save them.
  LLMSozlama::provayderniTanla(*q_.sozlamalar, p.id);
  baseURLMaydon_->setText(q(p.baseURL));
  modelQutisi_->setEditText(q(p.standartModel));
  tekshirNatija_->clear();
  kalitniOqi(p.id);
  xosQatorniYangila();
  llmniSaqla();
  modellarniKorsat(LLMSozlama::keshdagiModellar(*q_.sozlamalar, p.id));
  modellarniOl(false);
}

void LlmSozlamalari::xosQatorniYangila() {
  const auto p = tanlanganProvayder();
  xosQator_->setVisible(p && p->id == "custom");
}

void LlmSozlamalari::modellarniKorsat(const std::vector<std::string>& list) {
  // Clearing the list and adding the first item to it both change the edit text, so the user's
  // model name is kept here and put back afterwards.
  const QString matn = modelQutisi_->currentText();
  modelQutisi_->clear();
  if (list.empty()) {
    modelQutisi_->setEditText(matn);
    eskirganQator_->hide();
    return;
  }
  for (const auto& m : list) modelQutisi_->addItem(q(m));
  modelQutisi_->setEditText(matn);
  const std::string t = matn.toStdString();
  // With "m-2" in the field and a list of "m-1" and "m-3" the row appears and offers "m-1"; with
  // "m-2" in the list, or an empty field, it is hidden.
  if (!t.empty() && std::find(list.begin(), list.end(), t) == list.end()) {
    taklifQilingan_ = list.front();
    eskirganYozuv_->setText(q("«" + t + "» provayder roʻyxatida yoʻq. Mavjud: «" + list.front() + "»"));
    eskirganTugma_->matnniAlmashtir(q("«" + list.front() + "»ga oʻtish"));
    eskirganQator_->show();
  } else {
    eskirganQator_->hide();
  }
}

void LlmSozlamalari::modelniBekorQil() {
  // The new number drops an answer that is already waiting in the main queue, which cancel() alone
  // comes too late to stop. The reset gives up this block's share of the cancel object; the worker
  // holds its own.
  ++modelAvlod_;
  if (modelSorovi_) modelSorovi_->cancel();
  modelSorovi_.reset();
}

void LlmSozlamalari::modellarniOl(bool qolda) {
  // Done before the checks, so an earlier answer is dropped even when no new request follows, as
  // after the key was cleared.
  modelniBekorQil();
  const auto p = tanlanganProvayder();
  if (!p) return;
  const std::string kalit = kes(kalitMaydon_->text());
  const std::string base = kes(baseURLMaydon_->text());
  if (kalit.empty() || base.empty()) {
    if (qolda) modelHolati_->setText("Avval API kalitni kiriting");
    return;
  }
  if (boshqaruvBelgisiBor(kalit)) {
    modelHolati_->setText(q("⚠️ " + LLMXato::of(LLMXato::Tur::kalitYaroqsiz).xabar()));
    return;
  }
  // The key goes out only to an address the user agreed to.
  if (!manzilRuxsatEtilganmi(base)) {
    if (qolda) ochiqManzilniSora(base);
    return;
  }
  modelHolati_->setText("Modellar olinmoqda…");
  auto bekor = std::make_shared<HttpCancel>();
  modelSorovi_ = bekor;
  // Taken after modelniBekorQil() has raised the counter, so it is this request's own number.
  const std::uint64_t avlod = modelAvlod_;
  QPointer<LlmSozlamalari> zaif(this);
  q_.ishchilar->run([zaif, avlod, bekor, mijoz = q_.mijoz, p = *p, base, kalit] {
    postToMain([zaif, avlod, bekor, p, list = mijoz->modellar(p, base, kalit, bekor.get())] {
      // With request 4 running, another press makes the number 5 and the answer to 4 ends here.
      // zaif is tested first because the other test reads through it.
      if (!zaif || zaif->modelAvlod_ != avlod || bekor->cancelled()) return;
      LlmSozlamalari& s = *zaif;
      s.modelSorovi_.reset();
      if (!list) {
        s.modelHolati_->setText(q("⚠️ " + matnsizXabar(list.error())));
      } else if (list->empty()) {
        // An empty answer leaves both the cached names and the shown list as they were.
        s.modelHolati_->setText("Bu provayder model roʻyxatini bermaydi — nomni qoʻlda yozing");
      } else {
        // Stored under the provider the request was made for, which is where llmniYukla() and
        // provayderOzgardi() look for it.
        LLMSozlama::modellarniSaqla(*s.q_.sozlamalar, p.id, *list);
        s.modellarniKorsat(*list);
        s.modelHolati_->setText(q(std::to_string(list->size()) + " ta model"));
      }
    });
  }, [bekor] { bekor->cancel(); });
}

// Saving comes first, so the address is already stored or its question already open; the automatic
// request then uses the address or stops without asking twice.
void LlmSozlamalari::tahrirTugadi() {
  llmniSaqla();
  modellarniOl(false);
}

void LlmSozlamalari::modelTanlandi() {
  llmniSaqla();
  // The chosen name comes from the list, so the hint about an unlisted model no longer applies.
  eskirganQator_->hide();
}

void LlmSozlamalari::taklifgaOt() {
  if (taklifQilingan_.empty()) return;
  modelQutisi_->setEditText(q(taklifQilingan_));
  eskirganQator_->hide();
  // setEditText() raises no editingFinished, so the switch has to be saved explicitly.
  llmniSaqla();
  VumraLog::write("sozlamalar: model " + taklifQilingan_ + " ga oʻtildi");
}

void LlmSozlamalari::ulanishniTekshir() {
  // The check takes address and model from the store, so the fields are saved first. An address
  // the user has not agreed to does not get there, and the key is not sent to it.
  llmniSaqla();
  const auto p = LLMSozlama::tanlangan(*q_.sozlamalar);
  if (!p) {
    tekshirNatija_->setText("Avval provayderni tanlang");
    return;
  }
  tekshirNatija_->setText("Tekshirilmoqda…");
  // The keyboard waits on the result, not on the next control of the page.
  handOver(tekshirTugma_, tekshirNatija_);
  // One check at a time. The focus has moved away by now; disabling a focused button would make Qt
  // pass the focus on by itself.
  tekshirTugma_->setEnabled(false);
  const std::string base = LLMSozlama::baseURL(*q_.sozlamalar);
  const std::string model = LLMSozlama::model(*q_.sozlamalar);
  QPointer<LlmSozlamalari> zaif(this);
  // Runs to its end even when the sheet closes; the block keeps the result for its next showing.
  auto bekor = std::make_shared<HttpCancel>();
  // The key as the page holds it; the store's copy only while it is still being read.
  std::optional<std::string> sahifadagi = saqlanganKalit_;
  const bool boshlandi = q_.ishchilar->run([zaif, bekor, mijoz = q_.mijoz, kalitOqi = q_.kalitOqi, sahifadagi, p = *p,
                                            base, model] {
    std::string javob;
    const auto kalit = sahifadagi ? Result<std::string, Kalitlar::Xato>(*sahifadagi) : kalitOqi(p.id);
    // Without a key no request is made and n is just a filler, so the texts below test kalit
    // before n.
    const LLMNatija<void> n =
        kalit ? mijoz->oqim(p, base, model, *kalit, "Faqat «ha» deb javob ber.", "Salom",
                            [&javob](const std::string& bolak) { javob += bolak; }, bekor.get())
              : LLMNatija<void>();
    // The words of the reply are not compared with the ones asked for: pieces "h" and "a" make
    // "ha", but other text that is not empty counts as a working connection too.
    std::string natija = !kalit         ? "⚠️ " + Kalitlar::oqishXabari(kalit.error())
                         : !n           ? "⚠️ " + matnsizXabar(n.error())
                         : javob.empty() ? "⚠️ Javob boʻsh keldi"
                                         : "✓ Ulanish ishlayapti";
    postToMain([zaif, natija = std::move(natija)] {
      // Logged before the block is looked for, so the result is on record even if the block has
      // gone.
      VumraLog::write("sozlamalar: ulanish tekshiruvi — " + natija);
      if (!zaif) return;
      zaif->tekshirNatija_->setText(q(natija));
      // The same failure the model list met is said once, beside the button that asked.
      if (zaif->modelHolati_->text() == zaif->tekshirNatija_->text()) zaif->modelHolati_->clear();
      zaif->tekshirTugma_->setEnabled(true);
      // The result may take more lines than the wait did.
      if (hasFocusWithin(zaif->tekshirNatija_)) scrollIntoView(zaif->tekshirNatija_);
    });
  }, [bekor] { bekor->cancel(); });
  // If the work was refused no answer will come to enable the button again, so it is done here.
  if (!boshlandi) tekshirTugma_->setEnabled(true);
}

}  // namespace zarvo
