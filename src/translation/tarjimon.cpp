/*
 * Translates texts as numbered jobs on a serial queue, loading the model when a job first needs
 * it. tarjimaQil() takes a number and the busy state on the caller's thread; the queued job then
 * splits the text, translates it sentence by sentence and posts progress and the answer to the
 * main queue. Cancelling raises a number that jobs compare with their own. The idle timers hand
 * their freeing work to the same queue, so it never runs in the middle of a job.
 */
#include "translation/tarjimon.h"


#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "core/bos_joylar.h"
#include "core/main_queue.h"
#include "core/text_units.h"
#include "core/vumra_log.h"
#include "translation/matn_boluvchi.h"
#include "translation/tarjima_model.h"

namespace zarvo {
namespace {

// Why the model did not load, for the log.
const char* yuklanmaslikSababi(seq2seq::LoadError tur) {
  switch (tur) {
    case seq2seq::LoadError::missing: return "fayl yoʻq";
    case seq2seq::LoadError::file: return "fayl oʻqilmadi";
    case seq2seq::LoadError::format: return "buzuq model";
    case seq2seq::LoadError::memory: return "xotira yetmadi";
    case seq2seq::LoadError::backend: return "hisoblash qurilmasi yoʻq";
    case seq2seq::LoadError::stopped: return "toʻxtatildi";
    case seq2seq::LoadError::unexpected: return "kutilmagan xato";
  }
  // Reached only by a value outside the listed kinds; with no default label, compilers can warn
  // when a new kind is not handled.
  return "nomaʼlum";
}

}  // namespace

Error<TarjimaXatosi> tarjimaXatosi(TarjimaXatosi tur) {
  switch (tur) {
    case TarjimaXatosi::modelYuklanmadi:
      return {tur, "Tarjima modeli yuklanmadi. Xotira yetarli boʻlmasa, boshqa ilovalarni yopib koʻring."};
    case TarjimaXatosi::bekorQilindi:
      return {tur, "Tarjima bekor qilindi."};
    case TarjimaXatosi::tarjimaQilinmadi:
      return {tur, "Matnni tarjima qilib boʻlmadi. Xotira yetarli boʻlmasa, boshqa ilovalarni yopib koʻring."};
  }
  return {tur, {}};
}

std::string TarjimaNatijasi::ogohlantirish() const {
  if (tarjimaQilinmagan == 0) return {};
  return std::to_string(tarjimaQilinmagan) + " ta jumla tarjima qilinmadi va asl holicha qoldi.";
}

std::vector<std::string> Tarjimon::Qismlari::bosJoylar() const {
  return bosJoylariniTop(*this, ixtiyoriy(koprik), joy("band", band), joy("papka", papka),
                         joy("rejalashtir", rejalashtir), joy("soat", soat), ixtiyoriy(bosatishOraligi));
}

Tarjimon::Tarjimon(Qismlari qismlar) : q_(toliq("Tarjimon::Qismlari", std::move(qismlar))) {}

Tarjimon::~Tarjimon() = default;

// A null koprik counts as not loaded, which also lets bosat() return before using it.
bool Tarjimon::yuklanganmi() const { return q_.koprik && q_.koprik->yuklanganmi(); }

Result<void, seq2seq::LoadError> Tarjimon::yukla(const std::function<bool()>& stop) {
  // The folder is asked for at each load, so a model installed after start-up is found without a
  // new Tarjimon.
  const std::filesystem::path papka = q_.papka();
  if (!TarjimaModel::tayyormi(papka)) {
    VumraLog::write("tarjima: model papkasi toʻliq emas");
    return Error<seq2seq::LoadError>{seq2seq::LoadError::missing, "model papkasi toʻliq emas"};
  }
  if (!q_.koprik) {
    VumraLog::write("tarjima: model yuklanmadi (tarjima dvigateli yoʻq)");
    return Error<seq2seq::LoadError>{seq2seq::LoadError::backend, "tarjima dvigateli yoʻq"};
  }
  Result<void, seq2seq::LoadError> natija = q_.koprik->yukla(papka.string(), stop);
  // A stop is the user's cancel, not a fault of the model, so it is returned without a log line.
  if (!natija && natija.error().kind != seq2seq::LoadError::stopped) {
    VumraLog::write(std::string("tarjima: model yuklanmadi (") + yuklanmaslikSababi(natija.error().kind) + ": " +
                    natija.error().text + ")");
  }
  return natija;
}

void Tarjimon::bosat() {
  if (!yuklanganmi()) return;
  q_.koprik->bosat();
  VumraLog::write("tarjima: model RAM'dan boʻshatildi");
}

void Tarjimon::bosatishniRejalashtir() {
  boshTaymer_ = q_.rejalashtir(q_.bosatishOraligi, false, [this] {
    // When busy, a whole new interval is armed; queueing the unload now would drop the model right
    // behind the running job. A job handed over after this check runs after the unload and loads
    // the model again.
    if (band()) {
      bosatishniRejalashtir();
    } else {
      navbat_.async([this] { bosat(); });
    }
  });
}

void Tarjimon::ishXotirasiniBoshat() {
  // q_ is const, so this null test still holds when the queued job runs.
  if (!q_.koprik) return;
  navbat_.async([this] { q_.koprik->ishXotirasiniBoshat(); });
}

void Tarjimon::ishXotirasiniBoshKezdaBoshat() {
  ishXotirasiTaymeri_ = q_.rejalashtir(kIshXotirasiKutishi, false, [this] {
    // A job running now arms the timer again when it ends.
    if (!band()) ishXotirasiniBoshat();
  });
}

// The time counts from tarjimaQil(), so waiting behind earlier jobs and loading the model are
// included. Cancelled jobs leave no record.
void Tarjimon::statistika(std::int64_t belgi, double boshlangan, const char* natija) const {
  if (ulanish.statistika) ulanish.statistika(belgi, q_.soat->monotonic() - boshlangan, natija);
}

// Only the first job in and the last one out switch the state: two overlapping jobs count 1, 2, 1,
// 0 and set it once each way. Setting it under the lock keeps a start on the caller's thread and
// an end on the queue from applying their changes in the wrong order.
void Tarjimon::ishBoshlandi() {
  std::lock_guard<std::mutex> l(ishlarMu_);
  if (ishlar_++ == 0) q_.band->set(true);
}

void Tarjimon::ishTugadi() {
  std::lock_guard<std::mutex> l(ishlarMu_);
  if (--ishlar_ == 0) q_.band->set(false);
}

void Tarjimon::tarjimaQil(const std::string& matn, const Til& manba, const Til& maqsad,
                          std::function<void(std::size_t, std::size_t)> jarayon,
                          std::function<void(TarjimaNatija)> tugadi) {
  if (manba == maqsad) {
    // Posted rather than called directly, so tugadi runs on the main queue here too. No job number
    // or busy state is taken.
    postToMain([tugadi = std::move(tugadi), matn] { tugadi(TarjimaNatijasi{matn, 0}); });
    return;
  }
  const std::uint64_t ish = ++oxirgiIsh_;
  // Taken before the job is queued, so band() is already true when this call returns.
  ishBoshlandi();
  const double boshlangan = q_.soat->monotonic();
  // Splitting and counting a long text takes a while: both run on the queue, not on the caller's thread.
  navbat_.async([this, ish, matn, manba = manba.nllb(), maqsad = maqsad.nllb(), jarayon = std::move(jarayon),
                 tugadi = std::move(tugadi), boshlangan] {
    const Satrlar bolaklar = MatnBoluvchi::bol(matn);
    const std::vector<std::string> jumlalar = MatnBoluvchi::jumlalar(bolaklar);
    // Nothing was loaded or used, so this path leaves the idle timers as they are.
    if (jumlalar.empty()) {
      ishTugadi();
      postToMain([tugadi, matn] { tugadi(TarjimaNatijasi{matn, 0}); });
      return;
    }
    const auto belgi = static_cast<std::int64_t>(graphemeCount(matn));
    // The busy state goes first: the answer may start the next translation. The idle timers are
    // armed anew on the main thread, with the answer.
    auto yakunla = [&](TarjimaNatija natija) {
      ishTugadi();
      // The answer may run after the translator is gone: tirik then skips the timers, while
      // tugadi, held by copy, still gets its result.
      postToMain([this, tirik = tirik_.watch(), tugadi, natija = std::move(natija)] {
        if (tirik) {
          bosatishniRejalashtir();
          ishXotirasiniBoshKezdaBoshat();
        }
        tugadi(natija);
      });
    };
    // With three jobs handed over, bekorQil() stores 3: job 2 stops since 3 >= 2, while a later
    // job 4 goes on. Numbers start at 1, so the initial 0 cancels none.
    const std::function<bool()> stop = [this, ish] { return bekorChegarasi_.load() >= ish; };
    if (!yuklanganmi() && !yukla(stop)) {
      // A cancel also makes the load fail, so it is told apart first and not reported as a model
      // error.
      if (stop()) return yakunla(tarjimaXatosi(TarjimaXatosi::bekorQilindi));
      statistika(belgi, boshlangan, "xato:model");
      return yakunla(tarjimaXatosi(TarjimaXatosi::modelYuklanmadi));
    }
    const std::size_t n = jumlalar.size();
    std::vector<std::string> tarjimalar;
    tarjimalar.reserve(n);
    std::size_t qilinmagan = 0;
    for (const std::string& jumla : jumlalar) {
      if (stop()) return yakunla(tarjimaXatosi(TarjimaXatosi::bekorQilindi));
      Result<std::string, SentenceError> t = q_.koprik->tarjima(jumla, manba, maqsad, stop);
      // Checked again because a stop can cut the sentence short, and its error would otherwise be
      // logged and counted as untranslated.
      if (stop()) return yakunla(tarjimaXatosi(TarjimaXatosi::bekorQilindi));
      if (t) {
        tarjimalar.push_back(std::move(t).value());
        // k counts sentences kept as written too, but a failure posts nothing itself: if the
        // second of three fails, the reports are 1/3 and 3/3.
        postToMain([jarayon, k = tarjimalar.size(), n] {
          if (jarayon) jarayon(k, n);
        });
      } else {
        VumraLog::write("tarjima: " + std::to_string(tarjimalar.size() + 1) + "-jumla tarjima qilinmadi (" +
                        t.error().text + ")");
        // The source sentence takes the slot, so tarjimalar stays in step with jumlalar when yig()
        // joins them.
        tarjimalar.push_back(jumla);
        ++qilinmagan;
      }
    }
    // n is at least 1 here, as an empty list returned earlier, so equality means that every
    // sentence failed.
    if (qilinmagan == n) {
      statistika(belgi, boshlangan, "xato:tarjima");
      return yakunla(tarjimaXatosi(TarjimaXatosi::tarjimaQilinmadi));
    }
    TarjimaNatijasi natija{MatnBoluvchi::yig(bolaklar, tarjimalar), qilinmagan};
    // A text with some sentences left as written still counts as "ok"; their number travels in the
    // result.
    statistika(belgi, boshlangan, "ok");
    yakunla(std::move(natija));
  });
}

}  // namespace zarvo
