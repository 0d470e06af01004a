// hajmMatni: a byte amount as every window writes sizes: decimal megabytes, or gigabytes from 10^9
// bytes up, with the Uzbek decimal comma whatever the locale: "823,4 MB", "3,11 GB", "0,01 MB"
// below a megabyte, "0 MB" for none or less. Pure; any thread.
#pragma once

#include <cstdint>
#include <string>

namespace zarvo {

std::string hajmMatni(std::int64_t bayt);

}  // namespace zarvo
