/*
 * Keeps one custom keybinding in GNOME's settings, made of two parts: the keys stored at a fixed
 * path, and that path's place in the list of custom keybindings. The public functions hold no
 * state between calls; each checks through bormi() that the settings can be used, then opens its
 * own objects. Writing fills the keys before listing the path, and removal takes the path off the
 * list before resetting the keys. Both end by waiting for the backend.
 */
#include "platform/dbus/gnome_shortcut.h"

#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gio.h>
#include <gio/gsettingsbackend.h>

#include <cstring>
#include <memory>
#include <vector>

namespace zarvo::GnomeShortcut {
namespace {

constexpr const char* kRoyxatSxemasi = "org.gnome.settings-daemon.plugins.media-keys";
constexpr const char* kYozuvSxemasi = "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding";
constexpr const char* kRoyxat = "custom-keybindings";

struct GObjectUnref {
  void operator()(void* p) const { g_object_unref(p); }
};
using Settings = std::unique_ptr<GSettings, GObjectUnref>;

// g_settings_new() aborts the process when a schema is not installed, so bormi() looks both up
// here before a settings object is made. TRUE also searches the parent schema sources.
bool sxemaBor(const char* id) {
  GSettingsSchemaSource* manba = g_settings_schema_source_get_default();
  if (!manba) return false;
  GSettingsSchema* sxema = g_settings_schema_source_lookup(manba, id, TRUE);
  if (!sxema) return false;
  g_settings_schema_unref(sxema);
  return true;
}

std::vector<std::string> royxat(GSettings* s) {
  std::vector<std::string> out;
  gchar** yollar = g_settings_get_strv(s, kRoyxat);
  for (gchar** y = yollar; y && *y; ++y) out.emplace_back(*y);
  g_strfreev(yollar);
  return out;
}

// The array borrows the strings of yollar, which outlive the call, and must end in a null pointer.
// The result is false when the key is not writable.
bool royxatniYoz(GSettings* s, const std::vector<std::string>& yollar) {
  std::vector<const gchar*> c;
  for (const auto& y : yollar) c.push_back(y.c_str());
  c.push_back(nullptr);
  return g_settings_set_strv(s, kRoyxat, c.data());
}

std::string matn(GSettings* s, const char* kalit) {
  gchar* v = g_settings_get_string(s, kalit);
  std::string out = v ? v : "";
  g_free(v);
  return out;
}

Error<Xato> yoqXato() { return {Xato::yoq, "GNOME klaviatura sozlamalari yoʻq"}; }

}  // namespace

bool bormi() {
  if (!sxemaBor(kRoyxatSxemasi) || !sxemaBor(kYozuvSxemasi)) return false;
  GSettingsBackend* backend = g_settings_backend_get_default();
  // Recognised by type name. The memory backend loses its values when the process ends, and the
  // null backend discards them.
  const bool saqlaydi = backend && std::strcmp(G_OBJECT_TYPE_NAME(backend), "GMemorySettingsBackend") != 0 &&
                        std::strcmp(G_OBJECT_TYPE_NAME(backend), "GNullSettingsBackend") != 0;
  if (backend) g_object_unref(backend);
  return saqlaydi;
}

std::optional<Yozuv> oqi() {
  if (!bormi()) return std::nullopt;
  Settings r(g_settings_new(kRoyxatSxemasi));
  bool bor = false;
  for (const auto& y : royxat(r.get())) bor = bor || y == kYol;
  // Keys left at kYol without a place in the list count as no shortcut.
  if (!bor) return std::nullopt;
  // This schema has no path of its own, so each entry has to be opened with one.
  Settings s(g_settings_new_with_path(kYozuvSxemasi, kYol));
  return Yozuv{matn(s.get(), "binding"), matn(s.get(), "command")};
}

Result<void, Xato> yoz(const Yozuv& yozuv) {
  if (!bormi()) return yoqXato();
  Settings s(g_settings_new_with_path(kYozuvSxemasi, kYol));
  // Stops at the first key refused, and the path is then not added to the list.
  const bool yozildi = g_settings_set_string(s.get(), "name", kNom) &&
                       g_settings_set_string(s.get(), "command", yozuv.buyruq.c_str()) &&
                       g_settings_set_string(s.get(), "binding", yozuv.tugma.c_str());
  // Listed after its keys are written: the daemon binds an entry as it appears in the list.
  Settings r(g_settings_new(kRoyxatSxemasi));
  std::vector<std::string> yollar = royxat(r.get());
  bool bor = false;
  for (const auto& y : yollar) bor = bor || y == kYol;
  // An entry already listed needs no second write: a list of one foreign path grows to two on the
  // first call and stays at two on the next.
  bool listed = bor;
  if (yozildi && !bor) {
    yollar.emplace_back(kYol);
    listed = royxatniYoz(r.get(), yollar);
  }
  g_settings_sync();
  if (!yozildi || !listed) return Error<Xato>{Xato::yozilmadi, "GNOME sozlamasi yozilmadi (qulflangan)"};
  return {};
}

Result<void, Xato> ochir() {
  if (!bormi()) return yoqXato();
  Settings r(g_settings_new(kRoyxatSxemasi));
  std::vector<std::string> yollar = royxat(r.get());
  std::vector<std::string> qolgan;
  for (auto& y : yollar)
    if (y != kYol) qolgan.push_back(std::move(y));
  // Moving strings out leaves the size of yollar unchanged, so the sizes show whether ours was
  // found. With three paths, one of them ours, 2 differs from 3 and the list is written; with none
  // ours, 3 equals 3 and this succeeds without writing.
  const bool olindi = qolgan.size() == yollar.size() || royxatniYoz(r.get(), qolgan);
  Settings s(g_settings_new_with_path(kYozuvSxemasi, kYol));
  // Reset even when the list could not be written; the result depends on the list alone.
  for (const char* kalit : {"name", "command", "binding"}) g_settings_reset(s.get(), kalit);
  g_settings_sync();
  if (!olindi) return Error<Xato>{Xato::yozilmadi, "GNOME sozlamasi yozilmadi (qulflangan)"};
  return {};
}

}  // namespace zarvo::GnomeShortcut
