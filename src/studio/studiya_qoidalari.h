// The studio section's rules that need no window: when a file is refused, how the progress and the
// export name read, and which instructions and texts count as empty. Pure functions; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zarvo::StudiyaQoidalari {

// An alert's title and text.
struct Rad {
  std::string sarlavha;
  std::string matn;
};

// What the studio checks before it takes a file, in this order: the speech model is ready, no file
// job runs, no dictation is busy, no AI action runs. The first that fails gives its alert.
std::optional<Rad> radSababi(bool modelTayyor, bool ishBor, bool diktovkaFaol, bool amalBor);

// The phase, two spaces, the fraction as whole per cent (cut, not rounded) and "%".
std::string progressMatni(double fraction, std::string_view bosqich);

// The source name without its last extension, with ".txt": "a.b.mp3" → "a.b.txt".
std::string eksportNomi(std::string_view manbaNomi);

// The instruction with spaces and tabs cut from both ends; line breaks stay.
std::string sorovniKes(std::string_view sorov);

// True when the text holds nothing but white space and line breaks.
bool boshmi(std::string_view matn);

}  // namespace zarvo::StudiyaQoidalari
