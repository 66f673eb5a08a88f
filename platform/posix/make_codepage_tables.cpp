// Writes the source of CodePageTables() (CodePageTable.h): for each ANSI code
// page the program picks, what this system's iconv gives for every byte,
// every pair of bytes and every UTF-16 unit. Run at build time; it stops
// with a message when the converter does something the tables cannot hold
// (a character of more than two bytes or more than one unit), so that the
// tables never silently differ from it.
#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr uint16_t kNone = 0xFFFF;

struct TPage {
  uint32_t number;
  const char* name;
};
constexpr TPage kPages[] = {{932, "CP932"}, {936, "CP936"}, {949, "CP949"}, {950, "CP950"}, {1252, "CP1252"}};

[[noreturn]] void Fail(const TPage& page, const char* what, unsigned value) {
  std::fprintf(stderr, "make_codepage_tables: %s: %s (0x%X)\n", page.name, what, value);
  std::exit(1);
}

iconv_t Open(const char* to, const char* from, const TPage& page) {
  const iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) Fail(page, "iconv cannot convert it", 0);
  return cd;
}

// The output of converting `input` whole in one call, or none when the call
// fails (a byte sequence that is no character, or one cut off).
std::optional<std::string> Run(iconv_t cd, std::string input) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char out[16];
  char* in = input.data();
  size_t inLeft = input.size(), outLeft = sizeof out;
  char* dst = out;
  if (iconv(cd, &in, &inLeft, &dst, &outLeft) == static_cast<size_t>(-1)) return std::nullopt;
  return std::string(out, static_cast<size_t>(dst - out));
}

// The one UTF-16 unit that `bytes` decode to, kNone when they are no
// character.
uint16_t DecodeUnit(iconv_t cd, const std::string& bytes, const TPage& page) {
  const std::optional<std::string> out = Run(cd, bytes);
  if (!out) return kNone;
  if (out->size() != 2) Fail(page, "a character that is not one UTF-16 unit", static_cast<unsigned char>(bytes[0]));
  const uint16_t unit =
      static_cast<uint16_t>(static_cast<unsigned char>((*out)[0]) | static_cast<unsigned char>((*out)[1]) << 8);
  if (unit == kNone || unit == 0xFFFE) Fail(page, "a character the tables use as a mark", unit);
  return unit;
}

void PrintRow(const uint16_t* row, size_t n) {
  std::printf("{");
  for (size_t i = 0; i < n; ++i) std::printf("%s0x%X", i == 0 ? "\n " : i % 16 == 0 ? ",\n " : ",", row[i]);
  std::printf("}");
}

// Prints the page's arrays; false when it has no lead bytes (no pairs).
bool PrintPage(const TPage& page) {
  const iconv_t decoder = Open("UTF-16LE", page.name, page);
  const iconv_t encoder = Open(page.name, "UTF-16LE", page);
  uint16_t single[256];
  uint16_t leadRow[256] = {};
  std::vector<std::vector<uint16_t>> pairs;
  for (unsigned b = 0; b < 256; ++b) {
    const std::string alone(1, static_cast<char>(b));
    single[b] = DecodeUnit(decoder, alone, page);
    iconv(decoder, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(alone.data());
    size_t inLeft = 1, outLeft = 4;
    char out[4];
    char* dst = out;
    // A byte that only begins a character is cut off when alone.
    if (single[b] != kNone || iconv(decoder, &in, &inLeft, &dst, &outLeft) != static_cast<size_t>(-1) ||
        errno != EINVAL)
      continue;
    std::vector<uint16_t> row(256);
    for (unsigned t = 0; t < 256; ++t) row[t] = DecodeUnit(decoder, alone + static_cast<char>(t), page);
    pairs.push_back(row);
    leadRow[b] = static_cast<uint16_t>(pairs.size());
  }
  std::vector<std::vector<uint16_t>> blocks;
  std::map<std::vector<uint16_t>, size_t> known;
  uint16_t block[256];
  for (unsigned high = 0; high < 256; ++high) {
    std::vector<uint16_t> row(256, kNone);
    for (unsigned low = 0; low < 256; ++low) {
      const unsigned unit = high << 8 | low;
      if (unit >= 0xD800 && unit <= 0xDFFF) continue;
      const std::optional<std::string> out =
          Run(encoder, std::string{static_cast<char>(low), static_cast<char>(high)});
      if (!out) continue;
      if (out->empty() || out->size() > 2) Fail(page, "a unit that is not one or two bytes", unit);
      uint16_t bytes = static_cast<unsigned char>((*out)[0]);
      if (out->size() == 2) bytes = static_cast<uint16_t>(bytes << 8 | static_cast<unsigned char>((*out)[1]));
      if (out->size() == 2 && bytes < 0x100) Fail(page, "a pair of bytes with a lead byte 0", unit);
      if (bytes == kNone) Fail(page, "the bytes the tables use as a mark", unit);
      row[low] = bytes;
    }
    const auto [at, added] = known.emplace(row, blocks.size());
    if (added) blocks.push_back(row);
    block[high] = static_cast<uint16_t>(at->second);
  }
  if (pairs.size() > 255 || blocks.size() > 256) Fail(page, "more rows than the tables index", 0);
  iconv_close(decoder);
  iconv_close(encoder);

  const unsigned n = page.number;
  std::printf("constexpr char16_t kSingle%u[256] = ", n);
  PrintRow(single, 256);
  std::printf(";\nconstexpr uint8_t kLeadRow%u[256] = ", n);
  PrintRow(leadRow, 256);
  if (!pairs.empty()) {
    std::printf(";\nconstexpr char16_t kPairs%u[][256] = {", n);
    for (const auto& row : pairs) PrintRow(row.data(), 256), std::printf(",");
    std::printf("}");
  }
  std::printf(";\nconstexpr uint8_t kBlock%u[256] = ", n);
  PrintRow(block, 256);
  std::printf(";\nconstexpr uint16_t kBlocks%u[][256] = {", n);
  for (const auto& row : blocks) PrintRow(row.data(), 256), std::printf(",");
  std::printf("};\n\n");
  return !pairs.empty();
}

}  // namespace

int main() {
  std::printf("// Made by make_codepage_tables from this system's iconv: not to be edited.\n");
  std::printf("#include \"platform/posix/CodePageTable.h\"\n\nnamespace {\n\n");
  std::vector<bool> paired;
  for (const TPage& page : kPages) paired.push_back(PrintPage(page));
  std::printf("constexpr TCodePageTable kTables[] = {\n");
  for (size_t i = 0; i < paired.size(); ++i) {
    const unsigned n = kPages[i].number;
    const std::string pairs = paired[i] ? "kPairs" + std::to_string(n) : "nullptr";
    std::printf("    {%u, kSingle%u, kLeadRow%u, %s, kBlock%u, kBlocks%u},\n", n, n, n, pairs.c_str(), n, n);
  }
  std::printf("};\n\n}  // namespace\n\nstd::span<const TCodePageTable> CodePageTables() { return kTables; }\n");
  return std::ferror(stdout) != 0 || std::fflush(stdout) != 0;
}
