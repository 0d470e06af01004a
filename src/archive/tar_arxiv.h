// Safe unpacking of a gzip-compressed tar archive (ustar, GNU long names, pax path records).
//
// tarGzOch() unpacks the archive read from the open descriptor `arxiv` (from its first byte, so
// the caller can unpack the very bytes it has checked; the descriptor stays open), or from the
// file at a path, into `papka`, which it creates and which must not exist yet. The archive must be
// gzip-compressed (a plain tar is refused, as tar -xzf refuses it) and its gzip stream must end
// with its checksum and length trailer, read after the tar end blocks. Nothing is ever
// written outside `papka`: a member with an absolute path or a ".." piece, a symbolic link whose
// target is absolute or holds a ".." piece, a hard link, a device or a FIFO, a member that would
// pass through a symbolic link or replace an earlier member, a member name of more than
// kTarEngChuqurlik pieces, a sparse member (type 'S', "GNU.sparse.*" pax records, a
// "GNUSparseFile.<n>" piece: tar would make a different file of it), a damaged header, more than
// `chegara` unpacked bytes (file data and the stream's padding after the end blocks) or more than
// tartib.yozuvlarChegarasi headers and folders made ends the unpacking with an error. A
// regular member whose name ends in "/" is a folder, as tar reads old archives. Files get mode 0755
// when the archive marks them executable, else 0644; folders 0755; owners are never set. Every
// file and folder is flushed to disk (one syncfs of their volume) before it succeeds. On an
// error the partly filled `papka` is removed (removeTree, whatever its depth); when even that
// fails, the error's text says so too. The text gives the reason in Uzbek.
// `jarayon`, when set, gets the fraction of the compressed file read so far, on the calling
// thread. Blocking; any thread.
//
// `tartib` narrows it further: tashlanadiganQismlar leading path pieces are dropped from every
// member name (as tar's --strip-components does, a "." counting as a piece, so that "./model.bin"
// of an archive packed from inside its folder becomes "model.bin"; members left without a name are
// skipped), and
// without havolalar a symbolic link member is refused too, so only files and folders come out;
// yozuvlarChegarasi caps the headers (members, long-name and pax records alike) plus the folders
// the unpacking makes, those named by members and those on the way to them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>

#include "core/result.h"

namespace zarvo {

// The most pieces a member name may have (before any are dropped): a model or an install tree
// needs a handful.
inline constexpr std::size_t kTarEngChuqurlik = 32;

struct TarTartibi {
  std::size_t tashlanadiganQismlar = 0;
  bool havolalar = true;
  std::size_t yozuvlarChegarasi = 10'000;
};

// One kind: every caller reports the reason and treats the archive as unusable, whatever failed.
enum class ArxivXatosi { ochilmadi };

using ArxivNatijasi = Result<void, ArxivXatosi>;

ArxivNatijasi tarGzOch(int arxiv, const std::filesystem::path& papka, const std::function<void(double)>& jarayon = {},
                      std::uint64_t chegara = 4ull << 30, const TarTartibi& tartib = {});
ArxivNatijasi tarGzOch(const std::filesystem::path& arxiv, const std::filesystem::path& papka,
                      const std::function<void(double)>& jarayon = {}, std::uint64_t chegara = 4ull << 30,
                      const TarTartibi& tartib = {});

}  // namespace zarvo
