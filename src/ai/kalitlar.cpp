#include "ai/kalitlar.h"

#include <libsecret/secret.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "ai/provayder.h"
#include "core/serial_queue.h"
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

// The kind of a GLib error: a call the bound cancelled got no answer; a bus without the service
// is not the service refusing. A failure to reach the service at all is xizmatYoq (see xizmat()).
Error<Xato> xatosi(const GError* e) {
  if (!e) return {Xato::rad, "kod -1"};
  if (g_error_matches(e, G_IO_ERROR, G_IO_ERROR_CANCELLED))
    return {Xato::javobYoq, "javob kelmadi (" + std::to_string(int(kChegaraSoniya)) + " s)"};
  if (g_error_matches(e, SECRET_ERROR, SECRET_ERROR_IS_LOCKED))
    return {Xato::qulflangan, "kalitlar toʻplami qulflangan"};
  const Xato tur = e->domain == G_DBUS_ERROR ? Xato::xizmatYoq : Xato::rad;
  return {tur, "kod " + std::to_string(e->code != 0 ? e->code : -1) + ": " + e->message};
}

// The one thread every libsecret call runs on. GIO ties the D-Bus proxies it makes to the calling
// thread's default main context; on the worker pool's threads, which run Qt's GLib event dispatcher
// and end when idle, each lookup left a few of GIO's blocks behind. On a thread of its own that GLib
// sees from start to end, nothing is left. Joined when the process ends.
SerialQueue& ip() {
  static SerialQueue q("keyring");
  return q;
}

// Runs f(cancellable) on the keyring's thread and cancels it once kChegaraSoniya has passed: D-Bus
// calls to a service that never answers, or a prompt nobody can see, must not hold the caller.
template <typename F>
auto chegaralangan(F f) {
  std::optional<decltype(f(nullptr))> natija;
  ip().sync([&] {
    std::unique_ptr<GCancellable, GObjectUnref> bekor(g_cancellable_new());
    std::mutex mu;
    std::condition_variable cv;
    bool tugadi = false;
    std::thread qorovul([&] {
      std::unique_lock lock(mu);
      if (!cv.wait_for(lock, std::chrono::duration<double>(kChegaraSoniya), [&] { return tugadi; }))
        g_cancellable_cancel(bekor.get());
    });
    natija.emplace(f(bekor.get()));
    {
      std::lock_guard lock(mu);
      tugadi = true;
    }
    cv.notify_one();
    qorovul.join();
  });
  return std::move(*natija);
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
    case Xato::rad: break;
  }
  return boshi + " (" + xato.text + ").";
}

Result<std::string, Xato> oqi(std::string_view provayder) {
  return logla(chegaralangan([&](GCancellable* bekor) { return oqiIchida(provayder, bekor); }), "oʻqish");
}

Result<void, Xato> saqla(std::string_view provayder, std::string_view kalit) {
  if (kalit.empty()) return ochir(provayder);
  return logla(chegaralangan([&](GCancellable* bekor) { return saqlaIchida(provayder, kalit, bekor); }), "saqlash");
}

Result<void, Xato> ochir(std::string_view provayder) {
  return logla(chegaralangan([&](GCancellable* bekor) { return ochirIchida(provayder, bekor); }), "oʻchirish");
}

}  // namespace zarvo::Kalitlar
