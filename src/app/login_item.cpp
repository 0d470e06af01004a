/*
 * Reads and writes the desktop entry that starts the program at login. Writing builds the Exec
 * value in two layers, argument quoting inside string escaping, and reading peels them off in
 * reverse, so that a path written here compares equal when read back. Whether the entry is on is
 * worked out from the file at each call, with nothing cached. Switching on and updating a moved
 * program share one writer.
 */
#include "app/login_item.h"

#include <cstdlib>
#include <sstream>

#include "core/atomic_file.h"
#include "core/vumra_log.h"
#include "core/yollar.h"
#include "update/ornatish_joylashuvi.h"

namespace zarvo {
namespace {

// The result is a view into the caller's text, so that text must outlive it. A trailing carriage
// return is dropped too, which lets files with CRLF line ends parse.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Desktop Entry string values escape backslashes and control characters.
std::string qiymatniKodla(std::string_view s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

// Reverses qiymatniKodla and also accepts \s for a space. An unknown escape keeps its backslash,
// and so does a lone backslash at the end, so no character is lost.
std::string qiymatniOch(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    switch (s[++i]) {
      case 's': out += ' '; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case '\\': out += '\\'; break;
      default: out += '\\'; out += s[i];
    }
  }
  return out;
}

Error<LoginItemError> xato(LoginItemError tur, std::string matn) {
  VumraLog::write("login item xato: " + matn);
  return {tur, std::move(matn)};
}

// Equal text matches even if the file no longer exists. Otherwise the two paths must lead to the
// same file, links followed; an error, such as a missing file, counts as different.
bool birXil(const std::string& a, const std::filesystem::path& b) {
  if (a == b.string()) return true;
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec);
}

}  // namespace

std::filesystem::path LoginItem::dasturYoli(const std::filesystem::path& exe) {
  if (const char* app = std::getenv("APPIMAGE"); app && app[0] == '/') return app;
  // A version's own folder is removed by a later update.
  if (auto joylashuv = OrnatishJoylashuvi::dasturdan(exe)) return joylashuv->dastur();
  return exe;
}

LoginItem LoginItem::joriy(const std::filesystem::path& exe) { return LoginItem(Yollar::autostart(), dasturYoli(exe)); }

bool LoginItem::yigishdanmi(const std::filesystem::path& exe) {
  std::error_code ec;
  // Links are resolved first, since the default argument is itself a link whose parent folders say
  // nothing of the build. For /p/build/bin/zarvo the file looked for is /p/build/CMakeCache.txt.
  const std::filesystem::path yol = std::filesystem::canonical(exe, ec);
  return !ec && std::filesystem::is_regular_file(yol.parent_path().parent_path() / "CMakeCache.txt", ec);
}

std::string LoginItem::execQiymati(const std::filesystem::path& dastur) {
  // Quoting first (inside double quotes " ` $ \ take a backslash, % is doubled as a field code),
  // then the string-value escaping of the whole value, as the Desktop Entry rules order them.
  std::string q = "\"";
  for (char c : dastur.string()) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') q += '\\';
    if (c == '%') q += '%';
    q += c;
  }
  q += "\" ";
  q += autostartArgumenti;
  // For /opt/a$b the quoting gives "/opt/a\$b" and this step doubles the backslash, giving
  // "/opt/a\\$b", each followed by the argument.
  return qiymatniKodla(q);
}

// Undoes execQiymati from the outside in: string escapes, then quotes, then doubled percent signs.
// Arguments after the first are ignored.
std::optional<std::string> LoginItem::execDasturi(std::string_view exec) {
  const std::string s = qiymatniOch(exec);
  std::size_t i = s.find_first_not_of(" \t");
  if (i == std::string::npos) return std::nullopt;
  std::string arg;
  if (s[i] == '"') {
    for (++i;; ++i) {
      // The closing quote is missing, so the value is malformed.
      if (i >= s.size()) return std::nullopt;
      if (s[i] == '"') break;
      if (s[i] == '\\' && i + 1 < s.size()) ++i;
      arg += s[i];
    }
  } else {
    for (; i < s.size() && s[i] != ' ' && s[i] != '\t'; ++i) arg += s[i];
  }
  std::string out;
  for (std::size_t k = 0; k < arg.size(); ++k) {
    out += arg[k];
    // Skips the second of a doubled percent sign, so 5%% becomes 5%; a single one is kept as it
    // is.
    if (arg[k] == '%' && k + 1 < arg.size() && arg[k + 1] == '%') ++k;
  }
  return out;
}

// Returns nothing when the file can't be read. A readable file without a usable Exec still gives a
// record, with dastur empty, and callers must check for that.
std::optional<LoginItem::Yozuv> LoginItem::oqi() const {
  auto matn = readWholeFile(fayl_);
  if (!matn) return std::nullopt;
  Yozuv y;
  bool guruhda = false;
  std::istringstream in(*matn);
  std::string line;
  while (std::getline(in, line)) {
    std::string_view l = trim(line);
    if (l.empty() || l.front() == '#') continue;
    if (l.front() == '[') {
      guruhda = l == "[Desktop Entry]";
      continue;
    }
    const auto eq = l.find('=');
    // Keys count only inside the [Desktop Entry] group; those of other groups, such as desktop
    // actions, may carry an Exec of their own.
    if (!guruhda || eq == std::string_view::npos) continue;
    const std::string_view kalit = trim(l.substr(0, eq));
    const std::string_view qiymat = trim(l.substr(eq + 1));
    // Either key can only switch the entry off, so a later line does not switch it back on. Of
    // several Exec lines the last one counts.
    if (kalit == "Hidden" && qiymat == "true") y.yoqilgan = false;
    else if (kalit == "X-GNOME-Autostart-enabled" && qiymat == "false") y.yoqilgan = false;
    else if (kalit == "Exec") y.dastur = execDasturi(qiymat);
  }
  return y;
}

bool LoginItem::isEnabled() const {
  auto y = oqi();
  return y && y->yoqilgan && y->dastur && birXil(*y->dastur, dastur_);
}

LoginItem::Natija LoginItem::yoz() const {
  const std::string matn = "[Desktop Entry]\nType=Application\nName=Zarvo\nExec=" + execQiymati(dastur_) +
                           "\nIcon=zarvo\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
  std::error_code ec;
  std::filesystem::create_directories(fayl_.parent_path(), ec);
  if (ec) return xato(LoginItemError::folder, "papka yaratilmadi: " + fayl_.parent_path().string() + ": " + ec.message());
  if (const WriteResult yozildi = writeFileAtomically(fayl_, matn, 0644); !yozildi)
    return xato(LoginItemError::write, yozildi.error().text);
  return {};
}

// An entry that runs another program counts as off: switching on overwrites it, and switching off
// leaves it in place.
LoginItem::Natija LoginItem::set(bool on) const {
  if (on == isEnabled()) return {};
  if (on) return yoz();
  std::error_code ec;
  std::filesystem::remove(fayl_, ec);
  if (ec) return xato(LoginItemError::remove, ec.message());
  return {};
}

void LoginItem::eskiRoyxatdanKochir() const {
  auto y = oqi();
  // A missing or switched-off entry is left alone, so launching the program never turns this
  // setting on. An entry that is on but has an unreadable Exec is rewritten like one for a moved
  // program.
  if (!y || !y->yoqilgan || (y->dastur && birXil(*y->dastur, dastur_))) return;
  VumraLog::write("login item: dastur koʻchgan, autostart yozuvi yangilanmoqda");
  yoz();
}

}  // namespace zarvo
