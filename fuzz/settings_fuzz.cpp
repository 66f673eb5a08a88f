// The settings file on arbitrary bytes: reading it never fails the form, and
// what the form writes back is a fixed point: read and written once more it
// comes out byte for byte the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "app/Unit1.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("LC_ALL", "ja_JP.UTF-8", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::filesystem::path dat = Scratch().DatFile();
  WriteWhole(dat, std::string_view(reinterpret_cast<const char*>(data), size));

  TForm1 form(U16(Scratch().Program()), {});
  form.DatFile = U16(dat);
  form.OpenDatFile();
  const int32_t rm = form.rm;
  form.SaveDatFile();
  const std::string written = ReadBytes(dat);
  Q512_FUZZ_CHECK(written.substr(0, 3) == "\xEF\xBB\xBF");

  form.OpenDatFile();
  Q512_FUZZ_CHECK(form.rm == rm);
  form.SaveDatFile();
  Q512_FUZZ_CHECK(ReadBytes(dat) == written);
  return 0;
}
