#include "ai/kalitlar.h"

#include <libsecret/secret.h>

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "ai/provayder.h"
#include "core/vumra_log.h"

namespace zarvo::Kalitlar {
namespace {

const SecretSchema* sxema() {
  // Built field by field: the struct ends in reserved members that an aggregate initialiser would
  // have to spell out; the value-initialised rest (the attribute list's null end included) is zero.
  static const SecretSchema s = [] {
    SecretSchema x{};
    x.name = kXizmat;
    x.flags = SECRET_SCHEMA_NONE;
    x.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
    x.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return x;
  }();
  return &s;
}

struct GObjectUnref {
  void operator()(void* p) const { g_object_unref(p); }
};
struct HashUnref {
  void operator()(GHashTable* h) const { g_hash_table_unref(h); }
};
struct ErrorFree {
  void operator()(GError* e) const { g_error_free(e); }
};
using GXato = std::unique_ptr<GError, ErrorFree>;

std::string javobYoqMatni() { return "javob kelmadi (" + std::to_string(int(kChegaraSoniya)) + " s)"; }

// The kind of a GLib error: a call the bound cancelled got no answer; a bus without the service
// is not the service refusing. A failure to reach the service at all is xizmatYoq (see xizmat()).
Error<Xato> xatosi(const GError* e) {
  if (!e) return {Xato::rad, "kod -1"};
  if (g_error_matches(e, G_IO_ERROR, G_IO_ERROR_CANCELLED)) return {Xato::javobYoq, javobYoqMatni()};
  if (g_error_matches(e, SECRET_ERROR, SECRET_ERROR_IS_LOCKED))
    return {Xato::qulflangan, "kalitlar toʻplami qulflangan"};
  const Xato tur = e->domain == G_DBUS_ERROR ? Xato::xizmatYoq : Xato::rad;
  return {tur, "kod " + std::to_string(e->code != 0 ? e->code : -1) + ": " + e->message};
}

// One keyring call: what it runs, and how far it got. The caller and the keyring's thread share it,
// so a caller that stops waiting leaves nothing behind that either side still reads.
struct Chaqiruv {
  std::function<void(GCancellable*)> ish;  // runs the libsecret call and keeps its answer
  std::unique_ptr<GCancellable, GObjectUnref> bekor{g_cancellable_new()};
  bool tugadi = false;     // the answer is kept
  bool tashlandi = false;  // nobody waits any more: not started if still queued
  bool toxtatildi = false;  // the thread's stop let it go (toxtat)
};

// The one thread every libsecret call runs on. GIO ties the D-Bus proxies it makes to the calling
// thread's default main context; on the worker pool's threads, which run Qt's GLib event dispatcher
// and end when idle, each lookup left a few of GIO's blocks behind. On a thread of its own that GLib
// sees from start to end, nothing is left.
//
// Each caller waits for its own call until its own limit and then cancels it: a call that is running
// ends there (GIO honours the cancellable), a call still queued behind a stuck one is dropped
// unstarted. So a stuck service costs every caller its own limit once, never the sum of the ones
// ahead of it.
class Navbat {
 public:
  enum class Oqibat { tugadi, vaqtOtdi, yopildi };

  Navbat() {
    ip_ = std::thread([this] { ishla(); });
    pthread_setname_np(ip_.native_handle(), "keyring");
  }
  ~Navbat() { toxtat(); }
  Navbat(const Navbat&) = delete;
  Navbat& operator=(const Navbat&) = delete;

  Oqibat bajar(const std::shared_ptr<Chaqiruv>& c, std::chrono::steady_clock::time_point muddat) {
    std::unique_lock lock(mu_);
    if (yopiq_) return Oqibat::yopildi;
    navbat_.push_back(c);
    cv_.notify_all();
    // The quit may bring the limit closer while the call waits.
    while (!c->tugadi && !c->toxtatildi) {
      const auto m = std::min(muddat, chegara_);
      if (std::chrono::steady_clock::now() >= m) break;
      cv_.wait_until(lock, m);
    }
    if (c->toxtatildi) return Oqibat::yopildi;
    if (c->tugadi) return Oqibat::tugadi;
    c->tashlandi = true;
    lock.unlock();
    g_cancellable_cancel(c->bekor.get());
    return Oqibat::vaqtOtdi;
  }

  void qisqartir(std::chrono::steady_clock::time_point chegara) {
    {
      std::lock_guard lock(mu_);
      chegara_ = std::min(chegara_, chegara);
    }
    cv_.notify_all();
  }

  void toxtat() {
    std::unique_lock lock(mu_);
    if (!ip_.joinable()) return;
    yopiq_ = true;
    for (auto& c : navbat_) c->tashlandi = c->toxtatildi = true;
    navbat_.clear();
    std::shared_ptr<Chaqiruv> joriy = joriy_;
    if (joriy) joriy->tashlandi = joriy->toxtatildi = true;
    tugat_ = true;
    cv_.notify_all();
    lock.unlock();
    if (joriy) g_cancellable_cancel(joriy->bekor.get());
    ip_.join();
  }

 private:
  void ishla() {
    for (;;) {
      std::shared_ptr<Chaqiruv> c;
      {
        std::unique_lock lock(mu_);
        cv_.wait(lock, [&] { return tugat_ || !navbat_.empty(); });
        if (navbat_.empty()) return;
        c = std::move(navbat_.front());
        navbat_.pop_front();
        if (c->tashlandi) continue;
        joriy_ = c;
      }
      c->ish(c->bekor.get());
      {
        std::lock_guard lock(mu_);
        c->tugadi = true;
        joriy_.reset();
      }
      cv_.notify_all();
    }
  }

  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::shared_ptr<Chaqiruv>> navbat_;
  std::shared_ptr<Chaqiruv> joriy_;
  // No call waits past it (qisqartir()).
  std::chrono::steady_clock::time_point chegara_ = std::chrono::steady_clock::time_point::max();
  bool yopiq_ = false;  // no new calls
  bool tugat_ = false;  // the thread ends once what is queued is gone
  std::thread ip_;
};

Navbat& navbat() {
  static Navbat n;
  return n;
}

// What the service last said of each provider's key (malum()).
std::mutex malumMu;
std::map<std::string, bool, std::less<>> malumlar;

template <typename T>
Result<T, Xato> bildi(Result<T, Xato> r, std::string_view provayder, bool bor) {
  if (r) {
    std::lock_guard lock(malumMu);
    malumlar.insert_or_assign(std::string(provayder), bor);
  }
  return r;
}

// Runs f(cancellable) on the keyring's thread and waits for it at most kChegaraSoniya from now:
// D-Bus calls to a service that never answers, or a prompt nobody can see, must not hold the caller.
// f runs after its caller may have gone, so it holds its own copies.
template <typename T>
Result<T, Xato> chegaralangan(std::function<Result<T, Xato>(GCancellable*)> f) {
  const auto muddat = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                             std::chrono::duration<double>(kChegaraSoniya));
  auto natija = std::make_shared<std::optional<Result<T, Xato>>>();
  auto c = std::make_shared<Chaqiruv>();
  c->ish = [f = std::move(f), natija](GCancellable* bekor) { natija->emplace(f(bekor)); };
  switch (navbat().bajar(c, muddat)) {
    case Navbat::Oqibat::tugadi: return std::move(**natija);
    case Navbat::Oqibat::vaqtOtdi: break;
    case Navbat::Oqibat::yopildi: return Error<Xato>{Xato::yopildi, "Zarvo yopilmoqda"};
  }
  return Error<Xato>{Xato::javobYoq, javobYoqMatni()};
}

std::unique_ptr<GHashTable, HashUnref> belgilar(std::string_view provayder) {
  const std::string account(provayder);
  return std::unique_ptr<GHashTable, HashUnref>(
      secret_attributes_build(sxema(), "service", kXizmat, "account", account.c_str(), nullptr));
}

Result<std::unique_ptr<SecretService, GObjectUnref>, Xato> xizmat(GCancellable* bekor) {
  GError* e = nullptr;
  SecretService* s = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, bekor, &e);
  GXato xato(e);
  if (!s) {
    Error<Xato> x = xatosi(xato.get());
    if (x.kind == Xato::rad) x.kind = Xato::xizmatYoq;
    return x;
  }
  return std::unique_ptr<SecretService, GObjectUnref>(s);
}

std::string yorliq(std::string_view provayder) {
  auto p = provayderTop(provayder);
  return "Zarvo API kaliti: " + (p ? p->nom : std::string(provayder));
}

template <typename T>
Result<T, Xato> logla(Result<T, Xato> r, const char* amal) {
  if (!r) VumraLog::write(std::string("keychain: ") + amal + " xatosi, " + r.error().text);
  return r;
}

Result<std::string, Xato> oqiIchida(std::string_view provayder, GCancellable* bekor) {
  auto s = xizmat(bekor);
  if (!s) return s.error();
  // Without the unlock flag a locked item comes back locked instead of raising a prompt.
  GError* e = nullptr;
  GList* topilgan = secret_service_search_sync(s->get(), sxema(), belgilar(provayder).get(),
                                               SECRET_SEARCH_LOAD_SECRETS, bekor, &e);
  GXato xato(e);
  std::unique_ptr<GList, void (*)(GList*)> royxat(topilgan, [](GList* l) { g_list_free_full(l, g_object_unref); });
  if (xato) return xatosi(xato.get());
  if (!topilgan) return std::string();
  auto* item = static_cast<SecretItem*>(topilgan->data);
  if (secret_item_get_locked(item)) return Error<Xato>{Xato::qulflangan, "kalitlar toʻplami qulflangan"};
  SecretValue* v = secret_item_get_secret(item);
  if (!v) return std::string();
  gsize n = 0;
  const gchar* baytlar = secret_value_get(v, &n);
  Result<std::string, Xato> r = baytlar && g_utf8_validate(baytlar, static_cast<gssize>(n), nullptr)
                                    ? Result<std::string, Xato>(std::string(baytlar, n))
                                    : Error<Xato>{Xato::yaroqsiz, "saqlangan kalit UTF-8 emas"};
  secret_value_unref(v);
  return r;
}

Result<void, Xato> saqlaIchida(std::string_view provayder, std::string_view kalit, GCancellable* bekor) {
  auto s = xizmat(bekor);
  if (!s) return s.error();
  SecretValue* qiymat = secret_value_new(kalit.data(), static_cast<gssize>(kalit.size()), "text/plain");
  GError* e = nullptr;
  // The service replaces an item with the same attributes in the collection.
  const gboolean ok = secret_service_store_sync(s->get(), sxema(), belgilar(provayder).get(), SECRET_COLLECTION_DEFAULT,
                                                yorliq(provayder).c_str(), qiymat, bekor, &e);
  secret_value_unref(qiymat);
  GXato xato(e);
  if (ok) return {};
  return xatosi(xato.get());
}

Result<void, Xato> ochirIchida(std::string_view provayder, GCancellable* bekor) {
  auto s = xizmat(bekor);
  if (!s) return s.error();
  GError* e = nullptr;
  // False without an error means nothing matched, which is what was wanted.
  secret_service_clear_sync(s->get(), sxema(), belgilar(provayder).get(), bekor, &e);
  GXato xato(e);
  if (xato) return xatosi(xato.get());
  return {};
}

}  // namespace

std::string oqishXabari(const Error<Xato>& xato) {
  const std::string boshi = "API kalitni kalitlar omboridan oʻqib boʻlmadi";
  switch (xato.kind) {
    case Xato::xizmatYoq: return boshi + ": kalitlar ombori (Secret Service) ishlamayapti.";
    case Xato::qulflangan: return boshi + ": kalitlar ombori qulflangan. Uni oching va qayta urinib koʻring.";
    case Xato::javobYoq: return boshi + ": kalitlar ombori javob bermadi.";
    case Xato::yaroqsiz: return "Saqlangan API kalit buzilgan. Sozlamalarda kalitni qayta kiriting.";
    case Xato::yopildi: return boshi + ": Zarvo yopilmoqda.";
    case Xato::rad: break;
  }
  return boshi + " (" + xato.text + ").";
}

Result<std::string, Xato> oqi(std::string_view provayder) {
  auto r = logla(chegaralangan<std::string>([p = std::string(provayder)](GCancellable* bekor) { return oqiIchida(p, bekor); }),
                 "oʻqish");
  const bool bor = r && !r->empty();
  return bildi(std::move(r), provayder, bor);
}

Result<void, Xato> saqla(std::string_view provayder, std::string_view kalit) {
  if (kalit.empty()) return ochir(provayder);
  return bildi(logla(chegaralangan<void>([p = std::string(provayder), k = std::string(kalit)](GCancellable* bekor) {
                       return saqlaIchida(p, k, bekor);
                     }),
                     "saqlash"),
               provayder, true);
}

Result<void, Xato> ochir(std::string_view provayder) {
  return bildi(logla(chegaralangan<void>([p = std::string(provayder)](GCancellable* bekor) { return ochirIchida(p, bekor); }),
                     "oʻchirish"),
               provayder, false);
}

std::optional<bool> malum(std::string_view provayder) {
  std::lock_guard lock(malumMu);
  const auto it = malumlar.find(provayder);
  if (it == malumlar.end()) return std::nullopt;
  return it->second;
}

void muddatniQisqartir(double soniya) {
  navbat().qisqartir(std::chrono::steady_clock::now() +
                     std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(soniya)));
}

void toxtat() { navbat().toxtat(); }

}  // namespace zarvo::Kalitlar
