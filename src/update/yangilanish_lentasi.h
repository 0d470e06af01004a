// The update feed: an RSS 2.0 document whose items describe releases. Each item carries
//   <title>, <description> (release notes, HTML), <link> (a web page),
//   <zarvo:versiya>1.3.0</zarvo:versiya>                 the version (required),
//   <zarvo:arxitektura>x86_64</zarvo:arxitektura>        optional: only for that machine,
//   <zarvo:faqatMalumot/>                                optional: an information-only release,
//   <enclosure url="…" length="…" zarvo:imzo="…"/>        the archive, its exact length and the
//                                                        Base64 Ed25519 signature of its bytes.
// An item that breaks a rule (bad version, an archive without a whole positive length of at most
// kEngKattaArxiv or a 64-byte signature, an information-only item with an archive) is skipped; the
// rest of the feed still counts.
// Pure functions, safe on any thread; the XML parser expands no external entities.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "update/updater.h"

namespace zarvo::YangilanishLentasi {

// The largest archive an item may announce: a release is tens of megabytes, and the whole archive is
// held in memory while its signature is checked.
inline constexpr std::int64_t kEngKattaArxiv = 512ll << 20;

// The usable items for the machine named arx (Tizim::arxitektura() names this one), in feed order;
// none when the text is not an RSS feed.
std::optional<std::vector<UpdateItem>> oqi(std::string_view xml, std::string_view arx);

// The newest item that ranks above joriyVersiya; the first of equals wins.
std::optional<UpdateItem> engYangisi(const std::vector<UpdateItem>& elementlar, std::string_view joriyVersiya);

}  // namespace zarvo::YangilanishLentasi
