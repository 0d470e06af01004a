// Whether a base address would carry the API key over the network unencrypted: a plain "http://"
// address whose host is not this machine (localhost, 127.0.0.0/8, ::1). Addresses that are not
// http at all answer false: they either use TLS or are refused by the client. Pure; any thread.
#pragma once

#include <string_view>

namespace zarvo {

bool ochiqYuboriladimi(std::string_view baseURL);

}  // namespace zarvo
