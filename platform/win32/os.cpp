// Windows side of the platform layer: wide-character API only.
#include "platform/Platform.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include "platform/WriteProbe.h"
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

// Writes all the bytes at the file's position; `written` counts the bytes of
// the file so far. With a write probe set, one byte at a time.
bool WriteAll(HANDLE file, std::string_view bytes, uint64_t& written) {
  while (!bytes.empty()) {
    const bool probed = WriteProbeSet();
    if (probed && WriteStepFails(TWriteStep::Bytes, written)) return false;
    const DWORD chunk = probed ? 1 : static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30));
    DWORD done = 0;
    if (!WriteFile(file, bytes.data(), chunk, &done, nullptr) || done == 0) return false;
    bytes.remove_prefix(done);
    written += done;
  }
  return true;
}

using TByteSource = std::function<std::string_view()>;

// A file rewritten in place, the way left when no new file can take its name.
// Opened without emptying it and cut to its new length at the end, so that a
// write that fails at its first byte leaves the file as it was.
class TInPlace {
 public:
  explicit TInPlace(std::u16string target)
      : target_(std::move(target)), file_(OpenFile(target_, GENERIC_WRITE, OPEN_ALWAYS)) {
    existed_ = file_ && GetLastError() == ERROR_ALREADY_EXISTS;
  }
  bool Append(std::string_view bytes) {
    ok_ = ok_ && file_ && WriteAll(file_.get(), bytes, written_);
    touched_ = touched_ || written_ > 0;
    return ok_;
  }
  // Writes again from the start; what lies behind the new end is cut at the end.
  void Restart() {
    ok_ = ok_ && file_ && SetFilePointerEx(file_.get(), LARGE_INTEGER{}, nullptr, FILE_BEGIN) != 0;
    written_ = 0;
  }
  TWriteResult Finish() {
    if (!file_) return TWriteResult::Unchanged;
    bool ok = ok_ && SetEndOfFile(file_.get()) != 0;
    ok = CloseHandle(file_.release()) != 0 && ok;
    return ok ? TWriteResult::Written : Failed();
  }
  TWriteResult Abandon() {
    if (!file_) return TWriteResult::Unchanged;
    file_.reset();
    return Failed();
  }

 private:
  // A file that was not there before is not left half-written.
  TWriteResult Failed() const {
    if (!existed_ && DeleteFileW(Wide(target_)) != 0) return TWriteResult::Unchanged;
    return touched_ ? TWriteResult::Damaged : TWriteResult::Unchanged;
  }

  std::u16string target_;
  THandle file_;
  bool existed_ = false;
  uint64_t written_ = 0;
  bool touched_ = false;  // a byte was written, so the old bytes are gone
  bool ok_ = true;
};

TWriteResult WriteInPlace(const std::u16string& target, const TByteSource& next) {
  TInPlace file(target);
  return WritePieces(file, next);
}

// The bytes of an open file from its start, a piece at a time; none at its
// end, or where a read fails (then `failed` is set).
class TFileSource {
 public:
  explicit TFileSource(HANDLE file) : file_(file), buffer_(std::make_unique_for_overwrite<char[]>(kReadPiece)) {}
  std::string_view operator()() {
    DWORD n = 0;
    if (!ReadFile(file_, buffer_.get(), static_cast<DWORD>(kReadPiece), &n, nullptr)) failed_ = true;
    return failed_ || n == 0 ? std::string_view() : std::string_view(buffer_.get(), n);
  }
  bool Failed() const { return failed_; }

 private:
  HANDLE file_;
  std::unique_ptr<char[]> buffer_;
  bool failed_ = false;
};

std::u16string NewFileName(const std::u16string& target, DWORD process) {
  const std::string digits = std::to_string(process);
  return target + u"." + std::u16string(digits.begin(), digits.end()) + u".tmp";
}

// The process number in the name of a new file of `name`, or 0 when `entry`
// is not one. Names compare without case, as the file system compares them.
DWORD NewFileProcess(std::u16string_view entry, std::u16string_view name) {
  constexpr std::u16string_view kSuffix = u".tmp";
  const auto same = [](std::u16string_view a, std::u16string_view b) {
    return CompareStringOrdinal(reinterpret_cast<const wchar_t*>(a.data()), static_cast<int>(a.size()),
                                reinterpret_cast<const wchar_t*>(b.data()), static_cast<int>(b.size()),
                                TRUE) == CSTR_EQUAL;
  };
  if (entry.size() <= name.size() + 1 + kSuffix.size() || !same(entry.substr(0, name.size()), name) ||
      entry[name.size()] != u'.' || !same(entry.substr(entry.size() - kSuffix.size()), kSuffix))
    return 0;
  const std::u16string_view digits = entry.substr(name.size() + 1, entry.size() - name.size() - 1 - kSuffix.size());
  if (digits.size() > 9 ||
      !std::all_of(digits.begin(), digits.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; }))
    return 0;
  DWORD process = 0;
  for (const char16_t c : digits) process = process * 10 + static_cast<DWORD>(c - u'0');
  return process;
}

// Whether the process still runs; one this process may not look at counts as
// running.
bool ProcessRuns(DWORD process) {
  const HANDLE handle = OpenProcess(SYNCHRONIZE, FALSE, process);
  if (handle == nullptr) return GetLastError() != ERROR_INVALID_PARAMETER;
  const bool runs = WaitForSingleObject(handle, 0) == WAIT_TIMEOUT;
  CloseHandle(handle);
  return runs;
}

// The index just past the last path delimiter of a path (0 when none).
size_t NameStart(const std::u16string& path) {
  const size_t slash = path.find_last_of(u"\\/");
  return slash == std::u16string::npos ? 0 : slash + 1;
}

// Removes the new files that runs which are gone left for `target`: a
// process that no longer runs, or this one, writes none of them now.
void RemoveLeftNewFiles(const std::u16string& target) {
  const std::u16string folder = target.substr(0, NameStart(target));
  const std::u16string name = target.substr(NameStart(target));
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(Wide(target + u".*.tmp"), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::u16string entry(reinterpret_cast<const char16_t*>(found.cFileName));
    const DWORD process = NewFileProcess(entry, name);
    if (process != 0 && (process == GetCurrentProcessId() || !ProcessRuns(process)))
      DeleteFileW(Wide(folder + entry));
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

// Errors that say the folder or the file refuses the step, not that it failed.
bool Refused(DWORD error) {
  return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
         error == ERROR_WRITE_PROTECT;
}

// Creates the new file, failing when a file of its name is there; a probe's
// failure reads as a folder that refuses new files.
THandle CreateNewFile(const std::u16string& name) {
  if (WriteStepFails(TWriteStep::NewFile)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  return OpenFile(name, GENERIC_WRITE, CREATE_NEW);
}

// Gives the file `from` the name `to` in one step, through to the disk; a
// probe's failure reads as a file another program holds.
bool Rename(const std::u16string& from, const std::u16string& to) {
  if (WriteStepFails(TWriteStep::Replace)) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return false;
  }
  return MoveFileExW(Wide(from), Wide(to), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

// A new file being written: closed, and removed unless it took the old name,
// however its writing ends (a failure, an exception).
class TNewFile {
 public:
  TNewFile(THandle file, std::u16string name) : file_(std::move(file)), name_(std::move(name)) {}
  TNewFile(const TNewFile&) = delete;
  TNewFile& operator=(const TNewFile&) = delete;
  ~TNewFile() {
    file_.reset();
    if (!kept_) DeleteFileW(Wide(name_));
  }
  HANDLE Handle() const { return file_.get(); }
  bool Close() { return CloseHandle(file_.release()) != 0; }
  void Keep() { kept_ = true; }

 private:
  THandle file_;
  std::u16string name_;
  bool kept_ = false;
};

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

bool FileThere(const std::u16string& name) {
  if (name.empty()) return false;
  const DWORD attributes = GetFileAttributesW(Wide(name));
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool RemoveFile(const std::u16string& name) { return !name.empty() && DeleteFileW(Wide(name)) != 0; }

bool EscKeyHeld() { return (GetAsyncKeyState(VK_ESCAPE) & 0x8000) != 0; }

bool ReadFilePieces(const std::u16string& path, const std::function<bool(std::string_view)>& piece) {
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
    if (n == 0 || !piece(std::string_view(buffer.get(), n))) return true;
  }
}

struct TWholeFileWriter::TState {
  std::u16string target;
  std::optional<TInPlace> inPlace;  // where no new file can be made
  std::u16string name;              // of the new file
  std::unique_ptr<TNewFile> fresh;  // none when refused, failed or done
  uint64_t written = 0;
};

TWholeFileWriter::TWholeFileWriter(const std::u16string& path) : state_(std::make_unique<TState>()) {
  TState& s = *state_;
  s.target = path;
  const DWORD attributes = GetFileAttributesW(Wide(path));
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (exists && (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0) return;
  RemoveLeftNewFiles(path);
  s.name = NewFileName(path, GetCurrentProcessId());
  THandle created = CreateNewFile(s.name);
  if (created)
    s.fresh = std::make_unique<TNewFile>(std::move(created), s.name);
  else if (Refused(GetLastError()))
    s.inPlace.emplace(path);
}

TWholeFileWriter::~TWholeFileWriter() { Abandon(); }

bool TWholeFileWriter::Append(std::string_view bytes) {
  TState& s = *state_;
  if (s.inPlace) return s.inPlace->Append(bytes);
  if (s.fresh && !WriteAll(s.fresh->Handle(), bytes, s.written)) s.fresh.reset();
  return s.fresh != nullptr;
}

void TWholeFileWriter::Restart() {
  TState& s = *state_;
  if (s.inPlace) return s.inPlace->Restart();
  if (s.fresh && (SetFilePointerEx(s.fresh->Handle(), LARGE_INTEGER{}, nullptr, FILE_BEGIN) == 0 ||
                  SetEndOfFile(s.fresh->Handle()) == 0))
    s.fresh.reset();
  s.written = 0;
}

TWriteResult TWholeFileWriter::Finish() {
  TState& s = *state_;
  if (s.inPlace) return s.inPlace->Finish();
  if (!s.fresh) return TWriteResult::Unchanged;
  // Whatever comes of it, the new file goes when this returns unless it took
  // the old name.
  const std::unique_ptr<TNewFile> fresh = std::move(s.fresh);
  if (WriteStepFails(TWriteStep::Flush) || !FlushFileBuffers(fresh->Handle()) || !fresh->Close())
    return TWriteResult::Unchanged;
  if (!Rename(s.name, s.target)) {
    if (!Refused(GetLastError())) return TWriteResult::Unchanged;
    const THandle copy = OpenFile(s.name, GENERIC_READ, OPEN_EXISTING);
    if (!copy) return TWriteResult::Unchanged;
    TFileSource source(copy.get());
    const TWriteResult result = WriteInPlace(s.target, std::ref(source));
    return source.Failed() && result == TWriteResult::Written ? TWriteResult::Damaged : result;
  }
  fresh->Keep();
  return TWriteResult::Written;
}

TWriteResult TWholeFileWriter::Abandon() {
  TState& s = *state_;
  s.fresh.reset();
  return s.inPlace ? s.inPlace->Abandon() : TWriteResult::Unchanged;
}
