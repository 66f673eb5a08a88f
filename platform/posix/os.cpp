// POSIX side of the platform layer. There is no ANSI code page here, so it is
// derived from the locale variables the way Windows picks it for a language,
// and iconv converts.
#include "platform/Platform.h"

#include <fcntl.h>
#include <iconv.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

#include "platform/posix/Native.h"
#include "util/TextCodec.h"

std::string NativePath(const std::u16string& path) { return Utf16ToUtf8(path); }

namespace {

// The locale a category takes from the environment, the way setlocale(cat, "")
// picks it: LC_ALL, the category's own variable, then LANG.
std::string LocaleName(const char* category = "LC_CTYPE") {
  for (const char* name : {"LC_ALL", category, "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return "C";
}

// Locales whose numbers are those of C: no locale data needs loading for them.
bool IsCLocale(std::string_view name) {
  return name == "C" || name == "POSIX" || name == "C.UTF-8" || name == "C.utf8";
}

const char* IconvName(uint32_t codePage) {
  switch (codePage) {
    case 932:
      return "CP932";
    case 936:
      return "CP936";
    case 949:
      return "CP949";
    case 950:
      return "CP950";
    default:
      return "CP1252";
  }
}

// Converts with iconv, replacing what the target cannot take: each input unit
// (source) that fails is skipped and `replacement` is appended instead.
std::string Convert(const char* to, const char* from, std::string_view input, size_t unit,
                    std::string_view replacement) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string();
  std::string out(input.size() * 2 + 16, '\0');
  char* in = const_cast<char*>(input.data());
  size_t inLeft = input.size();
  size_t used = 0;
  while (inLeft > 0) {
    char* dst = out.data() + used;
    size_t outLeft = out.size() - used;
    const size_t rc = iconv(cd, &in, &inLeft, &dst, &outLeft);
    used = out.size() - outLeft;
    if (rc != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) {
      out.resize(out.size() * 2);
    } else {
      // EILSEQ or EINVAL: drop one unit (a whole surrogate pair when UTF-16,
      // but only a real pair: a lone high surrogate must not take the unit
      // after it, often the line's CR, along).
      size_t skip = std::min(unit, inLeft);
      if (unit == 2 && inLeft >= 4) {
        const auto high = static_cast<unsigned char>(in[1]), next = static_cast<unsigned char>(in[3]);
        if (high >= 0xD8 && high <= 0xDB && next >= 0xDC && next <= 0xDF) skip = 4;
      }
      in += skip;
      inLeft -= skip;
      if (out.size() - used < replacement.size()) out.resize(out.size() * 2 + replacement.size());
      out.replace(used, replacement.size(), replacement);
      used += replacement.size();
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(cd);
  out.resize(used);
  return out;
}

}  // namespace

uint32_t AnsiCodePage() {
  const std::string locale = LocaleName();
  const std::string language = locale.substr(0, locale.find_first_of("_.@"));
  if (language == "ja") return 932;
  if (language == "ko") return 949;
  if (language == "zh") {
    const std::string territory = locale.size() > 3 && locale[2] == '_' ? locale.substr(3, 2) : "";
    return territory == "TW" || territory == "HK" ? 950 : 936;
  }
  return 1252;
}

std::u16string AnsiToText(std::string_view bytes) {
  const std::string utf16 = Convert("UTF-16LE", IconvName(AnsiCodePage()), bytes, 1, "\xFD\xFF");
  return Utf16BytesToText(utf16, false);
}

std::string TextToAnsi(std::u16string_view text) {
  std::string utf16;
  utf16.reserve(text.size() * 2);
  for (const char16_t u : text) {
    utf16 += static_cast<char>(u & 0xFF);
    utf16 += static_cast<char>(u >> 8);
  }
  return Convert(IconvName(AnsiCodePage()), "UTF-16LE", utf16, 2, "?");
}

char16_t UserDecimalSeparator() {
  char16_t separator = u'.';
  if (IsCLocale(LocaleName("LC_NUMERIC"))) return separator;
  if (std::setlocale(LC_NUMERIC, "") != nullptr) {
    const char* point = std::localeconv()->decimal_point;
    if (point != nullptr && std::strlen(point) == 1 && static_cast<unsigned char>(point[0]) < 0x80)
      separator = static_cast<char16_t>(point[0]);
  }
  std::setlocale(LC_NUMERIC, "C");
  return separator;
}

std::u16string ProgramPath() {
  std::string buffer(4096, '\0');
  const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (n <= 0) return std::u16string();
  buffer.resize(static_cast<size_t>(n));
  return Utf8ToUtf16(buffer);
}

std::vector<std::u16string> CommandLineParams(int argc, char** argv) {
  std::vector<std::u16string> params;
  for (int i = 1; i < argc; ++i) params.push_back(Utf8ToUtf16(argv[i]));
  return params;
}

void WriteStandardOutput(std::string_view bytes) { std::fwrite(bytes.data(), 1, bytes.size(), stdout); }

void PopulateMemory(void* start, size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t first = (reinterpret_cast<uintptr_t>(start) + page - 1) / page * page;
  const uintptr_t end = (reinterpret_cast<uintptr_t>(start) + bytes) / page * page;
  // Refused by kernels older than the call: then the pages come one by one.
  if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#else
  (void)start, (void)bytes;
#endif
}

bool FileThere(const std::u16string& name) {
  struct stat info {};
  return !name.empty() && stat(NativePath(name).c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool RemoveFile(const std::u16string& name) { return !name.empty() && unlink(NativePath(name).c_str()) == 0; }

bool EscKeyHeld() { return false; }

bool ReadFilePieces(const std::u16string& path, const std::function<bool(std::string_view)>& piece) {
  const int fd = open(NativePath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat info {};
  const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  // Not while a run rewrites it in place (which holds it locked for as long
  // as its copy takes), so that no run answers half of another's answer. A
  // file system that takes no locks reads it as it stands.
  if (regular)
    while (flock(fd, LOCK_SH) != 0 && errno == EINTR) {
    }
  // A small file costs no more than its size (and one byte to see the end).
  const size_t size = regular ? std::min(static_cast<size_t>(info.st_size) + 1, kReadPiece) : 0;
  const std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(size);
  ssize_t n = 0;
  while (regular && (n = read(fd, buffer.get(), size)) > 0)
    if (!piece(std::string_view(buffer.get(), static_cast<size_t>(n)))) break;
  close(fd);
  return regular && n >= 0;
}
