// The operating system's file primitives under the whole-file writer
// (wholefile.cpp), which holds the policy: each system's files.cpp supplies
// them. For the platform layer and its tests only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace files {

// An open file: the system's handle (a descriptor, or a HANDLE), closed with
// the object.
class TFile {
 public:
  TFile() = default;
  explicit TFile(intptr_t handle) : handle_(handle) {}
  TFile(TFile&& other) noexcept : handle_(other.Release()) {}
  TFile& operator=(TFile&& other) noexcept {
    if (this != &other) {
      Close();
      handle_ = other.Release();
    }
    return *this;
  }
  ~TFile() { Close(); }

  explicit operator bool() const { return handle_ != kNone; }
  intptr_t Handle() const { return handle_; }
  // False when closing reported an error (the last writes may be lost).
  bool Close();

 private:
  static constexpr intptr_t kNone = -1;  // also INVALID_HANDLE_VALUE
  intptr_t Release() {
    const intptr_t handle = handle_;
    handle_ = kNone;
    return handle;
  }
  intptr_t handle_ = kNone;
};

// What stands at the path to be written.
enum class TKind {
  Missing,  // nothing: the file is made
  Regular,  // a file, replaced by a new one
  Special,  // a device, a pipe or a link that leads nowhere: written through
  Folder,   // takes no writing at all
};
struct TTarget {
  std::u16string path;  // a symbolic link followed to the file it leads to
  TKind kind = TKind::Missing;
  bool mayWrite = true;  // false: this process may not write it
  uint32_t mode = 0;     // a file's permissions, where the system has them
};
TTarget Examine(const std::u16string& path);

// The process that writes a new file, as its name records it: its number and
// when it started (in the system's own units), so that a later process given
// the same number is not taken for it.
struct TWriter {
  uint64_t process = 0;
  uint64_t started = 0;
};
TWriter ThisWriter();

enum class TMade {
  Made,
  NameTaken,  // a file of that name is there
  Refused,    // the folder takes no new file (read-only, no access)
  Failed,     // any other reason: no room, no free inode, ...
};
// Makes the new file `name` beside `old`, exclusively (never an existing
// file), open to read and write, and locks it as far as the system allows (a
// lock refused or unsupported is no failure: the name's writer then tells a
// file being written from one left behind). Its permissions: those a new file
// gets, or at first the owner's only when it is to replace `old`.
TMade MakeNewFile(const std::u16string& name, const TTarget& old, TFile& file);
// Gives the new file the permissions of the file it replaces.
void TakePermissions(const TFile& file, const TTarget& old);

// Writes some of the bytes at the file's position: how many, or 0 on failure.
size_t WriteSome(const TFile& file, std::string_view bytes);
// Reads up to `size` bytes at the file's position: how many (0 at the end),
// or nullopt on failure.
std::optional<size_t> ReadSome(const TFile& file, char* buffer, size_t size);
// Asks the system to start writing [from, from + bytes) to the disk now: a
// hint for a file that is still growing, which flushes faster at the end.
void StartWriteback(const TFile& file, uint64_t from, uint64_t bytes);
// The bytes written so far on the disk (not only in the system's cache).
bool Flush(const TFile& file);
// Back to the start, the file emptied.
bool Empty(const TFile& file);

enum class TReplaced { Done, Refused, Failed };
// The new file `name` takes the name `target` in one step, replacing it.
// Refused where the old file cannot be replaced (another program holds it)
// or the folder takes no change. The new file may be closed by this.
TReplaced Replace(TFile& file, const std::u16string& name, const std::u16string& target);
// Opens the new file again to read it from its start.
TFile OpenToRead(const std::u16string& name);

// Opens the file itself to rewrite it (made where it is missing), without
// emptying it, locked against other runs that write or read it in place as
// far as the system allows. `existed` says whether it was there before.
TFile OpenInPlace(const std::u16string& target, bool& existed);
// Cuts a regular file at `size`; other files are left as they are.
bool CutAt(const TFile& file, uint64_t size);

// Calls `writerOf` with the part between "<name>." and ".tmp" of each entry in
// the target's folder named "<name>.*.tmp" (names compared as the system
// compares them). Where it answers a writer, the entry is removed when it is
// a regular file of this user (never a link, a pipe or another user's file)
// and that writer no longer runs, as far as the system can tell: what it
// cannot tell stays.
void RemoveLeftFiles(const std::u16string& target,
                     const std::function<std::optional<TWriter>(std::string_view tag)>& writerOf);

}  // namespace files
