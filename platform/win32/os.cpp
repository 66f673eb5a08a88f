// Windows side of the platform layer: wide-character API only.
#include "platform/Platform.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "util/TextCodec.h"

namespace {

const wchar_t* Wide(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

struct THandleCloser {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using THandle = std::unique_ptr<void, THandleCloser>;

THandle OpenFile(const std::u16string& path, DWORD access, DWORD disposition) {
  HANDLE handle =
      CreateFileW(Wide(path), access, FILE_SHARE_READ, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  return THandle(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

constexpr char16_t kReplacement = 0xFFFD;

// A single byte that the code page's table leaves without a real character:
// Windows still maps it, to a C1 control or a private-use character, where
// the POSIX tables refuse it. Both builds decode such a byte as U+FFFD.
bool UndefinedByte(unsigned char byte, char16_t decoded) {
  return byte >= 0x80 && ((decoded >= 0x80 && decoded <= 0x9F) || (decoded >= 0xE000 && decoded <= 0xF8FF));
}

// Decodes exactly `length` bytes as one character; 0 when they are not one.
int DecodeOne(const char* bytes, int length, wchar_t (&out)[2]) {
  return MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes, length, out, 2);
}

// One character at a time: a lead byte with its trail byte, else the byte
// alone; each byte that starts no character becomes U+FFFD and decoding goes
// on with the next byte, so a broken pair never swallows the byte after it.
std::u16string AnsiToTextByCharacter(std::string_view bytes) {
  std::u16string text;
  text.reserve(bytes.size());
  const UINT codePage = GetACP();
  for (size_t i = 0; i < bytes.size();) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    wchar_t out[2];
    if (IsDBCSLeadByteEx(codePage, byte) && i + 1 < bytes.size()) {
      const int units = DecodeOne(bytes.data() + i, 2, out);
      if (units > 0) {
        text.append(reinterpret_cast<const char16_t*>(out), static_cast<size_t>(units));
        i += 2;
        continue;
      }
    } else if (DecodeOne(bytes.data() + i, 1, out) == 1 && !UndefinedByte(byte, static_cast<char16_t>(out[0]))) {
      text += static_cast<char16_t>(out[0]);
      ++i;
      continue;
    }
    text += kReplacement;
    ++i;
  }
  return text;
}

bool IsSurrogate(char16_t unit) { return IsHighSurrogate(unit) || IsLowSurrogate(unit); }

// A character the code page cannot hold becomes "?", never a look-alike
// ("best fit"), as on POSIX. The UTF-8 code page takes neither the flag nor a
// default character.
std::string ConvertToAnsi(std::u16string_view text) {
  if (text.empty()) return std::string();
  const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
  const int size = static_cast<int>(text.size());
  const bool utf8 = GetACP() == CP_UTF8;
  const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  const char* fallback = utf8 ? nullptr : "?";
  const int bytes = WideCharToMultiByte(CP_ACP, flags, wide, size, nullptr, 0, fallback, nullptr);
  std::string out(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_ACP, flags, wide, size, out.data(), bytes, fallback, nullptr);
  return out;
}

// One character written with a surrogate (a pair, or a half on its own): its
// bytes when the code page holds it whole, else one "?". The system's own
// conversion may give a "?" for each half of a pair.
std::string SurrogateCharacterToAnsi(std::u16string_view character) {
  const auto* wide = reinterpret_cast<const wchar_t*>(character.data());
  const int size = static_cast<int>(character.size());
  constexpr int kMostBytes = 8;
  char out[kMostBytes];
  int bytes = 0;
  if (GetACP() == CP_UTF8) {
    bytes = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, size, out, kMostBytes, nullptr, nullptr);
  } else {
    BOOL defaulted = FALSE;
    bytes = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, size, out, kMostBytes, "?", &defaulted);
    if (defaulted) bytes = 0;
  }
  return bytes > 0 ? std::string(out, static_cast<size_t>(bytes)) : std::string("?");
}

}  // namespace

uint32_t AnsiCodePage() { return GetACP(); }

// The whole text in one call when it is valid throughout (the usual case),
// else character by character.
std::u16string AnsiToText(std::string_view bytes) {
  if (bytes.empty()) return std::u16string();
  const int size = static_cast<int>(bytes.size());
  const int units = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
  if (units <= 0) return AnsiToTextByCharacter(bytes);
  std::u16string text(static_cast<size_t>(units), u'\0');
  MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(), size, reinterpret_cast<wchar_t*>(text.data()),
                      units);
  const bool suspect = std::any_of(
      text.begin(), text.end(), [](char16_t u) { return (u >= 0x80 && u <= 0x9F) || (u >= 0xE000 && u <= 0xF8FF); });
  return suspect ? AnsiToTextByCharacter(bytes) : text;
}

// The whole text in one call when it holds no surrogate (the usual case);
// else the runs between surrogates in one call each and every character
// written with a surrogate on its own, so that each counts as one character.
std::string TextToAnsi(std::u16string_view text) {
  if (std::none_of(text.begin(), text.end(), IsSurrogate)) return ConvertToAnsi(text);
  std::string out;
  size_t run = 0;
  for (size_t i = 0; i < text.size();) {
    if (!IsSurrogate(text[i])) {
      ++i;
      continue;
    }
    out += ConvertToAnsi(text.substr(run, i - run));
    const bool pair = IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]);
    const size_t length = pair ? 2 : 1;
    out += SurrogateCharacterToAnsi(text.substr(i, length));
    i += length;
    run = i;
  }
  out += ConvertToAnsi(text.substr(run));
  return out;
}

char16_t UserDecimalSeparator() {
  wchar_t separator[8] = {};
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8) < 2) return u'.';
  return static_cast<char16_t>(separator[0]);
}

std::u16string ProgramPath() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return std::u16string();
    if (n < buffer.size()) return std::u16string(reinterpret_cast<const char16_t*>(buffer.data()), n);
    buffer.resize(buffer.size() * 2);
  }
}

std::vector<std::u16string> CommandLineParams(int, char**) {
  std::vector<std::u16string> params;
  int count = 0;
  LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
  if (args == nullptr) return params;
  for (int i = 1; i < count; ++i) params.emplace_back(reinterpret_cast<const char16_t*>(args[i]));
  LocalFree(args);
  return params;
}

void WriteStandardOutput(std::string_view bytes) {
  static const int binary = _setmode(_fileno(stdout), _O_BINARY);  // once, before the first write
  (void)binary;
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

// Fresh pages come one by one at their first write.
void PopulateMemory(void*, size_t) {}

// Large pages need a privilege a user's program does not hold: the region
// has ordinary pages, committed now and backed at their first write.
void* ReserveRegion(size_t bytes, bool) {
  // Regions VirtualAlloc gives start on its allocation granularity (64 KiB):
  // over-asked, then the aligned part within taken.
  void* const probe = VirtualAlloc(nullptr, bytes + kRegionAlign, MEM_RESERVE, PAGE_NOACCESS);
  if (probe == nullptr) return nullptr;
  const auto first = reinterpret_cast<uintptr_t>(probe);
  VirtualFree(probe, 0, MEM_RELEASE);
  const uintptr_t start = (first + kRegionAlign - 1) / kRegionAlign * kRegionAlign;
  // Another thread may take the range in between: then unaligned will do.
  void* region = VirtualAlloc(reinterpret_cast<void*>(start), bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (region == nullptr) region = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  return region;
}

void ReleaseRegion(void* region, size_t) { VirtualFree(region, 0, MEM_RELEASE); }

// The region's pages are backed one by one at their first write (PopulateMemory
// backs none ahead): there are no unused ones to give back.
void ReleaseUnusedPages(void*, size_t) {}

bool FileThere(const std::u16string& name) {
  if (name.empty()) return false;
  const DWORD attributes = GetFileAttributesW(Wide(name));
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool FolderThere(const std::u16string& name) {
  if (name.empty()) return false;
  const DWORD attributes = GetFileAttributesW(Wide(name));
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool RemoveFile(const std::u16string& name) { return !name.empty() && DeleteFileW(Wide(name)) != 0; }

bool EscKeyHeld() { return (GetAsyncKeyState(VK_ESCAPE) & 0x8000) != 0; }

bool ReadFilePieces(const std::u16string& path,
                    const std::function<bool(std::string_view piece, uint64_t fileBytes)>& piece) {
  const THandle file = OpenFile(path, GENERIC_READ, OPEN_EXISTING);
  if (!file) return false;
  LARGE_INTEGER length{};
  if (!GetFileSizeEx(file.get(), &length)) return false;
  // A small file costs no more than its size (and one byte to see the end).
  const size_t size = std::min(static_cast<size_t>(length.QuadPart) + 1, kReadPiece);
  const std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(size);
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(file.get(), buffer.get(), static_cast<DWORD>(size), &n, nullptr)) return false;
    if (n == 0 || !piece(std::string_view(buffer.get(), n), static_cast<uint64_t>(length.QuadPart))) return true;
  }
}
