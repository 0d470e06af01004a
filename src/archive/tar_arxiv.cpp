#include "archive/tar_arxiv.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/remove_tree.h"
#include "core/unique_fd.h"

namespace zarvo {

namespace {

constexpr std::size_t kBlok = 512;

struct Gz {
  gzFile f = nullptr;
  ~Gz() {
    if (f) gzclose(f);
  }
};

std::string_view maydon(const char* p, std::size_t n) { return {p, ::strnlen(p, n)}; }

std::optional<std::uint64_t> sakkizlik(const char* p, std::size_t n) {
  std::string_view s = maydon(p, n);
  std::uint64_t v = 0;
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool raqam = false;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '7'; ++i) {
    if (v > (UINT64_MAX >> 3)) return std::nullopt;
    v = (v << 3) | static_cast<std::uint64_t>(s[i] - '0');
    raqam = true;
  }
  for (; i < s.size(); ++i) {
    if (s[i] != ' ') return std::nullopt;
  }
  if (!raqam) return std::nullopt;
  return v;
}

bool nazoratYigindisi(const unsigned char* b) {
  std::optional<std::uint64_t> kutilgan = sakkizlik(reinterpret_cast<const char*>(b) + 148, 8);
  if (!kutilgan) return false;
  std::uint64_t s = 0;
  for (std::size_t i = 0; i < kBlok; ++i) s += (i >= 148 && i < 156) ? ' ' : b[i];
  return s == *kutilgan;
}

// A member path split as tar splits it for --strip-components: at slashes, empty pieces dropped, a
// "." a piece like any other. The first `tashla` pieces are dropped (as tar drops them, so
// "./model.bin" loses its "."), then the "." pieces left, which name no folder of their own: the
// folder itself ("./") has none left. Nothing for an empty or absolute path or a ".." piece,
// whether dropped or kept. A NUL byte (possible in a pax record) is refused too: the system would
// end the name there, so "..\0" would act as "..". `chuqurlik` counts the pieces other than "."
// before any are dropped; collecting stops after the first one beyond `chegara`, so a path of a
// million pieces costs no more than a short one.
struct AzoYoli {
  std::vector<std::string> qismlar;
  std::size_t chuqurlik = 0;
  bool qisqa = false;   // fewer pieces than `tashla`: tar skips the member
  bool siyrak = false;  // a piece names GNU tar's folder of a sparse member, dropped or kept
};

std::optional<AzoYoli> qismlar(std::string_view yol, std::size_t tashla, std::size_t chegara) {
  if (yol.empty() || yol.front() == '/' || yol.find('\0') != std::string_view::npos) return std::nullopt;
  AzoYoli natija;
  std::size_t tashlangan = 0;
  std::size_t i = 0;
  while (i <= yol.size() && natija.chuqurlik <= chegara) {
    std::size_t j = yol.find('/', i);
    if (j == std::string_view::npos) j = yol.size();
    std::string_view q = yol.substr(i, j - i);
    i = j + 1;
    if (q.empty()) continue;
    if (q == "..") return std::nullopt;
    if (q != ".") {
      ++natija.chuqurlik;
      natija.siyrak = natija.siyrak || q.starts_with("GNUSparseFile.");
    }
    if (tashlangan < tashla) {
      ++tashlangan;
      continue;
    }
    if (q != ".") natija.qismlar.emplace_back(q);
  }
  natija.qisqa = tashlangan < tashla;
  return natija;
}

// A name for an error text: outside names may be a mebibyte long. Cut on a character boundary.
std::string qisqa(const std::string& nom) {
  constexpr std::size_t kUzunlik = 200;
  if (nom.size() <= kUzunlik) return nom;
  std::size_t n = kUzunlik;
  while (n > 0 && (static_cast<unsigned char>(nom[n]) & 0xC0) == 0x80) --n;
  return nom.substr(0, n) + "…";
}

// Whether a link target stays inside the folder. Only downward targets are allowed: one link
// resolved through another could otherwise climb out with a "..".
bool ichidami(std::string_view nishon) {
  if (nishon.empty() || nishon.front() == '/' || nishon.find('\0') != std::string_view::npos) return false;
  std::size_t i = 0;
  while (i <= nishon.size()) {
    std::size_t j = nishon.find('/', i);
    if (j == std::string_view::npos) j = nishon.size();
    if (nishon.substr(i, j - i) == "..") return false;
    i = j + 1;
  }
  return true;
}

class Ochuvchi {
 public:
  Ochuvchi(gzFile gz, int ildiz, std::uint64_t chegara, std::uint64_t arxivHajmi,
           const std::function<void(double)>& jarayon, const TarTartibi& tartib)
      : gz_(gz), ildiz_(ildiz), chegara_(chegara), arxivHajmi_(arxivHajmi), jarayon_(jarayon), tartib_(tartib) {}

  bool och(std::string& xato) {
    std::optional<std::string> uzunNom, uzunNishon;
    std::array<unsigned char, kBlok> b{};
    int bosh = 0;
    for (;;) {
      if (!oqi(b.data(), kBlok, xato)) return false;
      if (std::all_of(b.begin(), b.end(), [](unsigned char c) { return c == 0; })) {
        if (++bosh == 2) return oxirigacha(xato);
        continue;
      }
      if (bosh) return yomon(xato, "boʻsh blokdan keyin yozuv");
      if (!sana(xato)) return false;
      if (!nazoratYigindisi(b.data())) return yomon(xato, "sarlavha buzilgan");
      const char* h = reinterpret_cast<const char*>(b.data());
      std::optional<std::uint64_t> hajm = sakkizlik(h + 124, 12);
      std::optional<std::uint64_t> rejim = sakkizlik(h + 100, 8);
      if (!hajm || !rejim) return yomon(xato, "sarlavha buzilgan");
      char tur = h[156];
      std::string nom(maydon(h, 100));
      if (maydon(h + 257, 6) == "ustar" && h[345]) nom = std::string(maydon(h + 345, 155)) + "/" + nom;
      std::string nishon(maydon(h + 157, 100));

      if (tur == 'L' || tur == 'K' || tur == 'x' || tur == 'g') {
        if (*hajm > (1u << 20)) return yomon(xato, "kengaytma juda katta");
        std::string matn;
        if (!malumot(*hajm, &matn, -1, xato)) return false;
        if (tur == 'L') uzunNom = std::string(maydon(matn.data(), matn.size()));
        if (tur == 'K') uzunNishon = std::string(maydon(matn.data(), matn.size()));
        if (tur == 'x') {
          switch (pax(matn, uzunNom, uzunNishon)) {
            case Pax::yaxshi: break;
            case Pax::buzilgan: return yomon(xato, "pax yozuvi buzilgan");
            case Pax::siyrak: return yomon(xato, "siyrak (sparse) fayllar qoʻllanmaydi");
          }
        }
        continue;
      }
      if (uzunNom) nom = *std::exchange(uzunNom, std::nullopt);
      if (uzunNishon) nishon = *std::exchange(uzunNishon, std::nullopt);
      if (!azo(tur, nom, nishon, *hajm, *rejim, xato)) return false;
    }
  }

 private:
  static bool yomon(std::string& xato, std::string sabab) {
    xato = std::move(sabab);
    return false;
  }

  // Counts one header or one folder made against the limit.
  bool sana(std::string& xato) {
    if (++yozuvlar_ > tartib_.yozuvlarChegarasi) return yomon(xato, "arxivda yozuvlar juda koʻp");
    return true;
  }

  // Reads the rest of the stream after the tar end blocks (the padding of the last record), so
  // that zlib checks the gzip trailer: a stream without its checksum and length is refused. The
  // padding counts against the size limit.
  bool oxirigacha(std::string& xato) {
    for (;;) {
      const int k = gzread(gz_, bufer_.data(), static_cast<unsigned>(bufer_.size()));
      // At the end of the input gzread answers 0 even in the middle of a stream; gzerror then
      // says Z_BUF_ERROR instead of Z_OK.
      int holat = Z_OK;
      if (k == 0) gzerror(gz_, &holat);
      if (k == 0 && holat == Z_OK) return true;
      if (k <= 0) return yomon(xato, "gzip oqimi nazorat yigʻindisisiz tugadi yoki buzilgan");
      jami_ += static_cast<std::uint64_t>(k);
      if (jami_ > chegara_) return yomon(xato, "arxiv ochilganda juda katta");
    }
  }

  bool oqi(unsigned char* p, std::size_t n, std::string& xato) {
    while (n > 0) {
      int k = gzread(gz_, p, static_cast<unsigned>(std::min<std::size_t>(n, 1 << 20)));
      if (k <= 0) return yomon(xato, "arxiv oxiri kutilmaganda keldi yoki buzilgan");
      p += k;
      n -= static_cast<std::size_t>(k);
    }
    if (jarayon_ && arxivHajmi_ > 0) {
      double ulush = static_cast<double>(gzoffset(gz_)) / static_cast<double>(arxivHajmi_);
      jarayon_(std::min(1.0, ulush));
    }
    return true;
  }

  // Reads a member's data (padded to whole blocks) into matn (its size known: at most a mebibyte)
  // or the file descriptor fd.
  bool malumot(std::uint64_t hajm, std::string* matn, int fd, std::string& xato) {
    if (matn) matn->reserve(static_cast<std::size_t>(hajm));
    std::uint64_t qolgan = (hajm + kBlok - 1) / kBlok * kBlok;
    std::uint64_t foydali = hajm;
    while (qolgan > 0) {
      std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(qolgan, bufer_.size()));
      if (!oqi(bufer_.data(), n, xato)) return false;
      std::size_t k = static_cast<std::size_t>(std::min<std::uint64_t>(foydali, n));
      if (matn) matn->append(reinterpret_cast<const char*>(bufer_.data()), k);
      for (std::size_t yozilgan = 0; fd >= 0 && yozilgan < k;) {
        ssize_t w = ::write(fd, bufer_.data() + yozilgan, k - yozilgan);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return yomon(xato, std::string("yozib boʻlmadi: ") + std::strerror(errno));
        yozilgan += static_cast<std::size_t>(w);
      }
      foydali -= k;
      qolgan -= n;
    }
    return true;
  }

  enum class Pax { yaxshi, buzilgan, siyrak };

  static Pax pax(std::string_view matn, std::optional<std::string>& nom, std::optional<std::string>& nishon) {
    while (!matn.empty()) {
      std::size_t bo = matn.find(' ');
      if (bo == std::string_view::npos || bo == 0) return Pax::buzilgan;
      std::size_t uzunlik = 0;
      for (char c : matn.substr(0, bo)) {
        if (c < '0' || c > '9' || uzunlik > matn.size()) return Pax::buzilgan;
        uzunlik = uzunlik * 10 + static_cast<std::size_t>(c - '0');
      }
      if (uzunlik <= bo + 1 || uzunlik > matn.size() || matn[uzunlik - 1] != '\n') return Pax::buzilgan;
      std::string_view yozuv = matn.substr(bo + 1, uzunlik - bo - 2);
      std::size_t teng = yozuv.find('=');
      if (teng == std::string_view::npos) return Pax::buzilgan;
      std::string_view kalit = yozuv.substr(0, teng), qiymat = yozuv.substr(teng + 1);
      if (kalit == "path") nom = std::string(qiymat);
      else if (kalit == "linkpath") nishon = std::string(qiymat);
      else if (kalit == "size") return Pax::buzilgan;  // sizes beyond the header's field are not expected here
      else if (kalit.starts_with("GNU.sparse.")) return Pax::siyrak;
      matn.remove_prefix(uzunlik);
    }
    return Pax::yaxshi;
  }

  // Opens (creating when needed) every folder on the way, never following a symbolic link.
  std::optional<UniqueFd> papkaniOch(const std::vector<std::string>& q, std::size_t n, std::string& xato) {
    UniqueFd joriy(::fcntl(ildiz_, F_DUPFD_CLOEXEC, 0));
    for (std::size_t i = 0; i < n; ++i) {
      if (::mkdirat(joriy.get(), q[i].c_str(), 0755) == 0) {
        if (!sana(xato)) return std::nullopt;
      } else if (errno != EEXIST) {
        yomon(xato, "papka yaratilmadi: " + qisqa(q[i]));
        return std::nullopt;
      }
      UniqueFd keyingi(::openat(joriy.get(), q[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (keyingi.get() < 0) {
        yomon(xato, "yoʻl papka emas: " + qisqa(q[i]));
        return std::nullopt;
      }
      joriy = std::move(keyingi);
    }
    return joriy;
  }

  bool azo(char tur, const std::string& nom, const std::string& nishon, std::uint64_t hajm, std::uint64_t rejim,
           std::string& xato) {
    // Old archives mark a folder by the slash ending a regular member's name; tar reads it so.
    if ((tur == '0' || tur == '\0' || tur == '7') && nom.ends_with('/')) tur = '5';
    const bool fayl = tur == '0' || tur == '\0' || tur == '7';
    const bool tashlanadi = fayl || tur == '5' || tur == '2';
    std::optional<AzoYoli> yol = qismlar(nom, tashlanadi ? tartib_.tashlanadiganQismlar : 0, kTarEngChuqurlik);
    if (!yol) return yomon(xato, "xavfli yoʻl: " + qisqa(nom));
    if (yol->chuqurlik > kTarEngChuqurlik) return yomon(xato, "yoʻl juda chuqur: " + qisqa(nom));
    // GNU tar's sparse members in a pax archive, read as plain members, hide in a
    // "GNUSparseFile.<n>" folder.
    if (yol->siyrak) return yomon(xato, "siyrak (sparse) fayllar qoʻllanmaydi: " + qisqa(nom));
    if (tur == '2' && !tartib_.havolalar) return yomon(xato, std::string("ruxsat etilmagan yozuv turi: ") + qisqa(nom));
    const std::vector<std::string>& q = yol->qismlar;
    // Nothing left of the name once pieces were dropped: tar skips the member.
    if (tartib_.tashlanadiganQismlar > 0 && tashlanadi && (yol->qisqa || q.empty()))
      return malumot(hajm, nullptr, -1, xato);
    // "tar -C dir ." archives begin with the folder itself.
    if (q.empty() && tur == '5' && hajm == 0) return true;
    if (q.empty()) return yomon(xato, "xavfli yoʻl: " + qisqa(nom));
    if (fayl) {
      jami_ += hajm;
      if (jami_ > chegara_) return yomon(xato, "arxiv ochilganda juda katta");
      std::optional<UniqueFd> papka = papkaniOch(q, q.size() - 1, xato);
      if (!papka) return false;
      mode_t m = (rejim & 0111) ? 0755 : 0644;
      UniqueFd f(::openat(papka->get(), q.back().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, m));
      if (f.get() < 0) return yomon(xato, "fayl yaratilmadi: " + qisqa(nom));
      return malumot(hajm, nullptr, f.get(), xato);
    }
    if (hajm != 0) return yomon(xato, "kutilmagan maʼlumot: " + qisqa(nom));
    if (tur == '5') return papkaniOch(q, q.size(), xato).has_value();
    if (tur == '2') {
      if (!ichidami(nishon)) return yomon(xato, "havola tashqariga olib chiqadi: " + qisqa(nom));
      std::optional<UniqueFd> papka = papkaniOch(q, q.size() - 1, xato);
      if (!papka) return false;
      if (::symlinkat(nishon.c_str(), papka->get(), q.back().c_str()) != 0) {
        return yomon(xato, "havola yaratilmadi: " + qisqa(nom));
      }
      return true;
    }
    return yomon(xato, std::string("ruxsat etilmagan yozuv turi: ") + qisqa(nom));
  }

  gzFile gz_;
  int ildiz_;
  std::uint64_t chegara_;
  std::uint64_t arxivHajmi_;
  const std::function<void(double)>& jarayon_;
  const TarTartibi& tartib_;
  std::uint64_t jami_ = 0;
  std::size_t yozuvlar_ = 0;
  // One buffer for every member's data: archives hold thousands of small members.
  std::vector<unsigned char> bufer_ = std::vector<unsigned char>(64 * kBlok);
};

Error<ArxivXatosi> ochilmadi(std::string sabab) { return {ArxivXatosi::ochilmadi, std::move(sabab)}; }

}  // namespace

ArxivNatijasi tarGzOch(int arxiv, const std::filesystem::path& papka, const std::function<void(double)>& jarayon,
                      std::uint64_t chegara, const TarTartibi& tartib) {
  UniqueFd kirish(::fcntl(arxiv, F_DUPFD_CLOEXEC, 0));
  struct stat st {};
  if (kirish.get() < 0 || ::fstat(kirish.get(), &st) != 0 || ::lseek(kirish.get(), 0, SEEK_SET) != 0)
    return ochilmadi(std::string("arxiv oʻqilmadi: ") + std::strerror(errno));
  std::error_code ec;
  if (papka.has_parent_path()) std::filesystem::create_directories(papka.parent_path(), ec);
  if (::mkdir(papka.c_str(), 0755) != 0)
    return ochilmadi("papka yaratilmadi: " + papka.string() + " (" + std::strerror(errno) + ")");
  std::string xato;
  bool ok = false;
  {
    UniqueFd ildiz(::open(papka.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    Gz gz;
    gz.f = ildiz.get() >= 0 ? gzdopen(kirish.release(), "rb") : nullptr;
    if (!gz.f) {
      xato = "arxiv ochilmadi";
    } else {
      // Four times zlib's default; zlib allocates three times this per open, and larger reads gain
      // nothing measurable.
      gzbuffer(gz.f, 1 << 15);
      // zlib would read a file without the gzip header as it stands; tar -xzf refuses it.
      if (gzdirect(gz.f)) {
        xato = "arxiv gzip bilan siqilmagan";
      } else {
        ok = Ochuvchi(gz.f, ildiz.get(), chegara, static_cast<std::uint64_t>(st.st_size), jarayon, tartib).och(xato);
      }
      // One flush of the volume for every unpacked file and folder: a flush per member made an
      // archive of many small files take minutes.
      if (ok && ::syncfs(ildiz.get()) != 0) {
        xato = std::string("diskka yozilmadi: ") + std::strerror(errno);
        ok = false;
      }
    }
  }
  if (ok) return {};
  if (const WriteResult ochirildi = removeTree(papka); !ochirildi)
    xato += "; papka oʻchirilmadi: " + ochirildi.error().text;
  return ochilmadi(std::move(xato));
}

ArxivNatijasi tarGzOch(const std::filesystem::path& arxiv, const std::filesystem::path& papka,
                      const std::function<void(double)>& jarayon, std::uint64_t chegara, const TarTartibi& tartib) {
  UniqueFd kirish(::open(arxiv.c_str(), O_RDONLY | O_CLOEXEC));
  if (kirish.get() < 0) return ochilmadi("arxiv ochilmadi: " + arxiv.string());
  return tarGzOch(kirish.get(), papka, jarayon, chegara, tartib);
}

}  // namespace zarvo
