// The whole-or-none writing of a file from pieces, on each system's
// TWholeFileWriter.
#include <string_view>
#include <utility>

#include "Platform.h"
#include "WriteProbe.h"

TWriteResult WriteFilePieces(const std::u16string& path, const std::function<std::string_view()>& next) {
  TWholeFileWriter file(path);
  return WritePieces(file, next);
}

TWriteResult WriteFileBytes(const std::u16string& path, std::string_view bytes) {
  bool handed = false;
  return WriteFilePieces(path, [&]() { return std::exchange(handed, true) ? std::string_view() : bytes; });
}
