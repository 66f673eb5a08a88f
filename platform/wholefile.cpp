// The whole-or-none writing of a file from pieces, on each system's
// TWholeFileWriter.
#include <string_view>
#include <utility>

#include "Platform.h"
#include "WriteProbe.h"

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
