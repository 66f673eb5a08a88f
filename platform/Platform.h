// The only layer that knows the operating system: text files, file services,
// the keyboard, the regional settings and the process. Windows and POSIX each
// implement it in their own folder; CMake picks one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class TTextEncoding { Ansi, Utf8, Utf16LE, Utf16BE };

struct TTextFile {
  std::vector<std::u16string> lines;
  TTextEncoding encoding = TTextEncoding::Ansi;
};

// Why a text file gave no text.
enum class TReadFault {
  None,
  Missing,     // no such file, or a folder
  Unreadable,  // it could not be opened, or a read failed part way
  NulByte,     // it holds a NUL, which no text the host writes does
  OddUtf16,    // an odd number of bytes behind a UTF-16 byte-order mark
};

// What reading a text file gave: its encoding, or the fault that stopped it.
struct TTextRead {
  TTextEncoding encoding = TTextEncoding::Ansi;
  TReadFault fault = TReadFault::None;
  explicit operator bool() const { return fault == TReadFault::None; }
};

// How damage in a file counts while it is read.
enum class TTextCheck {
  Lenient,  // a NUL ends the text; an odd last byte of UTF-16 reads as U+FFFD
  Whole,    // the text must run to the file's end: a NUL or an odd UTF-16
            // byte count is a fault, so that a cut or damaged file is never
            // taken for part of itself
};

// Loads a text file as lines. The encoding comes from a byte-order mark
// (UTF-8, UTF-16 LE or BE; the mark is not text), else the ANSI code page.
// Lines end at CR LF, CR or LF; a NUL ends the text. Empty when the file
// cannot be read (missing, a folder, no access).
std::optional<TTextFile> LoadTextLines(const std::u16string& path);
// The same lines handed one at a time to `line`, in order, without holding
// them all: for large files. The calls end where a read fails part way or a
// fault is found, so a caller that must not act on part of a file keeps what
// it took aside until the result says the file was whole.
TTextRead ForEachTextLine(const std::u16string& path, const std::function<void(const std::u16string&)>& line,
                          TTextCheck check = TTextCheck::Lenient);
// The same lines, each line of a UTF-8 file, and each line of an ANSI file
// that holds no byte from 0x80 up, handed to `utf8Line` as its bytes, which
// are UTF-8 (so it is never decoded here); the other lines of an ANSI file,
// and all lines of a UTF-16 file, go to `line` decoded. `progress`, where
// given, is told before the lines of each piece the bytes handed on before it
// and those from it to the file's end (by its size when opened): of a UTF-16
// file, whose lines come only once it is read whole, before the first only.
TTextRead ForEachTextLine(const std::u16string& path, const std::function<void(std::string_view)>& utf8Line,
                          const std::function<void(const std::u16string&)>& line,
                          TTextCheck check = TTextCheck::Lenient,
                          const std::function<void(uint64_t read, uint64_t left)>& progress = {});

// Test seam: while a probe is set, reading a text file fails at the first
// piece for which it answers true, given the number of bytes read before it.
using TReadProbe = bool (*)(uint64_t offset);
void SetReadProbe(TReadProbe probe);

// What writing a file left behind.
enum class TWriteResult {
  Written,    // the file holds the new bytes, whole
  Unchanged,  // the file is exactly as it was (or still absent)
  Damaged,    // written in place and cut off part way: neither old nor new
};

// Writes a text file, replacing the file as WriteFilePieces does, from its
// bytes, which `next` hands over a piece at a time (each stays as it is until
// `next` is called again) until it hands over none: whole lines, each
// followed by CR LF, in UTF-8 (`utf8`; the file then begins with a byte-order
// mark, which this writes) or in the ANSI code page (the bytes of TextToAnsi)
// without a mark. Only a piece is held at a time.
TWriteResult SaveTextBytes(const std::u16string& path, const std::function<std::string_view()>& next, bool utf8);
// The bytes a text file of SaveTextBytes begins with, before its lines: the
// byte-order mark in UTF-8, none in the ANSI code page. For a writer that
// writes the file a step at a time (TWholeFileWriter).
std::string_view TextFileStart(bool utf8);
// About how many bytes a writer of a text file converts and hands over at a
// time (a longer line goes alone): few enough for the converters' buffers to
// stay small and be reused, enough that the writes cost nothing next to the
// filling.
constexpr size_t kWritePiece = 1 << 16;
// The same file from lines of text, each followed by CR LF: in UTF-8 behind a
// byte-order mark (a lone surrogate becomes U+FFFD), or in the ANSI code page
// without one (characters the code page cannot hold become '?').
TWriteResult SaveTextLines(const std::u16string& path, std::span<const std::u16string> lines, bool utf8);

// Existence of a file (a folder is not one), of a folder, and deletion of a
// file; all false for "".
bool FileThere(const std::u16string& name);
bool FolderThere(const std::u16string& name);
bool RemoveFile(const std::u16string& name);

// True while the Esc key is held down at the moment of the call.
bool EscDown();
// Test seam: while a probe is set, EscDown answers with it.
using TEscProbe = bool (*)();
void SetEscProbe(TEscProbe probe);

// The system's ANSI code page (on POSIX derived from the locale variables the
// way Windows picks it for the language), and conversions to and from it.
uint32_t AnsiCodePage();
std::u16string AnsiToText(std::string_view bytes);
std::string TextToAnsi(std::u16string_view text);
// Whether the ANSI code page reads every ASCII byte as the same unit and
// writes every ASCII unit as the same byte, as the code pages in use do: then
// ASCII may be read and written as it stands, and only the rest needs the
// converters. Asked of the converters once for each code page.
bool AnsiKeepsAscii();

// The decimal separator of the user's regional settings.
char16_t UserDecimalSeparator();

// Asks the system to back the whole pages within [start, start + bytes) with
// memory now, in one call, instead of one page fault at the first write to
// each: for storage that is about to be filled. A hint; where the system has
// no such call it does nothing.
void PopulateMemory(void* start, size_t bytes);
// A region of `bytes` fresh memory for storage that grows large, or null
// where the system gives none, aligned to kRegionAlign. With `hugePages` it
// is asked to be backed by huge pages where the system has them (a hint:
// without them it has ordinary pages; with them, writing to any byte of one
// backs the whole of it). Its pages cost nothing until they are written or
// populated. Given back whole with ReleaseRegion.
void* ReserveRegion(size_t bytes, bool hugePages);
void ReleaseRegion(void* region, size_t bytes);
// Gives the whole pages within [start, start + bytes), a part of a region
// that is not in use, back to the system, and has them backed by ordinary
// pages from then on: for the tail of a region that a store will fill no
// further, whose huge page may be backed far beyond what it holds. Those
// pages read as zero when next touched; the bytes of the partial pages at
// either end stay. Where the system backs pages only at their first write,
// none is backed ahead and it does nothing.
void ReleaseUnusedPages(void* start, size_t bytes);
// The alignment of ReserveRegion's regions: the huge page of the machines
// the program runs on, and a multiple of every page size.
constexpr size_t kRegionAlign = size_t{2} << 20;

// The program file's full path; on POSIX its bytes are kept whole, also
// where they are no UTF-8 (EscapedUtf8ToUtf16).
std::u16string ProgramPath();
// The parameters of the process after the program name. POSIX takes them from
// argv (UTF-8); Windows reads its own wide command line and ignores argv, so
// that a plain main gets every character.
std::vector<std::u16string> CommandLineParams(int argc, char** argv);
// Writes the bytes to the standard output as they stand (Windows' C runtime
// would turn each LF into CR LF).
void WriteStandardOutput(std::string_view bytes);

// Byte access used by the text-file functions.
// Reads a file piece by piece into one buffer, so that a large file is never
// held whole: `piece` gets each run of bytes in order (never an empty one)
// with the file's size when it was opened, and answers whether to go on.
// False when the file cannot be read (missing, a folder, no access) or a read
// fails, possibly after some pieces.
bool ReadFilePieces(const std::u16string& path,
                    const std::function<bool(std::string_view piece, uint64_t fileBytes)>& piece);
// The most bytes of one piece: small enough to stay in the processor's cache
// while its lines are read.
constexpr size_t kReadPiece = 1 << 16;
// Writes a file whole or not at all: the bytes that `next` hands over, a
// piece at a time (each stays as it is until `next` is called again, so that
// it can reuse one buffer), until it hands over none. They go into a new file
// beside the old one, named after it, this process and when it started
// ("<name>.<process>-<started>-<n>.tmp", the next n where a file has the
// name), which is flushed to the disk and then takes the old one's name in one
// step: a run stopped at any point (killed, out of memory, the disk full, a
// file-size limit) leaves the old file or the new one, never a mix. New files
// of the same name that killed runs left are removed first: only regular files
// of this user, named so, whose writer no longer runs. The answer keeps the
// permissions of the file it replaces. A file this process may not write is
// left as it is (replacing it would get round its protection). Where the
// folder takes no new file or the old name cannot be taken over (a read-only
// folder, a file another program holds open), the file is rewritten in place
// once all its bytes are at hand, excluding other runs that write or read it
// in place; a failure part way through that copy leaves it Damaged. A new
// file that cannot be made for another reason (no room, no free inode) leaves
// the file Unchanged. Running out of memory while producing the bytes counts
// as a failed write.
TWriteResult WriteFilePieces(const std::u16string& path, const std::function<std::string_view()>& next);
// The same with the bytes at hand.
TWriteResult WriteFileBytes(const std::u16string& path, std::string_view bytes);

// The same writing a step at a time, for a file whose bytes come while the
// caller does other work: the constructor begins the new file (or, where
// WriteFilePieces would fall back to writing in place, holds the bytes until
// Finish, or refuses a file it may not write), Append adds bytes behind those
// written, Restart discards every byte written so far, and Finish flushes the
// new file and gives it the old name (in place: rewrites the file with the
// bytes held until then). Abandon, or the destructor of a writer not
// finished, removes the new file: the old one stays as it was. A step that
// fails makes every later one do nothing and Finish answer Unchanged, or
// Damaged in place.
// With `path` a symbolic link, the file it leads to is replaced.
class TWholeFileWriter {
 public:
  explicit TWholeFileWriter(const std::u16string& path);
  ~TWholeFileWriter();
  TWholeFileWriter(const TWholeFileWriter&) = delete;
  TWholeFileWriter& operator=(const TWholeFileWriter&) = delete;

  // False once a step has failed (Finish then answers as above).
  bool Append(std::string_view bytes);
  void Restart();
  TWriteResult Finish();
  TWriteResult Abandon();
  // Appends the pieces `rest` hands over until it hands over none, then
  // finishes; running out of memory while they are produced abandons the file.
  TWriteResult FinishWith(const std::function<std::string_view()>& rest);

 private:
  struct TState;  // the operating system's handles
  std::unique_ptr<TState> state_;
};

// The steps of writing a file that a test can make fail.
enum class TWriteStep {
  NewFile,  // creating the new file, as in a folder that takes no new file
  Bytes,    // writing the byte at `offset` of the file being written
  Flush,    // flushing the new file to the disk
  Replace,  // the new file taking the old name, as while another program holds it
  NoRoom,   // creating the new file, as on a disk with no room or no free inode
  Lock,     // locking a file, as on a share that takes no locks (POSIX)
};
// Test seam: while a probe is set, each step asks it first and fails when it
// answers true. The bytes are then written one at a time (offsets count from
// 0 in each file written), so that a write can stop after any byte.
using TWriteProbe = bool (*)(TWriteStep step, uint64_t offset);
void SetWriteProbe(TWriteProbe probe);
