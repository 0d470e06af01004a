// The dictation history file: whatever it holds, reading gives at most the kept number of entries,
// and adding one writes it first with every earlier entry read kept behind it; a file with anything
// the store did not read is kept aside, byte for byte, before it is overwritten; and what the store
// writes, it reads back whole.
//
// The input is the file, except that the bytes FF FF, a back length of 2 bytes (little-endian) and a
// count of 1 byte repeat the last back-length bytes made so far count times: a small input reaches
// a row of 128 KiB, 200 rows and a file past 32 MiB (what is made stops a mebibyte past that), while
// one repetition that mutation makes by chance grows the file by at most 255 times 64 KiB.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "app/diktovka_tarixi.h"
#include "app/tarix_oquvchi.h"
#include "fuzz_check.h"
#include "fuzz_home.h"

namespace {

using namespace zarvo;
namespace fs = std::filesystem;

constexpr std::size_t kMade = kTarixFaylBayt + (std::size_t{1} << 20);

std::string expand(const uint8_t* data, size_t size) {
  std::string out;
  for (size_t i = 0; i < size && out.size() < kMade;) {
    if (i + 5 <= size && data[i] == 0xFF && data[i + 1] == 0xFF) {
      const std::size_t back = std::min<std::size_t>(out.size(), data[i + 2] | data[i + 3] << 8);
      const std::size_t count = data[i + 4];
      for (std::size_t k = 0; back && k < count && out.size() < kMade; ++k) out.append(out, out.size() - back, back);
      i += 5;
    } else {
      out += static_cast<char>(data[i++]);
    }
  }
  if (out.size() > kMade) out.resize(kMade);
  return out;
}

// Counts the elements of a top-level array, up to `cap`, validating JSON as it goes; stops at the
// end of element `cap`.
class Elements final : public nlohmann::json_sax<nlohmann::json> {
 public:
  explicit Elements(std::size_t cap) : cap_(cap) {}
  std::size_t count = 0;
  bool capped = false, array = false;

  bool null() override { return value(); }
  bool boolean(bool) override { return value(); }
  bool number_integer(number_integer_t) override { return value(); }
  bool number_unsigned(number_unsigned_t) override { return value(); }
  bool number_float(number_float_t, const string_t&) override { return value(); }
  bool string(string_t&) override { return value(); }
  bool binary(binary_t&) override { return value(); }
  bool start_object(std::size_t) override { return open(false); }
  bool key(string_t&) override { return true; }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(true); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  bool value() { return depth_ == 1 ? ended() : depth_ > 1; }
  bool open(bool isArray) {
    if (depth_++ == 0) array = isArray;
    return true;
  }
  bool close() { return --depth_ == 1 ? ended() : true; }
  bool ended() {
    capped = ++count == cap_;
    return !capped;
  }
  std::size_t cap_;
  int depth_ = 0;
};

// Whether the store read all there was to read of the file: a JSON array (a NUL byte, which JSON
// never holds, anywhere in it is damage) whose elements up to the cap were all rows.
bool wholyRead(const std::string& bytes, std::size_t rowsRead) {
  if (bytes.empty()) return rowsRead == 0;
  Elements e(DiktovkaTarixi::chegara);
  const bool parsed = nlohmann::json::sax_parse(bytes, &e);
  if (!e.array || (!e.capped && (!parsed || bytes.find('\0') != std::string::npos))) return false;
  return rowsRead == e.count;
}

std::string contents(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path papka = fuzzHome() / "history";
  fs::remove_all(papka);
  fs::create_directories(papka);
  const fs::path fayl = papka / "diktovka-tarixi.json";
  const std::string bytes = expand(data, size);
  std::ofstream(fayl, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

  DiktovkaTarixi tarix(fayl);
  const auto oldin = tarix.oqi();
  FUZZ_CHECK(oldin.size() <= DiktovkaTarixi::chegara);
  const DiktovkaYozuvi yangi("yangi matn", 2.5, 1'700'000'000);
  FUZZ_CHECK(tarix.qoshish(yangi));

  // Nothing unread is overwritten without its copy aside.
  std::size_t chetda = 0;
  for (const auto& e : fs::directory_iterator(papka)) {
    if (!e.path().filename().string().starts_with("diktovka-tarixi.buzuq-")) continue;
    ++chetda;
    FUZZ_CHECK(contents(e.path()) == bytes);
  }
  FUZZ_CHECK(chetda <= 1);
  if (chetda == 0) FUZZ_CHECK(wholyRead(bytes, oldin.size()));

  // What was written reads back whole: the new entry, then the ones read before.
  std::FILE* f = std::fopen(fayl.c_str(), "rb");
  FUZZ_CHECK(f);
  const OqilganTarix keyin = tarixniOqi(f, DiktovkaTarixi::chegara);
  std::fclose(f);
  FUZZ_CHECK(!keyin.buzuq);
  FUZZ_CHECK(!keyin.yozuvlar.empty() && keyin.yozuvlar.front() == yangi);
  FUZZ_CHECK(keyin.yozuvlar.size() == std::min(oldin.size() + 1, DiktovkaTarixi::chegara));
  for (std::size_t i = 1; i < keyin.yozuvlar.size(); ++i) FUZZ_CHECK(keyin.yozuvlar[i] == oldin[i - 1]);
  return 0;
}
