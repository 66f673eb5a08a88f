// The whole-or-none writing of a file, the same on every system: which way
// the file is written (a new file beside it, or in place where no new file
// can take its name), the names of new files and which of them a killed run
// left, over each system's primitives (Files.h).
#include <charconv>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "Files.h"
#include "Platform.h"
#include "WriteProbe.h"

namespace {

using files::TFile;

// How often a name already taken is tried again under the next number.
constexpr int kNameTries = 16;
// How many bytes of a new file are written before the system is asked to
// start putting them on the disk.
constexpr uint64_t kWritebackStep = uint64_t{4} << 20;

std::u16string Decimal(uint64_t value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

// The new file of `target`: "<name>.<process>-<started>-<attempt>.tmp", named
// after its writer so that two runs never share one and a later run can tell
// whether the writer still runs.
std::u16string NewFileName(const std::u16string& target, const files::TWriter& writer, int attempt) {
  return target + u"." + Decimal(writer.process) + u"-" + Decimal(writer.started) + u"-" +
         Decimal(static_cast<uint64_t>(attempt)) + u".tmp";
}

// The number that begins `text`, up to `end` or the end, taken off it.
std::optional<uint64_t> TakeNumber(std::string_view& text, char end) {
  uint64_t value = 0;
  const char* const last = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), last, value);
  if (error != std::errc() || (stop != last && *stop != end)) return std::nullopt;
  text.remove_prefix(static_cast<size_t>(stop - text.data()) + (stop != last ? 1 : 0));
  return value;
}

// The writer that a new file's name records, from the part of the name
// between "<name>." and ".tmp"; none when it is not named as this writes them.
std::optional<files::TWriter> WriterOf(std::string_view tag) {
  const std::optional<uint64_t> process = TakeNumber(tag, '-');
  if (!process || *process == 0 || tag.empty()) return std::nullopt;
  const std::optional<uint64_t> started = TakeNumber(tag, '-');
  if (!started || tag.empty() || !TakeNumber(tag, '\0') || !tag.empty()) return std::nullopt;
  return files::TWriter{*process, *started};
}

// Writes all the bytes at the file's position; `written` counts the bytes of
// the file so far. With a write probe set, one byte at a time.
bool WriteAll(const TFile& file, std::string_view bytes, uint64_t& written) {
  while (!bytes.empty()) {
    const bool probed = WriteProbeSet();
    if (probed && WriteStepFails(TWriteStep::Bytes, written)) return false;
    const size_t n = files::WriteSome(file, probed ? bytes.substr(0, 1) : bytes);
    if (n == 0) return false;
    bytes.remove_prefix(n);
    written += n;
  }
  return true;
}

// Rewrites the file itself with the bytes `next` hands over, from its first
// byte, and cuts it at their end. Where this fails, a file that was not there
// before is removed; one that was is left as it was if not a byte was written,
// else Damaged.
TWriteResult WriteInPlace(const std::u16string& target, const std::function<std::string_view()>& next) {
  bool existed = false;
  TFile file = files::OpenInPlace(target, existed);
  if (!file) return TWriteResult::Unchanged;
  uint64_t written = 0;
  bool ok = true;
  for (std::string_view piece = next(); ok && !piece.empty(); piece = next()) ok = WriteAll(file, piece, written);
  ok = ok && files::CutAt(file, written);
  ok = file.Close() && ok;
  if (ok) return TWriteResult::Written;
  if (!existed && RemoveFile(target)) return TWriteResult::Unchanged;
  return written > 0 ? TWriteResult::Damaged : TWriteResult::Unchanged;
}

// Hands the pieces of `next` to the writer until it hands over none or a
// step fails; running out of memory while producing them abandons the file.
TWriteResult WritePieces(TWholeFileWriter& file, const std::function<std::string_view()>& next) {
  try {
    for (std::string_view piece = next(); !piece.empty(); piece = next())
      if (!file.Append(piece)) break;
  } catch (const std::bad_alloc&) {
    return file.Abandon();
  }
  return file.Finish();
}

enum class TWay {
  None,     // nothing is written: refused, failed, or done
  NewFile,  // a new file beside the old one, to take its name
  InPlace,  // the bytes held here, to rewrite the file with once they are whole
};

}  // namespace

struct TWholeFileWriter::TState {
  files::TTarget target;
  TWay way = TWay::None;
  std::u16string name;  // of the new file
  TFile fresh;
  uint64_t written = 0;
  uint64_t writtenBack = 0;  // the bytes the system was asked to put on the disk
  // In place: the whole answer, so that the old file is touched only once it
  // is complete and a kill then leaves a mix only while it is copied.
  std::string held;

  // The new file goes (closed and removed), and nothing more is written.
  void Drop() {
    fresh.Close();
    if (way == TWay::NewFile) RemoveFile(name);
    held = std::string();
    way = TWay::None;
  }

  // The new file, under the first free name; a folder that refuses it leaves
  // the file to be written in place, any other failure not written at all.
  void MakeNewFile() {
    if (WriteStepFails(TWriteStep::NewFile)) {
      way = TWay::InPlace;
      return;
    }
    if (WriteStepFails(TWriteStep::NoRoom)) return;
    const files::TWriter writer = files::ThisWriter();
    for (int attempt = 0; attempt < kNameTries; ++attempt) {
      name = NewFileName(target.path, writer, attempt);
      switch (files::MakeNewFile(name, target, fresh)) {
        case files::TMade::Made:
          way = TWay::NewFile;
          return;
        case files::TMade::NameTaken:
          continue;
        case files::TMade::Refused:
          way = TWay::InPlace;
          return;
        case files::TMade::Failed:
          return;
      }
    }
  }

  bool AppendToNewFile(std::string_view bytes) {
    if (!WriteAll(fresh, bytes, written)) {
      Drop();
      return false;
    }
    if (written - writtenBack >= kWritebackStep) {
      files::StartWriteback(fresh, writtenBack, written - writtenBack);
      writtenBack = written;
    }
    return true;
  }

  bool Hold(std::string_view bytes) {
    try {
      held.append(bytes);
      return true;
    } catch (const std::bad_alloc&) {
      Drop();
      return false;
    }
  }

  // The flushed new file takes the old name; where that is refused, the old
  // file is rewritten in place from it.
  TWriteResult ReplaceWithNewFile() {
    if (target.kind == files::TKind::Regular) files::TakePermissions(fresh, target);
    if (WriteStepFails(TWriteStep::Flush) || !files::Flush(fresh)) {
      Drop();
      return TWriteResult::Unchanged;
    }
    const files::TReplaced replaced =
        WriteStepFails(TWriteStep::Replace) ? files::TReplaced::Refused : files::Replace(fresh, name, target.path);
    if (replaced == files::TReplaced::Done) {
      // The folder is not flushed: whether the new name reached the disk or
      // not, it names a whole file, the old one or the new one flushed before.
      fresh.Close();
      way = TWay::None;
      return TWriteResult::Written;
    }
    TWriteResult result = TWriteResult::Unchanged;
    if (replaced == files::TReplaced::Refused) {
      fresh.Close();  // as Replace may have closed it: it is read anew
      const TFile copy = files::OpenToRead(name);
      if (copy) result = CopyInPlace(copy);
    }
    Drop();
    return result;
  }

  // Rewrites the old file in place from the whole new file.
  TWriteResult CopyInPlace(const TFile& copy) {
    std::string buffer(kReadPiece, '\0');
    bool failed = false;
    const TWriteResult result = WriteInPlace(target.path, [&]() {
      const std::optional<size_t> n = files::ReadSome(copy, buffer.data(), buffer.size());
      failed = failed || !n;
      return std::string_view(buffer.data(), n.value_or(0));
    });
    return failed && result == TWriteResult::Written ? TWriteResult::Damaged : result;
  }
};

TWholeFileWriter::TWholeFileWriter(const std::u16string& path) : state_(std::make_unique<TState>()) {
  TState& s = *state_;
  s.target = files::Examine(path);
  // A file this process may not write is left as it is: replacing it would
  // get round its protection. A folder takes no writing at all.
  if (!s.target.mayWrite || s.target.kind == files::TKind::Folder) return;
  // A device, a pipe or a link that leads nowhere is written through, not
  // replaced.
  if (s.target.kind == files::TKind::Special) {
    s.way = TWay::InPlace;
    return;
  }
  files::RemoveLeftFiles(s.target.path, WriterOf);
  s.MakeNewFile();
}

TWholeFileWriter::~TWholeFileWriter() { Abandon(); }

bool TWholeFileWriter::Append(std::string_view bytes) {
  TState& s = *state_;
  switch (s.way) {
    case TWay::NewFile:
      return s.AppendToNewFile(bytes);
    case TWay::InPlace:
      return s.Hold(bytes);
    case TWay::None:
      break;
  }
  return false;
}

void TWholeFileWriter::Restart() {
  TState& s = *state_;
  if (s.way == TWay::InPlace) s.held.clear();
  if (s.way == TWay::NewFile && !files::Empty(s.fresh)) s.Drop();
  s.written = s.writtenBack = 0;
}

TWriteResult TWholeFileWriter::Finish() {
  TState& s = *state_;
  switch (s.way) {
    case TWay::NewFile:
      return s.ReplaceWithNewFile();
    case TWay::InPlace: {
      const std::string held = std::exchange(s.held, std::string());
      s.way = TWay::None;
      bool handed = false;
      return WriteInPlace(
          s.target.path, [&]() { return std::exchange(handed, true) ? std::string_view() : std::string_view(held); });
    }
    case TWay::None:
      break;
  }
  return TWriteResult::Unchanged;
}

TWriteResult TWholeFileWriter::Abandon() {
  state_->Drop();
  return TWriteResult::Unchanged;
}

TWriteResult TWholeFileWriter::FinishWith(const std::function<std::string_view()>& rest) {
  return WritePieces(*this, rest);
}

TWriteResult WriteFilePieces(const std::u16string& path, const std::function<std::string_view()>& next) {
  return TWholeFileWriter(path).FinishWith(next);
}

TWriteResult WriteFileBytes(const std::u16string& path, std::string_view bytes) {
  bool handed = false;
  return WriteFilePieces(path, [&]() { return std::exchange(handed, true) ? std::string_view() : bytes; });
}
