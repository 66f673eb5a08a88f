// q512-floor: the least work that q512's answer to a selection takes, as the
// yardstick of bench/run.sh (the ratio q512 / floor says how far the tool is
// from it). POSIX only, and no part of the tool.
//
//   q512-floor FILE
//
// Reads the exchange file FILE in pieces of 1 MiB, splits every line into
// words at the blanks, reads each word that starts like a number on a short
// path of its own (the decimals a host writes: digits over a power of ten),
// and writes the answer as it goes: a byte-order mark where the file had one,
// "hd", then every entity and attribute line with its numbers written again,
// rounded to three decimals, and a text record's text after its '"' copied as
// it stands. The answer goes into a new file beside FILE in pieces of 1 MiB,
// is flushed to the disk and then takes FILE's name, as q512 hands its answer
// over whole.
//
// What it leaves out against q512, so that the ratio can be judged:
// - no store: nothing of an entity outlives its line, so there is no memory
//   that grows with the file, no order list and no join; every text is
//   written back as it came, none joined into another;
// - no record grammar: a line is not matched against the record rules, its
//   code word is copied, and a word that does not start like a number is
//   copied too; the header records ("h...", "file=") and the marks "pl", "#"
//   and "msg" are dropped without reading their numbers;
// - no attribute state: the attribute lines are written back where they
//   stood, not only where an entity's attributes change;
// - no decoding: texts stay the bytes they were (UTF-8 or the ANSI code page
//   alike), and UTF-16 files are not understood;
// - no settings file, no dialog, no check of a damaged file, no lock and no
//   clean-up of answers left by killed runs.
// Its answer has about as many lines as q512's, a little longer (the texts
// unjoined, the attribute lines all kept).
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr size_t kPiece = size_t{1} << 20;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// Room enough for any one number written: to_chars' longest double is 24.
constexpr size_t kNumberRoom = 32;

// The answer's bytes, handed to the file whenever a piece is full.
class TOutput {
 public:
  explicit TOutput(int fd) : fd_(fd), buffer_(std::make_unique_for_overwrite<char[]>(kPiece)) {}

  // A pointer to at least `bytes` free bytes; the caller then says with
  // Advance how many it used.
  char* Room(size_t bytes) {
    if (kPiece - used_ < bytes) Flush();
    if (kPiece - used_ < bytes) {  // a word longer than a piece
      big_.assign(bytes, '\0');
      return big_.data();
    }
    return buffer_.get() + used_;
  }
  void Advance(const char* end) {
    if (!big_.empty()) {
      WriteAll(big_.data(), static_cast<size_t>(end - big_.data()));
      big_.clear();
    } else {
      used_ = static_cast<size_t>(end - buffer_.get());
    }
  }
  void Put(std::string_view bytes) {
    char* p = Room(bytes.size());
    std::memcpy(p, bytes.data(), bytes.size());
    Advance(p + bytes.size());
  }
  void Flush() {
    WriteAll(buffer_.get(), used_);
    used_ = 0;
  }
  bool Failed() const { return failed_; }

 private:
  void WriteAll(const char* bytes, size_t size) {
    while (size > 0 && !failed_) {
      const ssize_t n = write(fd_, bytes, size);
      failed_ = n <= 0;
      if (n > 0) bytes += n, size -= static_cast<size_t>(n);
    }
  }

  int fd_;
  std::unique_ptr<char[]> buffer_;
  size_t used_ = 0;
  std::string big_;
  bool failed_ = false;
};

constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
// A word ends at a blank, at the end of its line, or where a text begins.
bool EndsWord(char c) { return IsBlank(c) || c == '"'; }
bool StartsLikeNumber(char c) { return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.'; }

const char* WordEnd(const char* p, const char* end) {
  while (p < end && !EndsWord(*p)) ++p;
  return p;
}

// The short decimal that starts at p, as a host writes coordinates: a sign,
// up to fifteen digits and at most one point, up to the end of the word. Its
// digits and their power of ten are both exact doubles, so one division gives
// the correctly rounded value. The end of the word, or nullptr for a word of
// another form.
const char* ReadShortDecimal(const char* p, const char* end, double& value) {
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  const char* const start = p;
  uint64_t digits = 0;
  unsigned digit = 0;
  for (; p < end && (digit = static_cast<unsigned>(*p - '0')) < 10; ++p) digits = digits * 10 + digit;
  const char* const point = p;
  if (p < end && *p == '.')
    for (++p; p < end && (digit = static_cast<unsigned>(*p - '0')) < 10; ++p) digits = digits * 10 + digit;
  const ptrdiff_t decimals = p == point ? 0 : p - point - 1;
  const ptrdiff_t count = p - start - (p == point ? 0 : 1);
  if (count == 0 || count > 15 || (p < end && !EndsWord(*p))) return nullptr;
  value = static_cast<double>(digits) / kPowersOfTen[decimals];
  if (negative) value = -value;
  return p;
}

// Any other word that starts like a number: from_chars' grammar (exponents,
// "inf"), with a leading '+' allowed; false for a word that is no number.
bool ReadOtherNumber(std::string_view word, double& value) {
  const bool negative = word[0] == '-';
  const char* start = word.data() + (word[0] == '-' || word[0] == '+' ? 1 : 0);
  const char* const end = word.data() + word.size();
  if (start == end || *start == '-' || *start == '+') return false;
  const std::from_chars_result r = std::from_chars(start, end, value);
  if (r.ec != std::errc() || r.ptr != end) return false;
  if (negative) value = -value;
  return true;
}

// "00" to "99", so that digits are written two to a division.
constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[static_cast<size_t>(2 * i)] = static_cast<char>('0' + i / 10);
    pairs[static_cast<size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// A number rounded to three decimals, the trailing zeros of the decimals
// dropped ("12.5", "-3", "0.004"); a value whose thousandths pass 32 bits
// (4 294 967.295 and more) goes to to_chars whole. At most kNumberRoom bytes.
char* WriteNumber(char* out, double value) {
  const double magnitude = std::fabs(value);
  if (!(magnitude < 4294967.2954)) return std::to_chars(out, out + kNumberRoom, value).ptr;
  const auto thousandths = static_cast<uint32_t>(magnitude * 1000 + 0.5);
  if (thousandths == 0) {
    *out = '0';
    return out + 1;
  }
  if (value < 0) *out++ = '-';
  // The text is built in a scratch from its point outwards, the whole part's
  // digits backwards from the point, and then copied in one piece of 16
  // bytes, of which the length found counts.
  char text[32] = {};
  constexpr int kPoint = 8;  // room for the seven digits of the whole part
  char* first = text + kPoint;
  uint32_t whole = thousandths / 1000;
  for (; whole >= 100; whole /= 100) std::memcpy(first -= 2, &kDigitPairs[2 * (whole % 100)], 2);
  if (whole >= 10)
    std::memcpy(first -= 2, &kDigitPairs[2 * whole], 2);
  else
    *--first = static_cast<char>('0' + whole);
  char* last = text + kPoint;
  if (const uint32_t fraction = thousandths % 1000; fraction != 0) {
    text[kPoint] = '.';
    text[kPoint + 1] = static_cast<char>('0' + fraction / 100);
    std::memcpy(text + kPoint + 2, &kDigitPairs[2 * (fraction % 100)], 2);
    last += fraction % 100 == 0 ? 2 : fraction % 10 == 0 ? 3 : 4;
  }
  std::memcpy(out, first, 16);
  return out + (last - first);
}

// The records that no answer holds: the drawing's header, which stays with
// the drawing, and the marks around a polyline and a dimension.
bool LeftOut(std::string_view code) {
  return (!code.empty() && code[0] == 'h') || code.starts_with("file=") || code == "pl" || code == "#" ||
         code == "msg";
}

// Answers one line (without its line end) in a single pass over its bytes.
void AnswerLine(std::string_view line, TOutput& out) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  const char* p = line.data();
  const char* const end = p + line.size();
  bool first = true;
  for (;;) {
    while (p < end && IsBlank(*p)) ++p;
    if (p == end || *p == '"') break;
    double value = 0;
    const char* next = StartsLikeNumber(*p) ? ReadShortDecimal(p, end, value) : nullptr;
    char* o = nullptr;
    if (next != nullptr) {
      o = out.Room(1 + kNumberRoom);
      if (!first) *o++ = ' ';
      o = WriteNumber(o, value);
    } else {
      next = WordEnd(p, end);
      const std::string_view word(p, static_cast<size_t>(next - p));
      if (first && LeftOut(word)) return;
      o = out.Room(1 + word.size() + kNumberRoom);
      if (!first) *o++ = ' ';
      if (StartsLikeNumber(*p) && ReadOtherNumber(word, value)) {
        o = WriteNumber(o, value);
      } else {
        std::memcpy(o, word.data(), word.size());
        o += word.size();
      }
    }
    out.Advance(o);
    first = false;
    p = next;
  }
  if (first && p == end) return;  // a blank line
  if (p < end) {                  // the text, from its quote to the line end
    if (!first && IsBlank(p[-1])) out.Put(" ");
    out.Put(std::string_view(p, static_cast<size_t>(end - p)));
  }
  char* o = out.Room(2);
  o[0] = '\r';
  o[1] = '\n';
  out.Advance(o + 2);
}

// Reads `in` in pieces and answers each whole line as soon as it is there.
bool AnswerFile(int in, TOutput& out) {
  std::vector<char> buffer(kPiece);
  size_t held = 0;
  bool start = true;
  for (;;) {
    if (held == buffer.size()) buffer.resize(buffer.size() * 2);  // a line longer than the buffer
    const ssize_t n = read(in, buffer.data() + held, buffer.size() - held);
    if (n < 0) return false;
    held += static_cast<size_t>(n);
    const std::string_view data(buffer.data(), held);
    size_t begin = 0;
    if (start && held < kByteOrderMark.size() && n > 0) continue;  // too little yet to see the mark
    if (start) {
      const bool marked = data.starts_with(kByteOrderMark);
      out.Put(marked ? "\xEF\xBB\xBFhd\r\n" : "hd\r\n");
      begin = marked ? kByteOrderMark.size() : 0;
      start = false;
    }
    for (size_t end; (end = data.find('\n', begin)) != std::string_view::npos; begin = end + 1)
      AnswerLine(data.substr(begin, end - begin), out);
    if (n == 0) {
      if (begin < held) AnswerLine(data.substr(begin), out);
      return true;
    }
    std::memmove(buffer.data(), buffer.data() + begin, held - begin);
    held -= begin;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: q512-floor FILE\n");
    return 2;
  }
  const std::string file = argv[1];
  const std::string answer = file + ".floor.tmp";
  const int in = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  const int fd = open(answer.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  bool ok = in >= 0 && fd >= 0;
  if (ok) {
    TOutput out(fd);
    ok = AnswerFile(in, out);
    out.Flush();
    ok = ok && !out.Failed() && fsync(fd) == 0;
  }
  if (in >= 0) close(in);
  if (fd >= 0) ok = close(fd) == 0 && ok;
  ok = ok && rename(answer.c_str(), file.c_str()) == 0;
  if (!ok) {
    unlink(answer.c_str());
    std::fprintf(stderr, "q512-floor: cannot answer %s\n", file.c_str());
    return 1;
  }
  return 0;
}
