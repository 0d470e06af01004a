// MediaXato: why a media file could not be measured or read. Its error carries the Uzbek message
// the user sees.
#pragma once

#include <string_view>

#include "core/result.h"

namespace zarvo {

// ozgardi: the file changed or went away while a job read it.
enum class MediaXato { ochilmadi, audioYoliYoq, bosh, oqishXatosi, bekorQilindi, ozgardi };

// The error of that kind with its message; for ochilmadi, kengaytma is the file's extension,
// lower-cased, without the dot.
Error<MediaXato> mediaXatosi(MediaXato tur, std::string_view kengaytma = {});

template <class T>
using MediaNatija = Result<T, MediaXato>;

}  // namespace zarvo
