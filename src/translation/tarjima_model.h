// TarjimaModel: where the installed translation model lives, which files make it complete, how big
// the download and the unpacked model are, and whether a volume has room for them.
// Pure queries of the file system, safe from any thread; none reports an error.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>

namespace zarvo::TarjimaModel {

// The files the model folder must hold, each a regular, non-empty file (a symbolic link does not
// count). Other files are ignored.
inline constexpr std::array<const char*, 4> kerakliFayllar = {"model.bin", "shared_vocabulary.json",
                                                             "sentencepiece.bpe.model", "config.json"};
inline constexpr std::int64_t taxminiyBayt = 3'114'748'195;  // the archive, until the server names its size
// The archive's size as the windows that offer the download say it (the banner, the download's note).
inline constexpr const char* yuklashHajmi = "3,1 GB";
inline constexpr std::int64_t ochilganBayt = 3'366'822'263;  // the unpacked model
inline constexpr std::int64_t kerakliJoy = taxminiyBayt + ochilganBayt;  // both at once

// Whether the folder holds every required file; false for a folder that does not exist.
bool tayyormi(const std::filesystem::path& papka);
// Whether the volume holding joy has at least kerak bytes available to this user (equal counts as
// enough); true when the volume cannot be asked.
bool yetarliJoyBormi(const std::filesystem::path& joy, std::int64_t kerak);

}  // namespace zarvo::TarjimaModel
