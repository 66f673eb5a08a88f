// The form's show and close sequence, its buttons and the settings file.
#include "Unit1.h"

#include <array>
#include <filesystem>
#include <new>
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
  try {
    ShowAndRun();
  } catch (const std::bad_alloc&) {
    // Nothing has been written yet: the exchange file stays as the host wrote
    // it, which the host takes for no change.
    Store.reset();
    ReportFailure(u"out of memory: " + ExchangePath() + u" stays as it was");
    Close();
  }
}

void TForm1::ShowAndRun() {
  const bool hasParam = !params_.empty();
  if (hasParam && params_[0] != u"3") Minimise();
  AppPath = programPath_.substr(0, NameStart(programPath_));
  DatFile = ChangeExtension(programPath_, u".dat");
  OpenDatFile();
  SetLabelMCaption(u"");
  OKflag = false;
  Store = std::make_unique<TExData>();
  Store->OpenTempFile(ExchangePath());
  // The selection is read: the store grows no further than a join's text.
  ReleaseChunksBackedAhead();
  Store->S_Init();
  if (!hasParam) return;
  const bool joins = params_[0] == u"1" || params_[0] == u"2";
  if (joins && Store->ReadFault == TReadFault::Unreadable) {
    // The host's file is there but could not be read: answering "hq" over it
    // would put a guess in place of what the host wrote.
    ReportFailure(u"cannot read " + ExchangePath() + u": it stays as it was");
    Close();
  } else if (params_[0] == u"1") {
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
  try {
    Store.reset();
    // Settings that could not be read are not replaced by the defaults this
    // run took in their place.
    if (datUnreadable_)
      ReportFailure(u"the settings file " + DatFile + u" was not written: it could not be read and stays as it was");
    else if (!SaveDatFile())
      ReportFailure(u"could not write the settings file " + DatFile + u": it stays as it was");
  } catch (const std::bad_alloc&) {
    ReportFailure(u"out of memory: the settings file " + DatFile + u" stays as it was");
  }
}

std::u16string TForm1::ExchangePath() const { return AppPath + kExchangeFile; }

void TForm1::SaveAnswer() {
  if (!Store->SaveTempFile(ExchangePath())) ReportFailure(u"could not write the answer to " + ExchangePath());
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
  datUnreadable_ = false;
  if (!FileThere(DatFile)) return;
  const std::optional<TTextFile> file = LoadTextLines(DatFile);
  if (!file) {
    datUnreadable_ = true;
    ReportFailure(u"cannot read the settings file " + DatFile + u": this run uses the defaults");
    return;
  }
  const std::vector<std::u16string>& lines = file->lines;
  if (lines.size() > 0) SetLeft(StrToIntZ(lines[0]));
  if (lines.size() > 1) SetTop(StrToIntZ(lines[1]));
  if (lines.size() > 2) rm = StrToIntZ(lines[2]);
  if (lines.size() > 3) sp = StripBlanks(lines[3]);
}

bool TForm1::SaveDatFile() {
  const std::array<std::u16string, 4> lines = {IntStr(Left()), IntStr(Top()), IntStr(rm), sp};
  const TWriteResult result = SaveTextLines(DatFile, lines, true);
  // Half the settings written in place must not stay: emptied, the file
  // gives the defaults at the next start; deleted when even that fails.
  if (result == TWriteResult::Damaged && SaveTextLines(DatFile, {}, true) != TWriteResult::Written)
    RemoveFile(DatFile);
  return result == TWriteResult::Written;
}
