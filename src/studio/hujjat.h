// Hujjat: one studio document, the record kept in its folder's "hujjat.json". MatnTuri: which of
// a document's two texts is meant, and the name of its file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zarvo {

struct Hujjat {
  std::string id;         // canonical upper-case UUID; also the name of the document's folder
  std::string manbaNomi;  // the source file's name, extension included
  std::string manbaYol;   // the source file's full path at transcription time
  double davomiylik = 0;  // the source's duration in seconds, measured before transcription
  double yaratilgan = 0;  // wall-clock seconds since 1970; whole seconds once read back from disk

  bool operator==(const Hujjat&) const = default;
};

// chiroyli: the cleaned, paragraphed text ("matn"); xom: the segment texts joined by blanks ("xom").
enum class MatnTuri { chiroyli, xom };

// The raw value: "matn" or "xom".
std::string_view matnTuriQiymati(MatnTuri tur);
// Exactly "matn" or "xom" (case-sensitive); none for anything else.
std::optional<MatnTuri> matnTuriDan(std::string_view qiymat);

}  // namespace zarvo
