#include "ai/kalitlar.h"

#include <libsecret/secret.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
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
using Xato = std::unique_ptr<GError, ErrorFree>;

std::int32_t kod(const GError* e) { return e && e->code != 0 ? e->code : -1; }

// Runs f(cancellable) and cancels it once kChegaraSoniya has passed: D-Bus calls to a service that
// never answers, or a prompt nobody can see, must not hold the caller.
template <typename F>
auto chegaralangan(F f) {
  std::unique_ptr<GCancellable, GObjectUnref> bekor(g_cancellable_new());
  std::mutex mu;
  std::condition_variable cv;
  bool tugadi = false;
  std::thread qorovul([&] {
    std::unique_lock lock(mu);
    if (!cv.wait_for(lock, std::chrono::duration<double>(kChegaraSoniya), [&] { return tugadi; }))
      g_cancellable_cancel(bekor.get());
  });
  auto natija = f(bekor.get());
  {
    std::lock_guard lock(mu);
    tugadi = true;
  }
  cv.notify_one();
  qorovul.join();
  return natija;
}

std::unique_ptr<GHashTable, HashUnref> belgilar(std::string_view provayder) {
  const std::string account(provayder);
  return std::unique_ptr<GHashTable, HashUnref>(
      secret_attributes_build(sxema(), "service", kXizmat, "account", account.c_str(), nullptr));
}

std::unique_ptr<SecretService, GObjectUnref> xizmat(GCancellable* bekor, Xato& xato) {
  GError* e = nullptr;
  SecretService* s = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, bekor, &e);
  xato.reset(e);
  return std::unique_ptr<SecretService, GObjectUnref>(s);
}

std::string yorliq(std::string_view provayder) {
  auto p = provayderTop(provayder);
  return "Zarvo API kaliti: " + (p ? p->nom : std::string(provayder));
}

}  // namespace

std::string oqi(std::string_view provayder) {
  struct Oqildi {
    std::string kalit;
    std::string xatoYozuvi;
  };
  Oqildi o = chegaralangan([&](GCancellable* bekor) {
    Oqildi r;
    Xato xato;
    auto s = xizmat(bekor, xato);
    if (!s) {
      r.xatoYozuvi = "keychain: oʻqish xatosi, kod " + std::to_string(kod(xato.get()));
      return r;
    }
    // Without the unlock flag a locked item comes back locked instead of raising a prompt.
    GError* e = nullptr;
    GList* topilgan = secret_service_search_sync(s.get(), sxema(), belgilar(provayder).get(),
                                                 SECRET_SEARCH_LOAD_SECRETS, bekor, &e);
    xato.reset(e);
    if (xato) {
      r.xatoYozuvi = "keychain: oʻqish xatosi, kod " + std::to_string(kod(xato.get()));
    } else if (topilgan) {
      auto* item = static_cast<SecretItem*>(topilgan->data);
      if (secret_item_get_locked(item)) {
        r.xatoYozuvi = "keychain: oʻqish xatosi, kalitlar toʻplami qulflangan";
      } else if (SecretValue* v = secret_item_get_secret(item)) {
        gsize n = 0;
        const gchar* baytlar = secret_value_get(v, &n);
        if (baytlar && g_utf8_validate(baytlar, static_cast<gssize>(n), nullptr)) r.kalit.assign(baytlar, n);
        secret_value_unref(v);
      }
    }
    g_list_free_full(topilgan, g_object_unref);
    return r;
  });
  if (!o.xatoYozuvi.empty()) VumraLog::write(o.xatoYozuvi);
  return std::move(o.kalit);
}

std::int32_t saqla(std::string_view provayder, std::string_view kalit) {
  if (kalit.empty()) return ochir(provayder);
  const std::int32_t holat = chegaralangan([&](GCancellable* bekor) -> std::int32_t {
    Xato xato;
    auto s = xizmat(bekor, xato);
    if (!s) return kod(xato.get());
    SecretValue* qiymat = secret_value_new(kalit.data(), static_cast<gssize>(kalit.size()), "text/plain");
    GError* e = nullptr;
    // The service replaces an item with the same attributes in the collection.
    const gboolean ok = secret_service_store_sync(s.get(), sxema(), belgilar(provayder).get(),
                                                  SECRET_COLLECTION_DEFAULT, yorliq(provayder).c_str(), qiymat,
                                                  bekor, &e);
    secret_value_unref(qiymat);
    xato.reset(e);
    return ok ? 0 : kod(xato.get());
  });
  if (holat != 0) VumraLog::write("keychain: saqlash xatosi, kod " + std::to_string(holat));
  return holat;
}

std::int32_t ochir(std::string_view provayder) {
  const std::int32_t holat = chegaralangan([&](GCancellable* bekor) -> std::int32_t {
    Xato xato;
    auto s = xizmat(bekor, xato);
    if (!s) return kod(xato.get());
    GError* e = nullptr;
    // False without an error means nothing matched, which is what was wanted.
    secret_service_clear_sync(s.get(), sxema(), belgilar(provayder).get(), bekor, &e);
    xato.reset(e);
    return xato ? kod(xato.get()) : 0;
  });
  if (holat != 0) VumraLog::write("keychain: oʻchirish xatosi, kod " + std::to_string(holat));
  return holat;
}

}  // namespace zarvo::Kalitlar
