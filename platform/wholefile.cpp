// The whole-or-none writing of a file from pieces, on each system's
// TWholeFileWriter.
#include <new>
#include <string_view>
#include <utility>

#include "Platform.h"

TWriteResult WriteFilePieces(const std::u16string& path, const std::function<std::string_view()>& next) {
  TWholeFileWriter file(path);
  try {
    for (std::string_view piece = next(); !piece.empty(); piece = next())
      if (!file.Append(piece)) break;
  } catch (const std::bad_alloc&) {
    return file.Abandon();
  }
  return file.Finish();
}

TWriteResult WriteFileBytes(const std::u16string& path, std::string_view bytes) {
  bool handed = false;
  return WriteFilePieces(path, [&]() { return std::exchange(handed, true) ? std::string_view() : bytes; });
}
