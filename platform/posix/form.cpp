// The tool's window on POSIX: a line-oriented dialog on standard input and
// output, so that a person can use the settings dialog in a terminal and a test
// can drive it from a file. Input and output are UTF-8; the dialog's own texts
// are Japanese where the locale's language is (the language that also picks the
// ANSI code page), English elsewhere. Captions show as a window shows them: the
// "&" before an access key is not shown.
//
// Commands, one per line, in upper or lower case (surrounding blanks of the
// command word ignored); full-width digits and letters count as the ASCII ones
// and the ideographic space as a blank, as a Japanese input method may type
// them, in the command words and the numbers:
//   1, 2         select the first or second reading order of the radio group
//   a 1, a 2     the same by the radio group's access key; "a" alone selects
//                the other item (the first when none is selected)
//   sep TEXT     type TEXT into the separator box, replacing what it held;
//                TEXT is everything after "sep " up to the end of the line,
//                exactly as typed, blanks, case and width included, and only
//                its first kEditMaxLength UTF-16 units are kept (a surrogate
//                pair is never split), and a text cut so is said so; "sep"
//                alone empties the box
//   move X Y     move the window to left X, top Y
//   ok, y        press OK (Button1; y is its access key)
//   cancel, n    press Cancel (Button2; n is its access key), and so does the
//                Esc key: a line of the one byte it sends
//   close, q     the window's close box
// End of input closes the form as the close box does. An empty line does
// nothing; anything else lists the commands again.
//
// A shown form lists the commands and prints its title, the two order items
// with the selected one marked, the separator and the buttons once after the
// show handler, and the dialog again after every change; when standard input is
// a terminal, a prompt follows. When the form closes it says how (OK, Cancel,
// the close box or end of input) and what the settings file now holds: after
// OK the separator as the tool will use it, read back without its blanks; when
// a failure was reported while closing, that the settings file could not be
// written and stays as it was.
//
// Run without a terminal (standard input empty or /dev/null), the settings
// dialog of mode "3" and the plain dialog of a run without parameter print
// themselves once and close at once as by the close box: the settings file is
// rewritten with the values read (the separator's blanks stripped) and the
// exchange file stays as it was.
//
// A minimised form prints nothing and understands only "close" (or "q") and
// end of input; other lines are ignored. A form closed inside its show handler
// (modes "1" and "2") thus prints nothing and reads nothing.
//
// A first parameter that is no mode is answered by AnswerUsageCall with the
// usage on the standard error, before any form is made.
#include "platform/Form.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Platform.h"
#include "util/MyFunc.h"
#include "util/TextCodec.h"

struct TForm::TWindow {
  bool minimised = false;
  bool closed = false;
  int left = 0;
  int top = 0;
  int itemIndex = 0;  // item 0 is selected as designed
  std::u16string editText;
  std::u16string labelM;
  int failures = 0;                 // reported so far
  bool failedWhileClosing = false;  // a failure reported from FormClose
};

namespace {

// --- The dialog's own texts ---

enum class TLanguage { Japanese, English };

// One text in both languages; "%1", "%2", ... stand for values filled in.
struct TText {
  const char16_t* ja;
  const char16_t* en;
  const char16_t* In(TLanguage language) const { return language == TLanguage::Japanese ? ja : en; }
};

constexpr TText kHeading = {u"コマンド（大文字・小文字どちらでも可）:", u"Commands (upper or lower case):"};
constexpr TText kEndOfInputHint = {u"入力の終わり（Ctrl+D）は閉じるボタン（×）と同じく閉じます。",
                                   u"End of input (Ctrl+D) closes as the close box does."};
constexpr TText kUnknownCommand = {u"そのコマンドはありません: %1", u"Unknown command: %1"};
constexpr TText kNoItem = {u"なし", u"none"};
// A typed separator longer than the box takes: "%1" the limit, "%2" what was
// typed, "%3" what the box kept.
constexpr TText kSeparatorCut = {u"区切文字は %1 文字までです: [%2] を [%3] にしました。",
                                 u"The separator box takes %1 characters: [%2] was cut to [%3]."};

// How the form closed, and whether that takes the reading order and the
// separator from the controls (OK) or keeps those read at show.
struct TClosing {
  TText how;
  bool takesControls;
};
constexpr TClosing kClosedByOk = {{u"ＯＫ: ", u"OK: "}, true};
constexpr TClosing kClosedByCancel = {{u"キャンセル: ", u"Cancel: "}, false};
constexpr TClosing kClosedByCloseBox = {{u"閉じるボタン（×）: ", u"Close box: "}, false};
constexpr TClosing kClosedAtEndOfInput = {
    {u"入力の終わり: 閉じるボタン（×）と同じく閉じました。", u"End of input: closed as by the close box; "}, false};
// What the settings file now holds, filled with the reading order, the
// separator, left and top as the form holds them.
constexpr TText kSavedControls = {
    u"並び順 %1、区切文字 [%2]、ウィンドウ位置 %3, %4 を設定ファイルに保存しました。",
    u"saved the reading order %1, the separator [%2] and the window's place %3, %4 in the settings file."};
constexpr TText kSavedPlace = {
    u"並び順と区切文字は元のまま、ウィンドウ位置 %3, %4 を設定ファイルに保存しました。",
    u"the reading order and the separator stay as they were; saved the window's place %3, %4 in the settings "
    u"file."};
constexpr TText kNotSaved = {
    u"設定ファイルに書き込めなかったため、設定ファイルは元のままです。何も保存していません。",
    u"the settings file could not be written and stays as it was; nothing was saved."};

// One line of the command listing: what to type, the control it works on
// (shown by its caption; nullptr for none) and what it does ("%1" is the
// separator box's limit).
struct TCommandHelp {
  const char16_t* keys;
  const char* control;
  TText does;
};
constexpr TCommandHelp kCommandHelp[] = {
    {u"1, 2, A 1, A 2, A",
     "RadioGroup1",
     {u"並び順を選ぶ（A だけならもう一方に切り替える）", u"choose the reading order (A alone: the other one)"}},
    {u"sep TEXT",
     "Label1",
     {u"区切文字を TEXT にする（%1 文字まで、sep だけなら空にする）",
      u"type TEXT as the separator (up to %1 characters; sep alone empties it)"}},
    {u"move X Y", nullptr, {u"ウィンドウを左 X、上 Y に動かす", u"move the window to left X, top Y"}},
    {u"ok, Y", "Button1", {u"並び順と区切文字を保存して閉じる", u"save the order and the separator, and close"}},
    {u"cancel, N, Esc",
     "Button2",
     {u"並び順と区切文字を変えずに閉じる", u"close, keeping the order and the separator as they were"}},
    {u"close, Q",
     nullptr,
     {u"閉じるボタン（×）: 並び順と区切文字を変えずに閉じる",
      u"the close box: close, keeping the order and the separator as they were"}},
};
constexpr size_t kKeysWidth = 19;  // the keys column of the listing, blanks after them included

constexpr char16_t kPrompt[] = u"> ";

// How to call the program: "%1" is its name, "%2" its settings file, "%3" its
// folder.
constexpr TText kUsage = {
    u"使い方: %1 [1 | 2 | 3]\n"
    u"  1           選択した文字をすべて読む順に、区切文字を挟んで連結する\n"
    u"  2           指示した二つの文字を連結する\n"
    u"  3           設定ダイアログ: 並び順と区切文字\n"
    u"  -h, --help  この説明\n"
    u"交換ファイル JWC_TEMP.TXT と設定ファイル %2 は、今いるフォルダではなく、プログラムのある"
    u"フォルダ %3 で読み書きします。\n",
    u"Usage: %1 [1 | 2 | 3]\n"
    u"  1           join all selected texts in reading order, with the separator between them\n"
    u"  2           join the two picked texts\n"
    u"  3           the settings dialog: reading order and separator\n"
    u"  -h, --help  this text\n"
    u"The program reads and writes the exchange file JWC_TEMP.TXT and its settings file %2 in its own folder, "
    u"%3, not in the current folder.\n"};
constexpr TText kUnknownParameter = {u"q512: そのパラメータはありません: %1\n", u"q512: unknown parameter: %1\n"};

// The locale's language also picks the ANSI code page, and 932 is Japanese's
// code page: asking for it keeps the two choices one.
TLanguage UserLanguage() { return AnsiCodePage() == 932 ? TLanguage::Japanese : TLanguage::English; }

// text with each "%N" replaced by the N-th value.
std::u16string Fill(std::u16string_view text, std::initializer_list<std::u16string_view> values) {
  std::u16string filled;
  for (size_t i = 0; i < text.size(); ++i) {
    const size_t n = i + 1 < text.size() ? static_cast<size_t>(text[i + 1] - u'1') : values.size();
    if (text[i] == u'%' && n < values.size()) {
      filled += values.begin()[n];
      ++i;
    } else {
      filled += text[i];
    }
  }
  return filled;
}

// text with its control characters shown in caret notation ("^[" for Esc),
// so that an echo of what was typed cannot move the terminal's cursor.
std::u16string Visible(std::u16string_view text) {
  std::u16string shown;
  for (const char16_t c : text) {
    if (c < 0x20 || c == 0x7F) {
      shown += u'^';
      shown += static_cast<char16_t>(c ^ 0x40);
    } else {
      shown += c;
    }
  }
  return shown;
}

// --- Captions ---

constexpr const char16_t* Caption(std::string_view name) {
  for (const TControlDesign& control : kFormDesign)
    if (control.name == name) return control.caption;
  return u"";
}

// The character after a single "&" of a caption ("&&" shows one "&"), 0 for none.
constexpr char16_t AccessKey(std::u16string_view caption) {
  for (size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != u'&') continue;
    if (caption[i + 1] != u'&') return caption[i + 1];
    ++i;
  }
  return 0;
}

// The one-letter commands and the listing name the captions' access keys.
static_assert(AccessKey(Caption("RadioGroup1")) == u'A');
static_assert(AccessKey(Caption("Button1")) == u'Y');
static_assert(AccessKey(Caption("Button2")) == u'N');

// A caption as a window shows it: without the "&" that marks the access key.
std::u16string ShownCaption(std::u16string_view caption) {
  std::u16string shown;
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == u'&' && ++i == caption.size()) break;
    shown += caption[i];
  }
  return shown;
}

// --- Output ---

void Write(std::FILE* stream, std::u16string_view text) {
  const std::string bytes = Utf16ToUtf8(text);
  std::fwrite(bytes.data(), 1, bytes.size(), stream);
  std::fflush(stream);
}

void Print(std::u16string_view text) { Write(stdout, text); }

std::u16string CommandListing(TLanguage language) {
  std::u16string text = kHeading.In(language);
  text += u"\n";
  for (const TCommandHelp& row : kCommandHelp) {
    std::u16string keys = row.keys;
    keys.resize(std::max(kKeysWidth, keys.size() + 1), u' ');
    text += u"  ";
    text += keys;
    if (row.control != nullptr) text += ShownCaption(Caption(row.control)) + u": ";
    text += Fill(row.does.In(language), {IntStr(kEditMaxLength)}) + u"\n";
  }
  text += kEndOfInputHint.In(language);
  text += u"\n";
  return text;
}

// Built by appending: g++ 12 warns falsely (-Wrestrict) on "literal + temporary string".
std::u16string DialogText(const TForm& form, std::u16string_view labelM) {
  std::u16string text;
  const auto line = [&text](std::initializer_list<std::u16string_view> pieces) {
    for (const std::u16string_view piece : pieces) text += piece;
    text += u"\n";
  };
  line({kAppTitle});
  line({ShownCaption(Caption("RadioGroup1"))});
  for (int i = 0; i < 2; ++i)
    line({form.ItemIndex() == i ? u"  (*) " : u"  ( ) ", IntStr(i + 1), u" ", kOrderItems[i]});
  line({ShownCaption(Caption("Label1")), u": [", form.EditText(), u"]"});
  if (!labelM.empty()) line({labelM});
  line({u"[", ShownCaption(Caption("Button1")), u"] [", ShownCaption(Caption("Button2")), u"]"});
  return text;
}

// The closing text filled with what the form holds as it closes. The
// separator is shown as the tool reads it back from the settings file at its
// next start, without blanks, since that is the one the joins use.
std::u16string ClosingReport(const TForm& form, const TClosing& closing, bool notSaved, TLanguage language) {
  std::u16string report = closing.how.In(language);
  if (notSaved) return report + kNotSaved.In(language) + u"\n";
  const int item = form.ItemIndex();
  std::u16string order = kNoItem.In(language);
  if (item == 0 || item == 1) order = IntStr(item + 1) + u" " + kOrderItems[item];
  const TText& saved = closing.takesControls ? kSavedControls : kSavedPlace;
  return report +
         Fill(saved.In(language), {order, StripBlanks(form.EditText()), IntStr(form.Left()), IntStr(form.Top())}) +
         u"\n";
}

// --- The program's call ---

// The program's file name and its folder (with the trailing "/"), from its
// path; the settings file is named after the program with the extension
// ".dat", as the tool names it.
struct TProgramNames {
  std::u16string name, settingsFile, folder;
};
TProgramNames ProgramNames(const std::u16string& path) {
  const size_t slash = path.rfind(u'/');
  const size_t nameStart = slash == std::u16string::npos ? 0 : slash + 1;
  TProgramNames names{path.substr(nameStart), u"", path.substr(0, nameStart)};
  if (names.name.empty()) names.name = u"q512";
  names.settingsFile = names.name.substr(0, names.name.rfind(u'.')) + u".dat";
  return names;
}

// --- Input ---

// One line of standard input without its line end; empty when input has ended.
std::optional<std::string> ReadInputLine() {
  std::string line;
  int c = 0;
  while ((c = std::getc(stdin)) != EOF && c != '\n') line += static_cast<char>(c);
  if (c == EOF && line.empty()) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// What the edit box keeps of a typed text: at most kEditMaxLength units, and
// never the first half of a surrogate pair alone.
std::u16string TypedText(std::u16string_view typed) {
  if (TextLen(typed) <= kEditMaxLength) return std::u16string(typed);
  int32_t keep = kEditMaxLength;
  if (SurrogateKind(CharAt(typed, keep - 1)) == 1) --keep;
  return TextMid(typed, 0, keep);
}

// A typed line with full-width digits and letters as the ASCII ones and the
// ideographic space as a space. Each of them is one unit, as the ASCII one
// is, so a piece of this line stands at the same place as in the line typed.
std::u16string AsciiForm(std::u16string_view typed) {
  std::u16string ascii(typed);
  for (char16_t& c : ascii) {
    const bool fullWidth = (c >= u'\uFF10' && c <= u'\uFF19') || (c >= u'\uFF21' && c <= u'\uFF3A') ||
                           (c >= u'\uFF41' && c <= u'\uFF5A');
    if (fullWidth) c = static_cast<char16_t>(c - u'\uFF10' + u'0');
    if (c == u'\u3000') c = u' ';
  }
  return ascii;
}

constexpr char16_t kBlanks[] = u" \t";

std::u16string_view TrimBlanks(std::u16string_view s) {
  const size_t first = s.find_first_not_of(kBlanks);
  if (first == std::u16string_view::npos) return s.substr(s.size());  // empty, at the end of s
  return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

std::u16string AsciiLower(std::u16string_view s) {
  std::u16string lower(s);
  for (char16_t& c : lower)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return lower;
}

enum class TCommand { Order, Separator, Move, Ok, Cancel, Close, Empty, Unknown };

// The command words in lower case; the letters a, y and n are the captions'
// access keys, q stands for the close box, and the Esc key, which a terminal
// passes on as the byte 0x1B, is Cancel as in a dialog.
struct TCommandWord {
  std::u16string_view word;
  TCommand command;
};
constexpr TCommandWord kCommandWords[] = {
    {u"1", TCommand::Order},       {u"2", TCommand::Order},       {u"a", TCommand::Order},
    {u"sep", TCommand::Separator}, {u"move", TCommand::Move},     {u"ok", TCommand::Ok},
    {u"y", TCommand::Ok},          {u"cancel", TCommand::Cancel}, {u"n", TCommand::Cancel},
    {u"\x1B", TCommand::Cancel},   {u"close", TCommand::Close},   {u"q", TCommand::Close},
};

// A line split for its command. The word and what follows it are read in
// the line's ASCII form; the typed pieces are the same places of the line as
// typed.
struct TCommandLine {
  TCommand command;
  std::u16string_view word;       // the first word, in ASCII form
  std::u16string_view rest;       // the line after the word, blanks included, in ASCII form
  std::u16string_view typedLine;  // the line as typed, without surrounding blanks
  std::u16string_view typedRest;  // `rest` as typed
};

// typed: the line as typed; ascii: AsciiForm(typed).
TCommandLine ParseCommand(std::u16string_view typed, std::u16string_view ascii) {
  const auto asTyped = [&](std::u16string_view piece) {
    return typed.substr(static_cast<size_t>(piece.data() - ascii.data()), piece.size());
  };
  const std::u16string_view trimmed = TrimBlanks(ascii);
  const std::u16string_view word = trimmed.substr(0, trimmed.find_first_of(kBlanks));
  const std::u16string_view rest = ascii.substr(static_cast<size_t>(word.data() - ascii.data()) + word.size());
  TCommandLine line{TCommand::Unknown, word, rest, asTyped(trimmed), asTyped(rest)};
  const std::u16string lower = AsciiLower(word);
  if (trimmed.empty()) line.command = TCommand::Empty;
  for (const TCommandWord& row : kCommandWords)
    if (row.word == lower) line.command = row.command;
  return line;
}

// The item an order command selects: "1" or "2" alone, or the access key
// followed by one of them, or alone for the other item than the selected one.
std::optional<int> ChosenItem(const TCommandLine& line, int selected) {
  const std::u16string_view argument = TrimBlanks(line.rest);
  const bool byNumber = line.word == u"1" || line.word == u"2";
  if (byNumber) return argument.empty() ? std::optional(StrToIntZ(line.word) - 1) : std::nullopt;
  if (argument.empty()) return selected == 0 ? 1 : 0;
  if (argument == u"1" || argument == u"2") return StrToIntZ(argument) - 1;
  return std::nullopt;
}

void MoveWindow(TForm& form, std::u16string_view numbers) {
  const size_t gap = numbers.find_first_of(kBlanks);
  form.SetLeft(StrToIntZ(numbers.substr(0, gap)));
  form.SetTop(gap == std::u16string_view::npos ? 0 : StrToIntZ(TrimBlanks(numbers.substr(gap))));
}

// What a command did: changed the controls, so that the dialog is shown
// again, or closed the form, and how.
struct TOutcome {
  bool changed = false;
  const TClosing* closedBy = nullptr;
};

// After a button or the close box: how the form closed, or a change to show
// when it stays open.
TOutcome Closing(const TForm& form, const TClosing& closedBy) {
  return form.Closed() ? TOutcome{false, &closedBy} : TOutcome{true, nullptr};
}

// Carries out one command on a shown form and prints what it says, except
// the dialog itself and the closing report.
TOutcome Execute(TForm& form, const TCommandLine& line, TLanguage language) {
  switch (line.command) {
    case TCommand::Order:
      if (const std::optional<int> item = ChosenItem(line, form.ItemIndex())) {
        form.SetItemIndex(*item);
        return {true, nullptr};
      }
      break;
    case TCommand::Separator: {
      // The typed text starts after "sep" and one blank; its own blanks stay.
      const std::u16string_view typed = line.typedRest.empty() ? line.typedRest : line.typedRest.substr(1);
      const std::u16string kept = TypedText(typed);
      if (kept.size() < typed.size())
        Print(Fill(kSeparatorCut.In(language), {IntStr(kEditMaxLength), Visible(typed), Visible(kept)}) + u"\n");
      form.SetEditText(kept);
      return {true, nullptr};
    }
    case TCommand::Move:
      MoveWindow(form, TrimBlanks(line.rest));
      return {true, nullptr};
    case TCommand::Ok:
      form.Button1Click();
      return Closing(form, kClosedByOk);
    case TCommand::Cancel:
      form.Button2Click();
      return Closing(form, kClosedByCancel);
    case TCommand::Close:
      form.Close();
      return Closing(form, kClosedByCloseBox);
    case TCommand::Empty:
      return {};
    case TCommand::Unknown:
      break;
  }
  Print(Fill(kUnknownCommand.In(language), {Visible(line.typedLine)}) + u"\n");
  Print(CommandListing(language));
  return {};
}

}  // namespace

std::optional<int> AnswerUsageCall(const std::vector<std::u16string>& params) {
  if (params.empty() || params[0] == u"1" || params[0] == u"2" || params[0] == u"3") return std::nullopt;
  const TLanguage language = UserLanguage();
  const bool asked = params[0] == u"--help" || params[0] == u"-h";
  if (!asked) Write(stderr, Fill(kUnknownParameter.In(language), {Visible(params[0])}));
  const TProgramNames names = ProgramNames(ProgramPath());
  Write(stderr, Fill(kUsage.In(language), {names.name, names.settingsFile, names.folder}));
  return asked ? 0 : 2;
}

TForm::TForm() : window(std::make_unique<TWindow>()) {}

TForm::~TForm() = default;

void TForm::Minimise() { window->minimised = true; }
bool TForm::Minimised() const { return window->minimised; }
int TForm::Left() const { return window->left; }
int TForm::Top() const { return window->top; }
void TForm::SetLeft(int left) { window->left = left; }
void TForm::SetTop(int top) { window->top = top; }

int TForm::ItemIndex() const { return window->itemIndex; }
void TForm::SetItemIndex(int index) { window->itemIndex = index; }
std::u16string TForm::EditText() const { return window->editText; }
void TForm::SetEditText(const std::u16string& text) { window->editText = text; }
void TForm::SetLabelMCaption(const std::u16string& text) { window->labelM = text; }

void TForm::Close() {
  if (window->closed) return;
  window->closed = true;
  const int failuresBefore = window->failures;
  FormClose();
  window->failedWhileClosing = window->failures != failuresBefore;
}

bool TForm::Closed() const { return window->closed; }

void TForm::ReportFailure(const std::u16string& what) {
  ++window->failures;
  const std::string line = "q512: " + Utf16ToUtf8(what) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

bool TForm::Failed() const { return window->failures != 0; }

int TForm::RunApplication() {
  const TLanguage language = UserLanguage();
  const bool terminal = isatty(STDIN_FILENO) == 1;
  const auto shown = [this] { return !window->closed && !window->minimised; };
  const auto report = [&](const TClosing& closing) {
    Print(ClosingReport(*this, closing, window->failedWhileClosing, language));
  };

  FormShow();
  if (shown()) Print(CommandListing(language) + DialogText(*this, window->labelM));
  while (!window->closed) {
    if (terminal && shown()) Print(kPrompt);
    const std::optional<std::string> input = ReadInputLine();
    if (!input) {
      const bool wasShown = shown();
      Close();
      if (wasShown && terminal) Print(u"\n");  // the prompt still holds the terminal's line
      if (wasShown) report(kClosedAtEndOfInput);
      break;
    }
    const std::u16string line = Utf8ToUtf16(*input);
    const std::u16string ascii = AsciiForm(line);
    const TCommandLine command = ParseCommand(line, ascii);
    if (window->minimised) {
      if (command.command == TCommand::Close) Close();
    } else if (const TOutcome outcome = Execute(*this, command, language); outcome.closedBy != nullptr) {
      report(*outcome.closedBy);
    } else if (outcome.changed) {
      Print(DialogText(*this, window->labelM));
    }
  }
  return Failed() ? 1 : 0;
}
