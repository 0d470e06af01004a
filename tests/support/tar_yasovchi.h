// Builds gzip tar archives for tests, member by member, hostile ones included: any name, type,
// link target and mode goes into the header as given. Names longer than 100 bytes get a GNU
// long-name record.
#pragma once

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace zarvo::test {

struct TarAzo {
  std::string nom{};
  std::string malumot{};
  char tur = '0';
  std::string nishon{};
  unsigned rejim = 0644;
};

inline std::string tarSarlavha(const std::string& nom, char tur, std::size_t hajm, const std::string& nishon,
                               unsigned rejim) {
  std::string b(512, '\0');
  std::memcpy(b.data(), nom.data(), std::min<std::size_t>(nom.size(), 100));
  std::snprintf(b.data() + 100, 8, "%07o", rejim);
  std::snprintf(b.data() + 108, 8, "%07o", 0u);
  std::snprintf(b.data() + 116, 8, "%07o", 0u);
  std::snprintf(b.data() + 124, 12, "%011lo", static_cast<unsigned long>(hajm));
  std::snprintf(b.data() + 136, 12, "%011o", 0u);
  b[156] = tur;
  std::memcpy(b.data() + 157, nishon.data(), std::min<std::size_t>(nishon.size(), 100));
  std::memcpy(b.data() + 257, "ustar\0" "00", 8);
  std::memset(b.data() + 148, ' ', 8);
  unsigned s = 0;
  for (unsigned char c : b) s += c;
  std::snprintf(b.data() + 148, 8, "%06o", s);
  return b;
}

// One pax extended-header record, "<length> <key>=<value>\n", its length counting its own digits.
inline std::string paxYozuv(const std::string& kalit, const std::string& qiymat) {
  const std::string tana = " " + kalit + "=" + qiymat + "\n";
  std::size_t n = tana.size() + 1;
  while (std::to_string(n).size() + tana.size() != n) ++n;
  return std::to_string(n) + tana;
}

inline std::string tarYasa(const std::vector<TarAzo>& azolar) {
  std::string t;
  auto qosh = [&t](const std::string& malumot) {
    t += malumot;
    t.append((512 - malumot.size() % 512) % 512, '\0');
  };
  for (const TarAzo& a : azolar) {
    if (a.nom.size() > 100) {
      t += tarSarlavha("././@LongLink", 'L', a.nom.size() + 1, "", 0644);
      qosh(a.nom + '\0');
    }
    t += tarSarlavha(a.nom, a.tur, a.malumot.size(), a.nishon, a.rejim);
    qosh(a.malumot);
  }
  t.append(1024, '\0');
  return t;
}

inline std::string gzip(const std::string& baytlar) {
  std::string natija(compressBound(baytlar.size()) + 64, '\0');
  z_stream z{};
  deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(baytlar.data()));
  z.avail_in = static_cast<uInt>(baytlar.size());
  z.next_out = reinterpret_cast<Bytef*>(natija.data());
  z.avail_out = static_cast<uInt>(natija.size());
  deflate(&z, Z_FINISH);
  natija.resize(z.total_out);
  deflateEnd(&z);
  return natija;
}

inline std::string tarGz(const std::vector<TarAzo>& azolar) { return gzip(tarYasa(azolar)); }

// The members of an install tree of version v as the build makes it: the launcher and the
// application's binary (whose bytes are the version text) and share/zarvo/versiya.
inline std::vector<TarAzo> ornatmaAzolari(const std::string& v) {
  return {{.nom = "bin/zarvo", .malumot = v, .rejim = 0755},
          {.nom = "bin/zarvo-ilova", .malumot = v, .rejim = 0755},
          {.nom = "share/zarvo/versiya", .malumot = v + "\n"}};
}

}  // namespace zarvo::test
