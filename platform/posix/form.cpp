// The tool's window on POSIX: a line-oriented dialog on standard input and
// output, so that a person can use the settings dialog in a terminal and a test
// can drive it from a file. Input and output are UTF-8.
//
// Commands, one per line (surrounding blanks of the command word ignored):
//   1, 2         select the first or second reading order of the radio group
//   sep TEXT     type TEXT into the separator box, replacing what it held;
//                TEXT is everything after "sep " up to the end of the line,
//                blanks included, and only its first kEditMaxLength UTF-16
//                units are kept (a surrogate pair is never split); "sep"
//                alone empties the box
//   move X Y     move the window to left X, top Y
//   ok, y        press OK (Button1)
//   cancel, n    press Cancel (Button2)
//   close, q     the window's close box
// End of input closes the form as the close box does. Anything else prints a
// short help line.
//
// Run without a terminal (standard input empty or /dev/null), the settings
// dialog of mode "3" and the plain dialog of a run without parameter print
// themselves once and close at once as by the close box: the settings file is
// rewritten with the values read (the separator's blanks stripped) and the
// exchange file stays as it was.
//
// A shown form prints its title, the two order items with the selected one
// marked, the separator and the buttons once after the show handler and again
// after every change. A minimised form prints nothing and understands only
// "close" and end of input; other lines are ignored. A form closed inside its
// show handler (modes "1" and "2") thus prints nothing and reads nothing.
#include "platform/form.h"

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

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
};

namespace {

void Print(std::u16string_view text) {
  const std::string bytes = Utf16ToUtf8(text);
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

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

std::u16string_view TrimBlanks(std::u16string_view s) {
  while (!s.empty() && (s.front() == u' ' || s.front() == u'\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == u' ' || s.back() == u'\t')) s.remove_suffix(1);
  return s;
}

const char16_t* Caption(const char* name) {
  for (const TControlDesign& control : kFormDesign)
    if (std::string_view(control.name) == name) return control.caption;
  return u"";
}

}  // namespace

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
  FormClose();
}

bool TForm::Closed() const { return window->closed; }

int TForm::RunApplication() {
  // Built by appending: g++ 12 warns falsely (-Wrestrict) on "literal + temporary string".
  const auto show = [this] {
    if (window->minimised) return;
    std::u16string text = std::u16string(kAppTitle) + u"\n" + Caption("RadioGroup1") + u"\n";
    for (int i = 0; i < 2; ++i) {
      text += window->itemIndex == i ? u"  (*) " : u"  ( ) ";
      text += IntStr(i + 1) + u" " + kOrderItems[i] + u"\n";
    }
    text += std::u16string(Caption("Label1")) + u": [" + window->editText + u"]\n";
    if (!window->labelM.empty()) text += window->labelM + u"\n";
    text += u"[";
    text += std::u16string(Caption("Button1")) + u"] [" + Caption("Button2") + u"]\n";
    Print(text);
    std::fflush(stdout);
  };

  FormShow();
  if (!window->closed) show();
  while (!window->closed) {
    const std::optional<std::string> input = ReadInputLine();
    if (!input) {
      Close();
      break;
    }
    const std::u16string line = Utf8ToUtf16(*input);
    const std::u16string_view trimmed = TrimBlanks(line);
    const std::u16string_view word = trimmed.substr(0, trimmed.find_first_of(u" \t"));
    const std::u16string_view typed =
        std::u16string_view(line).substr(static_cast<size_t>(trimmed.data() - line.data()) + word.size());
    if (word == u"close" || word == u"q") {
      Close();
    } else if (window->minimised) {
      continue;
    } else if (trimmed == u"1" || trimmed == u"2") {
      SetItemIndex(StrToIntZ(trimmed) - 1);
      show();
    } else if (word == u"sep") {
      // The typed text starts after "sep" and one blank; its own blanks stay.
      SetEditText(TypedText(typed.empty() ? typed : typed.substr(1)));
      show();
    } else if (word == u"move") {
      const std::u16string_view numbers = TrimBlanks(trimmed.substr(4));
      const size_t gap = numbers.find(u' ');
      SetLeft(StrToIntZ(numbers.substr(0, gap)));
      SetTop(gap == std::u16string_view::npos ? 0 : StrToIntZ(TrimBlanks(numbers.substr(gap))));
      show();
    } else if (word == u"ok" || word == u"y") {
      Button1Click();
    } else if (word == u"cancel" || word == u"n") {
      Button2Click();
    } else {
      Print(u"commands: 1, 2, sep TEXT, move X Y, ok, cancel, close\n");
      std::fflush(stdout);
    }
  }
  return 0;
}

std::vector<std::u16string> CommandLineParams(int argc, char** argv) {
  std::vector<std::u16string> params;
  for (int i = 1; i < argc; ++i) params.push_back(Utf8ToUtf16(argv[i]));
  return params;
}
