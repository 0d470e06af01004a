/*
 * Compares segments by exact times and by Unicode text, so a precomposed letter equals the same
 * letter written with a combining mark.
 */
#include "engine/segment.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

namespace zarvo {
namespace {

bool canonicallyEqual(const std::string& a, const std::string& b) {
  if (a == b) return true;
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  // Without ICU's NFC data, texts with different bytes count as unequal.
  if (U_FAILURE(status)) return false;
  auto na = nfc->normalize(icu::UnicodeString::fromUTF8(a), status);
  auto nb = nfc->normalize(icu::UnicodeString::fromUTF8(b), status);
  return U_SUCCESS(status) && na == nb;
}

}  // namespace

bool operator==(const Segment& a, const Segment& b) {
  return a.t0 == b.t0 && a.t1 == b.t1 && canonicallyEqual(a.matn, b.matn);
}

}  // namespace zarvo
