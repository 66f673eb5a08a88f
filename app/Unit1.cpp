// The form's show and close sequence, its buttons and the settings file.
#include "Unit1.h"

#include <array>
#include <filesystem>
#include <utility>

#include "platform/Platform.h"
#include "util/MyFunc.h"

namespace {

constexpr int kDefaultPlace = 50;

// The path delimiters of the system: "/" everywhere, and "\\" where it is the
// preferred one (Windows). On POSIX a backslash is an ordinary character of a
// folder name and must not cut the path.
constexpr char16_t kPathDelimiters[] = {u'/', static_cast<char16_t>(std::filesystem::path::preferred_separator), 0};

// Index just past the last path delimiter of path (0 when there is none).
size_t NameStart(const std::u16string& path) {
  const size_t slash = path.find_last_of(kPathDelimiters);
  return slash == std::u16string::npos ? 0 : slash + 1;
}

// path with the extension of its file name replaced by ext (added when the
// name has none).
std::u16string ChangeExtension(const std::u16string& path, std::u16string_view ext) {
  const size_t dot = path.find_last_of(u'.');
  const bool hasExtension = dot != std::u16string::npos && dot >= NameStart(path);
  return (hasExtension ? path.substr(0, dot) : path) + std::u16string(ext);
}

}  // namespace

TForm1::TForm1(std::u16string programPath, std::vector<std::u16string> params)
    : programPath_(std::move(programPath)), params_(std::move(params)) {}

void TForm1::FormShow() {
  const bool hasParam = !params_.empty();
  if (hasParam && params_[0] != u"3") Minimise();
  AppPath = programPath_.substr(0, NameStart(programPath_));
  DatFile = ChangeExtension(programPath_, u".dat");
  OpenDatFile();
  SetLabelMCaption(u"");
  OKflag = false;
  Store = std::make_unique<TExData>();
  Store->OpenTempFile(AppPath + kExchangeFile);
  Store->S_Init();
  if (!hasParam) return;
  if (params_[0] == u"1") {
    JoinRange();
  } else if (params_[0] == u"2") {
    JoinPair();
  } else if (params_[0] == u"3") {
    // The radio group has the items 0 and 1; anything below -1 selects none.
    SetItemIndex(rm < -1 ? -1 : rm > 1 ? 1 : rm);
    SetEditText(sp);
  }
}

void TForm1::FormClose() {
  Store.reset();
  SaveDatFile();
}

void TForm1::Button1Click() {
  rm = ItemIndex();
  sp = EditText();
  OKflag = true;
  Close();
}

void TForm1::Button2Click() {
  OKflag = false;
  Close();
}

void TForm1::OpenDatFile() {
  SetLeft(kDefaultPlace);
  SetTop(kDefaultPlace);
  rm = 0;
  sp.clear();
  if (!FileThere(DatFile)) return;
  const std::optional<TTextFile> file = LoadTextLines(DatFile);
  if (!file) return;
  const std::vector<std::u16string>& lines = file->lines;
  if (lines.size() > 0) SetLeft(StrToIntZ(lines[0]));
  if (lines.size() > 1) SetTop(StrToIntZ(lines[1]));
  if (lines.size() > 2) rm = StrToIntZ(lines[2]);
  if (lines.size() > 3) sp = StripBlanks(lines[3]);
}

void TForm1::SaveDatFile() {
  const std::array<std::u16string, 4> lines = {IntStr(Left()), IntStr(Top()), IntStr(rm), sp};
  if (SaveTextLines(DatFile, lines, true) || !FileThere(DatFile) || RemoveFile(DatFile)) return;
  // A file that cannot be deleted must not keep half the settings: emptied,
  // it gives the defaults at the next start.
  SaveTextLines(DatFile, {}, true);
}
