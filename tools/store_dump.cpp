// q512-inspect: reads one exchange file into a fresh store, as the tool does,
// and prints either the store as JSON or the command lines that re-emitting
// its entities gives.
#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/ExData.h"
#include "platform/Platform.h"
#include "tools/StoreJson.h"
#include "util/MyFunc.h"
#include "util/TextCodec.h"

namespace {

constexpr char kUsage[] = "usage: q512-inspect [--emit all|allp [--args A]] FILE";
// The answer to --help, after the usage: what each part of it means.
constexpr char kHelp[] =
    "       q512-inspect --help | -h\n"
    "Reads the exchange file FILE into a fresh store, as q512 does.\n"
    "Without --emit, prints the store as JSON.\n"
    "  --emit all    prints the lines that re-emitting every entity gives (S_EntAll)\n"
    "  --emit allp   the same with each polyline kept as one run (S_EntAllp)\n"
    "  --args A      the eight overrides of the re-emission, comma-separated\n"
    "                integers (default -1,-1,-1,-1,-1,-1,-1,0)\n"
    "Exit status: 0 done, 1 FILE gave no store, 2 the arguments make no call.\n";

// None prints the store as JSON; the other two choose between S_EntAll and S_EntAllp.
enum class TEmit { None, All, AllP };

using TOverrides = std::array<int32_t, 8>;

struct TCall {
  bool help = false;  // asked for the usage; nothing else is done
  TEmit emit = TEmit::None;
  // Stands when --args is absent. --args replaces all eight values at once, so a partial list
  // never mixes with these.
  TOverrides overrides{-1, -1, -1, -1, -1, -1, -1, 0};
  std::u16string file;
};

// A call, or the reason why the arguments make none.
struct TParsed {
  // Empty exactly when the arguments were refused; error then holds the reason.
  std::optional<TCall> call;
  std::string error;
};

TParsed Refuse(std::string reason) { return {std::nullopt, std::move(reason)}; }

// Why the store read nothing from `file`, said to a person; empty when it
// read the file. The reader takes a folder for a missing file.
std::string FaultText(TReadFault fault, const std::u16string& file) {
  switch (fault) {
    case TReadFault::None:
      return "";
    case TReadFault::Missing:
      return FolderThere(file) ? "is a directory, not an exchange file" : "no such file";
    case TReadFault::Unreadable:
      return "cannot be read";
    case TReadFault::NulByte:
      return "holds a NUL byte, which no exchange file does: read as no selection";
    case TReadFault::OddUtf16:
      return "holds an odd number of bytes after its UTF-16 mark: read as no selection";
  }
  return "";
}

// A decimal integer that fits in 32 bits; nothing else (no blanks, no hex).
std::optional<int32_t> ParseInteger(std::u16string_view text) {
  const size_t start = !text.empty() && (text[0] == u'-' || text[0] == u'+') ? 1 : 0;
  // Catches both an empty text and a sign without digits.
  if (start == text.size()) return std::nullopt;
  // Tells a written zero from a failed conversion: "-00" is accepted as 0, while "4294967296" also
  // converts to 0 but has other digits and is refused.
  bool allZero = true;
  for (size_t i = start; i < text.size(); ++i) {
    if (text[i] < u'0' || text[i] > u'9') return std::nullopt;
    allZero = allZero && text[i] == u'0';
  }
  const int32_t value = StrToIntZ(text);
  if (value == 0 && !allZero) return std::nullopt;  // StrToIntZ gives 0 beyond 32 bits
  return value;
}

// Exactly eight integers or nothing. An empty item, as after a trailing comma, fails in
// ParseInteger.
std::optional<TOverrides> ParseOverrides(std::u16string_view text) {
  TOverrides values{};
  size_t n = 0;
  for (size_t begin = 0;; ++n) {
    const size_t comma = text.find(u',', begin);
    const std::u16string_view item = text.substr(begin, comma == std::u16string_view::npos ? comma : comma - begin);
    const std::optional<int32_t> value = ParseInteger(item);
    // The bound is tested before the write below, so a ninth item is refused instead of stored
    // past the end.
    if (!value || n >= values.size()) return std::nullopt;
    values[n] = *value;
    if (comma == std::u16string_view::npos) break;
    begin = comma + 1;
  }
  // The break skips the loop's ++n, so n is the index of the last item: "1,2" ends with n = 1, and
  // 2 items are not 8.
  if (n + 1 != values.size()) return std::nullopt;
  return values;
}

TParsed ParseCall(const std::vector<std::u16string>& args) {
  TCall call;
  bool haveFile = false, haveArgs = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::u16string& arg = args[i];
    if (arg == u"--help" || arg == u"-h") {
      TCall help;
      help.help = true;
      return {help, {}};
    }
    if (arg == u"--emit" || arg == u"--args") {
      if (i + 1 == args.size()) return Refuse(Utf16ToUtf8(arg) + " needs a value");
      const std::u16string& value = args[++i];
      if (arg == u"--emit") {
        if (value == u"all")
          call.emit = TEmit::All;
        else if (value == u"allp")
          call.emit = TEmit::AllP;
        else
          return Refuse("--emit takes all or allp, not \"" + Utf16ToUtf8(value) + "\"");
      } else {
        const std::optional<TOverrides> overrides = ParseOverrides(value);
        if (!overrides) return Refuse("--args takes 8 comma-separated integers, not \"" + Utf16ToUtf8(value) + "\"");
        call.overrides = *overrides;
        haveArgs = true;
      }
    } else if (arg.size() > 1 && arg[0] == u'-') {
      return Refuse("unknown option \"" + Utf16ToUtf8(arg) + "\"");
    } else if (haveFile) {
      return Refuse("one FILE only");
    } else {
      call.file = arg;
      haveFile = true;
    }
  }
  if (!haveFile) return Refuse("FILE is missing");
  if (haveArgs && call.emit == TEmit::None) return Refuse("--args goes with --emit");
  return {call, {}};
}

int Run(const std::vector<std::u16string>& args) {
  const TParsed parsed = ParseCall(args);
  if (!parsed.call) {
    std::fprintf(stderr, "q512-inspect: %s; %s\n", parsed.error.c_str(), kUsage);
    return 2;
  }
  const TCall& call = *parsed.call;
  if (call.help) {
    WriteStandardOutput(std::string(kUsage) + "\n" + kHelp);
    return 0;
  }
  // Numbers are written as the tool writes them, with the user's decimal separator.
  SetDecimalSeparator(UserDecimalSeparator());
  TExData data;
  data.OpenTempFile(call.file);
  if (const std::string fault = FaultText(data.ReadFault, call.file); !fault.empty()) {
    std::fprintf(stderr, "q512-inspect: %s: %s\n", Utf16ToUtf8(call.file).c_str(), fault.c_str());
    return 1;
  }
  if (call.emit == TEmit::None) {
    WriteStandardOutput(StoreJson(data) + "\n");
    return 0;
  }
  const TOverrides& a = call.overrides;
  data.S_Init();
  if (call.emit == TEmit::All)
    data.S_EntAll(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
  else
    data.S_EntAllp(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
  for (int32_t i = 0; i < data.t_MemN; ++i)
    WriteStandardOutput(Utf16ToUtf8(data.t_Mem[static_cast<size_t>(i)]) + "\n");
  return 0;
}

}  // namespace

// ParseCall treats entry 0 as a real argument, so the list has to come without the program name.
int main(int argc, char** argv) { return Run(CommandLineParams(argc, argv)); }
