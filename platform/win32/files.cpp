// Windows file primitives of the whole-file writer: handles whose share mode
// keeps other writers out, MoveFileEx, and the process table for telling
// whether the writer of a left new file still runs.
#include "platform/Files.h"

#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/Platform.h"

namespace files {
namespace {

HANDLE Native(const TFile& file) { return reinterpret_cast<HANDLE>(file.Handle()); }

const wchar_t* Wide(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

// Shared for reading only: no other program writes or removes the file while
// it is open here.
TFile Open(const std::u16string& path, DWORD access, DWORD disposition) {
  const HANDLE handle =
      CreateFileW(Wide(path), access, FILE_SHARE_READ, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  return handle == INVALID_HANDLE_VALUE ? TFile() : TFile(reinterpret_cast<intptr_t>(handle));
}

// Errors that say the folder or the file refuses the step, not that it failed.
bool Refused(DWORD error) {
  return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
         error == ERROR_WRITE_PROTECT;
}

uint64_t Ticks(const FILETIME& time) { return (uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime; }

// When the process started, in the system's 100 ns ticks; 0 when it cannot be
// told.
uint64_t StartOf(HANDLE process) {
  FILETIME created{}, exited{}, kernel{}, user{};
  return GetProcessTimes(process, &created, &exited, &kernel, &user) ? Ticks(created) : 0;
}

// Whether the writer still runs: a process of its number that started when
// it did. One this process may not look at counts as running.
bool WriterRuns(const TWriter& writer) {
  if (writer.process > MAXDWORD) return false;
  const HANDLE handle =
      OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(writer.process));
  if (handle == nullptr) return GetLastError() != ERROR_INVALID_PARAMETER;
  const bool runs = WaitForSingleObject(handle, 0) == WAIT_TIMEOUT && StartOf(handle) == writer.started;
  CloseHandle(handle);
  return runs;
}

// Names compare without case, as the file system compares them.
bool SameName(std::u16string_view a, std::u16string_view b) {
  return CompareStringOrdinal(reinterpret_cast<const wchar_t*>(a.data()), static_cast<int>(a.size()),
                              reinterpret_cast<const wchar_t*>(b.data()), static_cast<int>(b.size()),
                              TRUE) == CSTR_EQUAL;
}

// The index just past the last path delimiter of a path (0 when none).
size_t NameStart(const std::u16string& path) {
  const size_t slash = path.find_last_of(u"\\/");
  return slash == std::u16string::npos ? 0 : slash + 1;
}

}  // namespace

bool TFile::Close() {
  if (!*this) return true;
  return CloseHandle(reinterpret_cast<HANDLE>(Release())) != 0;
}

TTarget Examine(const std::u16string& path) {
  TTarget target;
  target.path = path;
  const DWORD attributes = GetFileAttributesW(Wide(path));
  if (attributes == INVALID_FILE_ATTRIBUTES) return target;
  target.kind = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? TKind::Folder : TKind::Regular;
  target.mayWrite = (attributes & FILE_ATTRIBUTE_READONLY) == 0;
  return target;
}

TWriter ThisWriter() { return TWriter{GetCurrentProcessId(), StartOf(GetCurrentProcess())}; }

TMade MakeNewFile(const std::u16string& name, const TTarget&, TFile& file) {
  file = Open(name, GENERIC_READ | GENERIC_WRITE, CREATE_NEW);
  if (file) return TMade::Made;
  const DWORD error = GetLastError();
  if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return TMade::NameTaken;
  return Refused(error) ? TMade::Refused : TMade::Failed;
}

// A new file takes the permissions of its folder, as the old one did.
void TakePermissions(const TFile&, const TTarget&) {}

size_t WriteSome(const TFile& file, std::string_view bytes) {
  const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30));
  DWORD done = 0;
  return WriteFile(Native(file), bytes.data(), chunk, &done, nullptr) ? done : 0;
}

std::optional<size_t> ReadSome(const TFile& file, char* buffer, size_t size) {
  DWORD done = 0;
  if (!ReadFile(Native(file), buffer, static_cast<DWORD>(std::min<size_t>(size, 1u << 30)), &done, nullptr))
    return std::nullopt;
  return done;
}

// Windows has no call that starts the writeback of a range without waiting
// for it: FlushFileBuffers at the end does it all.
void StartWriteback(const TFile&, uint64_t, uint64_t) {}

bool Flush(const TFile& file) { return FlushFileBuffers(Native(file)) != 0; }

bool Empty(const TFile& file) {
  return SetFilePointerEx(Native(file), LARGE_INTEGER{}, nullptr, FILE_BEGIN) != 0 && SetEndOfFile(Native(file)) != 0;
}

// An open file cannot be renamed here: it is closed first, and the new name
// goes through to the disk.
TReplaced Replace(TFile& file, const std::u16string& name, const std::u16string& target) {
  if (!file.Close()) return TReplaced::Failed;
  if (MoveFileExW(Wide(name), Wide(target), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0)
    return TReplaced::Done;
  return Refused(GetLastError()) ? TReplaced::Refused : TReplaced::Failed;
}

TFile OpenToRead(const std::u16string& name) { return Open(name, GENERIC_READ, OPEN_EXISTING); }

// The share mode keeps every other run out while it is open: neither
// another writer nor a reader opens it.
TFile OpenInPlace(const std::u16string& target, bool& existed) {
  TFile file = Open(target, GENERIC_WRITE, OPEN_ALWAYS);
  existed = file && GetLastError() == ERROR_ALREADY_EXISTS;
  return file;
}

bool CutAt(const TFile& file, uint64_t size) {
  if (GetFileType(Native(file)) != FILE_TYPE_DISK) return true;
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(size);
  return SetFilePointerEx(Native(file), at, nullptr, FILE_BEGIN) != 0 && SetEndOfFile(Native(file)) != 0;
}

// A file of this process's own number but another start is a killed run's:
// the number came round again (as Wine gives them out anew after its server
// restarts). One of this very process stays while a writer holds it open:
// its share mode lets no one remove it.
void RemoveLeftFiles(const std::u16string& target,
                     const std::function<std::optional<TWriter>(std::string_view tag)>& writerOf) {
  constexpr std::u16string_view kSuffix = u".tmp";
  const std::u16string folder = target.substr(0, NameStart(target));
  const std::u16string name = target.substr(NameStart(target));
  const TWriter self = ThisWriter();
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(Wide(target + u".*.tmp"), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::u16string entry(reinterpret_cast<const char16_t*>(found.cFileName));
    if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0 ||
        entry.size() <= name.size() + 1 + kSuffix.size() || !SameName(entry.substr(0, name.size()), name) ||
        entry[name.size()] != u'.' || !SameName(entry.substr(entry.size() - kSuffix.size()), kSuffix))
      continue;
    const std::u16string_view tag(entry.data() + name.size() + 1, entry.size() - name.size() - 1 - kSuffix.size());
    std::string ascii;
    for (const char16_t c : tag) ascii += c < 0x80 ? static_cast<char>(c) : '?';
    const std::optional<TWriter> writer = writerOf(ascii);
    if (writer && (writer->process == self.process || !WriterRuns(*writer))) DeleteFileW(Wide(folder + entry));
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

}  // namespace files
