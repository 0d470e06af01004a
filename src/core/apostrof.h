// The apostrophe style of recognised text: `standart` writes ʻ (U+02BB) after o, O, g, G and
// ʼ (U+02BC) elsewhere; `oddiy` writes the ASCII apostrophe everywhere.
#pragma once

namespace zarvo {

enum class Apostrof { standart, oddiy };

}  // namespace zarvo
