// The tool's whole run on arbitrary exchange files: the form reads the
// settings and the exchange file, joins (mode "1" in either reading order, or
// mode "2"), re-emits and saves; the saved script is then read back and
// re-emitted three more times, each written whole and streamed alike. The
// first input byte chooses the run, the rest
// is the exchange file:
//   bit 0      mode "1" or "2"
//   bits 1-2   reading order written to the settings file: 0, 1, 7 or -5
//   bits 3-4   separator: none, an ideographic comma, " - " (blanks stripped
//              on reading), a surrogate pair
//   bit 5      Japanese or Western ANSI code page
//   bit 6      Esc held during the re-emission
//   bit 7      decimal comma instead of point in the written numbers
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "app/Unit1.h"
#include "exchange/ExData.h"
#include "platform/Platform.h"
#include "util/MyFunc.h"

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool gEscHeld = false;
bool EscProbe() { return gEscHeld; }

// The script as the host reads it: one command per CR LF ended line and no
// other control character (texts cannot carry one).
void CheckScript(std::string_view script, bool utf8) {
  Q512_FUZZ_CHECK(script.substr(0, 3) == kBom || !utf8);
  if (utf8) script.remove_prefix(3);
  Q512_FUZZ_CHECK(script.size() >= 4 && script.substr(script.size() - 2) == "\r\n");
  for (size_t i = 0; i < script.size(); ++i) {
    const auto byte = static_cast<unsigned char>(script[i]);
    if (byte == '\r')
      Q512_FUZZ_CHECK(i + 1 < script.size() && script[i + 1] == '\n');
    else if (byte == '\n')
      Q512_FUZZ_CHECK(i > 0 && script[i - 1] == '\r');
    else
      Q512_FUZZ_CHECK(byte >= 0x20);
  }
}

// Reads the script fn and writes "hd" and the re-emission of what was read
// over it, once written whole and once streamed into the file as the tool
// writes its answer, which must give the same bytes; returns them.
std::string Reemit(const std::filesystem::path& fn) {
  const std::string script = ReadBytes(fn);
  std::string written[2];
  for (const bool stream : {false, true}) {
    WriteWhole(fn, script);
    {
      TExData store;
      store.OpenTempFile(U16(fn));
      if (stream) store.StreamTempFile(U16(fn));
      store.S_Init();
      store.SendMem(u"hd");
      store.S_EntAll(-1, -1, -1, -1, -1, -1, -1, 0);
      store.SaveTempFile(U16(fn));
    }
    written[stream] = ReadBytes(fn);
  }
  Q512_FUZZ_CHECK(written[0] == written[1]);
  return written[0];
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetEscProbe(EscProbe);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t control = data[0];
  const std::string_view exchange(reinterpret_cast<const char*>(data) + 1, size - 1);
  const bool pair = control & 1;
  static const char* const kOrders[] = {"0", "1", "7", "-5"};
  static const char* const kSeparators[] = {"", "\u3001", " - ", "\U0002000B"};
  setenv("LC_ALL", control & 32 ? "C" : "ja_JP.UTF-8", 1);
  gEscHeld = control & 64;
  const bool comma = control & 128;
  SetDecimalSeparator(comma ? u',' : u'.');

  const std::filesystem::path program = Scratch().Program();
  const std::filesystem::path file = Scratch().Exchange();
  WriteWhole(file, exchange);
  WriteWhole(Scratch().DatFile(), std::string(kBom) + "50\r\n50\r\n" + kOrders[(control >> 1) & 3] + "\r\n" +
                                      kSeparators[(control >> 3) & 3] + "\r\n");

  // What the form will find in the exchange file.
  TExData input;
  input.OpenTempFile(U16(file));
  const int32_t texts = input.EntTextN;

  TForm1 form(U16(program), {pair ? u"2" : u"1"});
  form.FormShow();
  Q512_FUZZ_CHECK(form.Closed());

  const std::string script = ReadBytes(file);
  CheckScript(script, input.MojiCode);
  const std::string_view body = std::string_view(script).substr(input.MojiCode ? 3 : 0);
  const bool answeredHq = body == "hq\r\n";
  // Too few texts for the mode: nothing is buffered.
  if (pair ? texts != 2 : texts < 2) Q512_FUZZ_CHECK(answeredHq);
  // Esc empties the buffer, "hd" included; otherwise a join answers with "hd".
  if (gEscHeld)
    Q512_FUZZ_CHECK(body.substr(0, 4) != "hd\r\n");
  else if (!answeredHq)
    Q512_FUZZ_CHECK(body.substr(0, 4) == "hd\r\n");

  // The saved script read back: it keeps its encoding, holds no more texts
  // than the selection did, and re-emitting it settles. The first round may
  // still change it (attribute lines written before a drawing line that was
  // dropped become the host's current settings); later rounds must not.
  gEscHeld = false;
  TExData back;
  back.OpenTempFile(U16(file));
  Q512_FUZZ_CHECK(back.MojiCode == input.MojiCode);
  Q512_FUZZ_CHECK(back.EntTextN <= texts);
  if (!comma) {
    CheckScript(Reemit(file), input.MojiCode);
    const std::string twice = Reemit(file);
    Q512_FUZZ_CHECK(Reemit(file) == twice);
  }
  return 0;
}
