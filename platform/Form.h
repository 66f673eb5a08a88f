// The tool's one window: the GUI library's form class, in a small form of our
// own. It knows the design of the dialog (kFormDesign) and the window system;
// the tool's logic derives from it and answers its four events. Windows and
// POSIX each implement it (win32/form.cpp, posix/form.cpp).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

// The program's title: window caption and taskbar text.
inline constexpr char16_t kAppTitle[] = u"q512\uFF0D\u6587\u5B57\u9023\u7D50";  // q512－文字連結

enum class TControlKind { Form, Panel, RadioGroup, Label, Edit, Button };

// One control of the dialog as designed: place and size in pixels (the form's
// entry gives its client size), relative to the parent's client area.
struct TControlDesign {
  const char* name;
  TControlKind kind;
  const char* parent;
  int left, top, width, height;
  const char16_t* caption;
};

// The dialog as designed. Panel1 fills the form above Panel2; LabelM runs along
// the bottom of Panel1; Panel2 runs along the bottom of the form. Edit1 holds
// kEditMaxLength full-width characters (13 pixels each in the form's font)
// with its border and margins, and ends where the radio group does; Label1's
// caption ends well before it.
inline constexpr TControlDesign kFormDesign[] = {
    {"Form1", TControlKind::Form, nullptr, 0, 0, 265, 184, kAppTitle},
    {"Panel1", TControlKind::Panel, "Form1", 0, 0, 265, 143, u""},
    {"RadioGroup1", TControlKind::RadioGroup, "Panel1", 8, 9, 249, 81, u"\u7BC4\u56F2\u9078\u629E\u6642(&A)"},
    {"Label1", TControlKind::Label, "Panel1", 8, 99, 171, 16,
     u"\u6587\u5B57\u9593\u306B\u633F\u5165\u3059\u308B\u533A\u5207\u6587\u5B57"},
    {"Edit1", TControlKind::Edit, "Panel1", 184, 96, 73, 21, u""},
    {"LabelM", TControlKind::Label, "Panel1", 0, 127, 265, 16, u""},
    {"Panel2", TControlKind::Panel, "Form1", 0, 143, 265, 41, u""},
    {"Button1", TControlKind::Button, "Panel2", 4, 4, 85, 35, u"\uFF2F\uFF2B (&Y)"},
    {"Button2", TControlKind::Button, "Panel2", 100, 4, 130, 35, u"\u30AD\u30E3\u30F3\u30BB\u30EB (&N)"},
};

// The radio group's two items: horizontal (left to right), vertical (top to bottom).
inline constexpr const char16_t* kOrderItems[] = {
    u"\u6C34\u5E73\u63C3\u3048\uFF08\u5DE6\u2192\u53F3\uFF09",
    u"\u5782\u76F4\u63C3\u3048\uFF08\u4E0A\u2192\u4E0B\uFF09",
};

inline constexpr int kEditMaxLength = 4;                             // characters that can be typed into Edit1
inline constexpr unsigned kFormColour = 192 | 220 << 8 | 192 << 16;  // light green, as an RGB integer
inline constexpr char16_t kFontName[] = u"Tahoma";
inline constexpr int kFontHeight = 13;  // character height in pixels

// The answer to a call that asks how to use the program rather than for a
// run: on POSIX, a first parameter "--help" or "-h" (status 0) or any first
// parameter other than "1", "2" and "3" (status 2) prints the usage on the
// standard error and gives the exit status; the caller ends with it and
// touches no file. Without parameters, or with a mode, and on Windows for
// any parameters (the host's call must never show a message), it answers
// nothing and the form runs.
std::optional<int> AnswerUsageCall(const std::vector<std::u16string>& params);

class TForm {
 public:
  TForm();
  virtual ~TForm();
  TForm(const TForm&) = delete;
  TForm& operator=(const TForm&) = delete;

  // The application object's run: creates the window as the main form (with
  // its own taskbar button and the title kAppTitle), runs FormShow, then the
  // message loop until the form is closed. Returns the process exit code.
  int RunApplication();

  // Window state and the normal (restored) placement, also while minimised.
  void Minimise();
  bool Minimised() const;
  int Left() const;
  int Top() const;
  void SetLeft(int left);
  void SetTop(int top);

  // RadioGroup1's selected item (0 or 1), -1 when none is selected.
  int ItemIndex() const;
  void SetItemIndex(int index);  // -1 selects none; callers pass -1, 0 or 1
  // Edit1's text; only typing is limited to kEditMaxLength characters.
  std::u16string EditText() const;
  void SetEditText(const std::u16string& text);
  void SetLabelMCaption(const std::u16string& text);

  // Closes the form: runs FormClose once and ends the message loop. Further
  // calls do nothing.
  void Close();
  bool Closed() const;

  // The run could not do its whole job (the answer or the settings not
  // written, the exchange file not readable, no memory left); `what` says
  // which, in one line. The POSIX form prints "q512: " and it on the standard
  // error at once and RunApplication returns 1; a failure reported from
  // FormClose is taken to mean that the settings file could not be written,
  // and the dialog's closing report says so instead of what was saved. The
  // Windows form, which the host runs and which must show nothing and end
  // with 0, keeps it silent.
  void ReportFailure(const std::u16string& what);
  bool Failed() const;

  // The events.
  virtual void FormShow() = 0;
  virtual void FormClose() = 0;
  virtual void Button1Click() = 0;  // OK
  virtual void Button2Click() = 0;  // Cancel

 private:
  struct TWindow;
  std::unique_ptr<TWindow> window;
};
