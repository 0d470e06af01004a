// Reading a server-sent-event answer: SSEQatorlar cuts the bytes into lines, SSEVeri gathers the
// data lines of each event (a JSON object may span several), and openaiVeri and anthropicVeri give
// an event's meaning in the two request styles (openaiSSE and anthropicSSE: that of a single data
// line). Pure; one SSEQatorlar and one SSEVeri per stream.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace zarvo {

struct SSEHodisa {
  enum class Tur {
    matn,    // a piece of the answer (never empty)
    tugadi,  // the answer is complete: read no further
    otkaz,   // nothing of use on this line
    xato,    // the provider reports an error inside the stream; matn = its message (may be empty)
  };
  Tur tur = Tur::otkaz;
  std::string matn;
};

// Data "[DONE]" ends; a data object with a top-level "error" is an error; the first choice's
// non-empty delta.content is text; anything else is skipped. Blanks around the data do not count.
SSEHodisa openaiVeri(std::string_view veri);

// A data object of type "message_stop" ends, "error" is an error, "content_block_delta" with a
// non-empty text_delta is text; anything else (pings, "[DONE]") is skipped.
SSEHodisa anthropicVeri(std::string_view veri);

// The same for one line: the data after "data:", any other line (event, comment) is skipped.
SSEHodisa openaiSSE(std::string_view line);
SSEHodisa anthropicSSE(std::string_view line);

// Cuts a byte stream into lines at LF, CRLF or CR, whatever way the bytes are divided between
// pieces (a CRLF or a UTF-8 character may be split). Lines are handed over without their terminator,
// decoded as the event-stream standard says: one byte-order mark that opens the stream is dropped,
// and invalid UTF-8 becomes U+FFFD (as a decoder of the whole stream would, since no terminator is
// part of a character). A line longer than `chegara` bytes as received ends the reading (toshdi()):
// it is never held whole.
class SSEQatorlar {
 public:
  explicit SSEQatorlar(std::size_t chegara = SIZE_MAX) : chegara_(chegara) {}

  // Hands every line completed by bolak to qator(line) -> bool; stops and gives false as soon as
  // qator does. The view is valid during the call only.
  template <typename F>
  bool ber(std::string_view bolak, F&& qator);

  // The end of the stream: hands over a last line that had no terminator.
  template <typename F>
  bool tugat(F&& qator);

  // Whether a line passed the limit; every later call then gives false.
  bool toshdi() const { return toshdi_; }

 private:
  bool sigadi(std::size_t yangi) {
    toshdi_ = toshdi_ || yangi > chegara_ - qoldiq_.size();
    return !toshdi_;
  }

  // The line as handed over: without the stream's byte-order mark, as valid UTF-8. The view is
  // the line's own or tozalangan_'s.
  std::string_view ochilgan(std::string_view line);

  std::size_t chegara_;
  bool toshdi_ = false;
  std::string qoldiq_;     // the start of a line whose end has not arrived
  bool crOxirida_ = false;  // the last piece ended with CR: a LF opening the next one belongs to it
  bool birinchi_ = true;    // no line handed over yet
  std::string tozalangan_;  // the last line that needed replacement characters
};

// Gathers the data of each event as the event-stream standard says: the values of its "data:"
// lines (one space after the colon dropped) joined with "\n"; a blank line ends the event. Other
// fields and comment lines are ignored. An event's data is held whole: past `chegara` bytes the
// reading ends (toshdi()).
class SSEVeri {
 public:
  explicit SSEVeri(std::size_t chegara = SIZE_MAX) : chegara_(chegara) {}

  // Takes one line (without its terminator). At the blank line that ends an event with data,
  // hands the data to hodisa(veri) -> bool and gives its answer; the view is valid during the call.
  template <typename F>
  bool qator(std::string_view line, F&& hodisa);

  // The end of the stream: an event that was not ended by a blank line is handed over too.
  template <typename F>
  bool tugat(F&& hodisa) {
    return !toshdi_ && yubor(hodisa);
  }

  // Whether an event's data passed the limit; every later call then gives false.
  bool toshdi() const { return toshdi_; }

 private:
  template <typename F>
  bool yubor(F&& hodisa) {
    if (!bor_) return true;
    bor_ = false;
    const bool davom = hodisa(std::string_view(veri_));
    veri_.clear();
    return davom;
  }

  std::size_t chegara_;
  std::string veri_;
  bool bor_ = false;  // the event has a data line (its data may still be empty)
  bool toshdi_ = false;
};

template <typename F>
bool SSEVeri::qator(std::string_view line, F&& hodisa) {
  if (toshdi_) return false;
  if (line.empty()) return yubor(hodisa);
  if (line.substr(0, 5) != "data:") return true;
  std::string_view qiymat = line.substr(5);
  if (!qiymat.empty() && qiymat.front() == ' ') qiymat.remove_prefix(1);
  if (qiymat.size() + (bor_ ? 1 : 0) > chegara_ - veri_.size()) {
    toshdi_ = true;
    veri_.clear();
    return false;
  }
  if (bor_) veri_ += '\n';
  veri_.append(qiymat);
  bor_ = true;
  return true;
}

template <typename F>
bool SSEQatorlar::ber(std::string_view bolak, F&& qator) {
  if (toshdi_) return false;
  const char* p = bolak.data();
  const char* const oxir = p + bolak.size();
  if (crOxirida_ && p != oxir) {
    if (*p == '\n') ++p;
    crOxirida_ = false;
  }
  // Every byte is searched once for each terminator, so a long piece never costs more than linear.
  const char* lf = nullptr;  // the next LF at or after p, or oxir when there is none
  const char* cr = nullptr;  // the next CR before lf, or none
  while (p != oxir) {
    if (!lf || lf < p) {
      lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(oxir - p)));
      if (!lf) lf = oxir;
    }
    if (!cr || cr < p) cr = static_cast<const char*>(std::memchr(p, '\r', static_cast<std::size_t>(lf - p)));
    const char* q = cr ? cr : lf;
    if (!sigadi(static_cast<std::size_t>(q - p))) return false;
    if (q == oxir) {
      qoldiq_.append(p, oxir);
      return true;
    }
    std::string_view line;
    if (qoldiq_.empty()) {
      line = std::string_view(p, static_cast<std::size_t>(q - p));
    } else {
      qoldiq_.append(p, q);
      line = qoldiq_;
    }
    const bool davom = qator(ochilgan(line));
    qoldiq_.clear();
    p = q + 1;
    if (*q == '\r') {
      if (p == oxir) crOxirida_ = true;
      else if (*p == '\n') ++p;
    }
    if (!davom) return false;
  }
  return true;
}

template <typename F>
bool SSEQatorlar::tugat(F&& qator) {
  if (toshdi_) return false;
  if (qoldiq_.empty()) return true;
  std::string line = std::move(qoldiq_);
  qoldiq_.clear();
  return qator(ochilgan(line));
}

}  // namespace zarvo
