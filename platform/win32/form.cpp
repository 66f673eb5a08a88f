// The tool's window on Windows, in plain Win32: one top-level window with two
// panels holding the controls of kFormDesign. Keyboard handling is the dialog
// manager's (IsDialogMessage), so Tab, the arrow keys, Enter (OK), Esc (Cancel)
// and the access keys behave as in any dialog. The layout is in pixels and the
// program is declared not DPI-aware, so the design's sizes hold on any screen.
#include "platform/Form.h"

#include <windows.h>

#include <commctrl.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/Placement.h"

namespace {

constexpr wchar_t kFormClass[] = L"q512.Form";
constexpr wchar_t kPanelClass[] = L"q512.Panel";
constexpr int kIconId = 1;  // the application icon in the resource script

// Control ids. OK and Cancel use the dialog manager's own ids, so that Enter
// (default button) and Esc arrive as IDOK and IDCANCEL.
enum : int { kIdButton1 = IDOK, kIdButton2 = IDCANCEL, kIdRadio0 = 100, kIdRadio1, kIdEdit1, kIdLabel1, kIdLabelM };
constexpr int kDefaultId = kIdButton1;  // the default button while neither button has the focus

// Posted by the form to itself when the focus has moved, so that the default
// button is shown once the dialog manager is done with the key that moved it:
// its Tab handling sets the buttons' styles after moving the focus.
constexpr UINT kShowDefaultButton = WM_APP;

const wchar_t* Wide(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }
const wchar_t* Wide(const std::u16string& text) { return Wide(text.c_str()); }

const TControlDesign& Design(std::string_view name) {
  for (const TControlDesign& control : kFormDesign)
    if (name == control.name) return control;
  return kFormDesign[0];
}

constexpr DWORD kFormStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
constexpr DWORD kFormExStyle = WS_EX_APPWINDOW | WS_EX_CONTROLPARENT;

// Forwards a child's notifications and colour requests from a panel to the form.
LRESULT CALLBACK PanelProc(HWND panel, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      return SendMessageW(GetAncestor(panel, GA_ROOT), message, wParam, lParam);
    case WM_PAINT: {
      // A thin raised edge marks the panel, as panels usually look.
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(panel, &paint);
      RECT rect;
      GetClientRect(panel, &rect);
      DrawEdge(dc, &rect, BDR_RAISEDOUTER, BF_RECT);
      EndPaint(panel, &paint);
      return 0;
    }
    default:
      return DefWindowProcW(panel, message, wParam, lParam);
  }
}

BOOL CALLBACK AddWorkArea(HMONITOR monitor, HDC, LPRECT, LPARAM list) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (GetMonitorInfoW(monitor, &info)) {
    const RECT& work = info.rcWork;
    reinterpret_cast<std::vector<TScreenRect>*>(list)->push_back({work.left, work.top, work.right, work.bottom});
  }
  return TRUE;
}

}  // namespace

struct TForm::TWindow {
  TForm* owner = nullptr;
  HWND form = nullptr;
  HWND panel1 = nullptr;
  HWND panel2 = nullptr;
  HWND groupBox = nullptr;
  HWND radio[2] = {};
  HWND edit1 = nullptr;
  HWND labelM = nullptr;
  HWND buttons[2] = {};  // OK, Cancel
  HFONT font = nullptr;
  HBRUSH background = nullptr;
  HWND lastFocus = nullptr;  // restored when the form is activated again
  bool closed = false;
  bool failed = false;  // reported, never shown: the host expects silence
  int leftAtClose = 0;  // the placement once the window is gone
  int topAtClose = 0;

  explicit TWindow(TForm* form_owner);
  ~TWindow();

  static LRESULT CALLBACK FormProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  void RegisterClasses() const;
  void CreateControls();
  HWND CreateControl(const wchar_t* cls, const TControlDesign& design, HWND parent, DWORD style, int id,
                     DWORD exStyle = 0) const;
  void PlaceRadioItems();
  void MoveTabStopToCheckedItem() const;
  void FocusFirstControl() const;
  int DefaultButtonId() const;  // the button that Enter presses
  void ShowDefaultButton() const;

  // The normal (restored) placement in screen coordinates, and setting it
  // without changing the window state.
  RECT NormalRect() const;
  void SetNormalOrigin(int left, int top) const;
  void BringWithinReach() const;
};

TForm::TWindow::TWindow(TForm* form_owner) : owner(form_owner) {
  // The manifest selects the themed common controls; this loads them.
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  background = CreateSolidBrush(static_cast<COLORREF>(kFormColour));
  // Character height 13: a negative height asks for the em height, without
  // the internal leading.
  font = CreateFontW(-kFontHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, Wide(kFontName));
  RegisterClasses();

  const TControlDesign& design = Design("Form1");
  RECT outer = {0, 0, design.width, design.height};
  AdjustWindowRectEx(&outer, kFormStyle, FALSE, kFormExStyle);
  form = CreateWindowExW(kFormExStyle, kFormClass, Wide(design.caption), kFormStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                         outer.right - outer.left, outer.bottom - outer.top, nullptr, nullptr,
                         GetModuleHandleW(nullptr), this);
  CreateControls();
}

TForm::TWindow::~TWindow() {
  if (form != nullptr) DestroyWindow(form);
  DeleteObject(font);
  DeleteObject(background);
}

void TForm::TWindow::RegisterClasses() const {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW cls{};
  cls.cbSize = sizeof cls;
  cls.hInstance = instance;
  cls.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  cls.hbrBackground = background;

  cls.lpfnWndProc = PanelProc;
  cls.lpszClassName = kPanelClass;
  RegisterClassExW(&cls);  // fails harmlessly when a second form registers it again

  cls.lpfnWndProc = FormProc;
  cls.lpszClassName = kFormClass;
  cls.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(kIconId));
  cls.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(kIconId), IMAGE_ICON,
                                              GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
  RegisterClassExW(&cls);
}

HWND TForm::TWindow::CreateControl(const wchar_t* cls, const TControlDesign& design, HWND parent, DWORD style, int id,
                                   DWORD exStyle) const {
  HWND control = CreateWindowExW(
      exStyle, cls, Wide(design.caption), WS_CHILD | WS_VISIBLE | style, design.left, design.top, design.width,
      design.height, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return control;
}

// Creation order is the tab order: Panel1 (radio group, separator box) before
// Panel2 (OK, Cancel). WS_GROUP ends the radio items' group so that the arrow
// keys move between the two items only. The buttons that can take the focus
// report it (the edit box always does), so that the default button follows.
void TForm::TWindow::CreateControls() {
  panel1 = CreateControl(kPanelClass, Design("Panel1"), form, WS_CLIPSIBLINGS, 0, WS_EX_CONTROLPARENT);
  panel2 = CreateControl(kPanelClass, Design("Panel2"), form, WS_CLIPSIBLINGS, 0, WS_EX_CONTROLPARENT);

  groupBox = CreateControl(L"BUTTON", Design("RadioGroup1"), panel1, BS_GROUPBOX | WS_GROUP, 0);
  for (int i = 0; i < 2; ++i) {
    TControlDesign item = Design("RadioGroup1");
    item.caption = kOrderItems[i];
    const DWORD first = i == 0 ? WS_GROUP | WS_TABSTOP : 0;
    radio[i] = CreateControl(L"BUTTON", item, panel1, BS_AUTORADIOBUTTON | BS_NOTIFY | first, kIdRadio0 + i);
  }
  PlaceRadioItems();
  SendMessageW(radio[0], BM_SETCHECK, BST_CHECKED, 0);  // item 0 is selected as designed

  CreateControl(L"STATIC", Design("Label1"), panel1, SS_LEFT | SS_NOPREFIX | WS_GROUP, kIdLabel1);
  edit1 = CreateControl(L"EDIT", Design("Edit1"), panel1, ES_AUTOHSCROLL | WS_GROUP | WS_TABSTOP, kIdEdit1,
                        WS_EX_CLIENTEDGE);
  SendMessageW(edit1, EM_LIMITTEXT, kEditMaxLength, 0);
  labelM = CreateControl(L"STATIC", Design("LabelM"), panel1, SS_CENTER | SS_NOPREFIX | WS_GROUP, kIdLabelM);

  buttons[0] = CreateControl(L"BUTTON", Design("Button1"), panel2,
                             BS_DEFPUSHBUTTON | BS_NOTIFY | WS_GROUP | WS_TABSTOP, kIdButton1);
  buttons[1] = CreateControl(L"BUTTON", Design("Button2"), panel2, BS_PUSHBUTTON | BS_NOTIFY | WS_GROUP | WS_TABSTOP,
                             kIdButton2);
}

// The items share the group box below its caption line, one row each, the
// spare pixels split above and below.
void TForm::TWindow::PlaceRadioItems() {
  const TControlDesign& group = Design("RadioGroup1");
  HDC dc = GetDC(groupBox);
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(groupBox, dc);

  const int captionHeight = static_cast<int>(metrics.tmHeight);
  const int usable = group.height - captionHeight - 5;
  const int rowHeight = usable / 2;
  const int top = group.top + captionHeight + 1 + usable % 2 / 2;
  for (int i = 0; i < 2; ++i)
    MoveWindow(radio[i], group.left + 8, top + i * rowHeight, group.width - 10 - 8, rowHeight, FALSE);
}

// The dialog manager enters a radio group at its item that has WS_TABSTOP and
// an access key lands there too: keep that on the selected item.
void TForm::TWindow::MoveTabStopToCheckedItem() const {
  const bool second = SendMessageW(radio[1], BM_GETCHECK, 0, 0) == BST_CHECKED;
  for (int i = 0; i < 2; ++i) {
    const LONG_PTR style = GetWindowLongPtrW(radio[i], GWL_STYLE);
    const bool stop = (i == 1) == second;
    SetWindowLongPtrW(radio[i], GWL_STYLE, stop ? style | WS_TABSTOP : style & ~static_cast<LONG_PTR>(WS_TABSTOP));
  }
}

void TForm::TWindow::FocusFirstControl() const {
  HWND first = GetNextDlgTabItem(form, nullptr, FALSE);
  if (first != nullptr) SetFocus(first);
}

// As in a dialog: a push button with the focus is the default one, else OK.
int TForm::TWindow::DefaultButtonId() const {
  HWND focus = GetFocus();
  const bool onButton = focus != nullptr && (focus == buttons[0] || focus == buttons[1]);
  return onButton ? GetDlgCtrlID(focus) : kDefaultId;
}

// The default button shows the default frame, the other one none. The styles
// are compared with what the buttons hold, since the dialog manager changes
// them too.
void TForm::TWindow::ShowDefaultButton() const {
  const int defaultId = DefaultButtonId();
  for (HWND button : buttons) {
    const LONG_PTR style = GetDlgCtrlID(button) == defaultId ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
    if ((GetWindowLongPtrW(button, GWL_STYLE) & BS_TYPEMASK) != style)
      SendMessageW(button, BM_SETSTYLE, static_cast<WPARAM>(style), TRUE);
  }
}

RECT TForm::TWindow::NormalRect() const {
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  GetWindowPlacement(form, &placement);
  // The normal placement of a window with a taskbar button is in work-area
  // coordinates; the form's left and top are screen coordinates.
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(form, MONITOR_DEFAULTTOPRIMARY), &monitor);
  OffsetRect(&placement.rcNormalPosition, monitor.rcWork.left - monitor.rcMonitor.left,
             monitor.rcWork.top - monitor.rcMonitor.top);
  return placement.rcNormalPosition;
}

void TForm::TWindow::SetNormalOrigin(int left, int top) const {
  if (!IsIconic(form)) {
    SetWindowPos(form, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return;
  }
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  GetWindowPlacement(form, &placement);
  const RECT screen = NormalRect();
  OffsetRect(&placement.rcNormalPosition, left - screen.left, top - screen.top);
  placement.showCmd = SW_SHOWMINNOACTIVE;
  placement.flags = 0;
  SetWindowPlacement(form, &placement);
}

// A place saved on a larger screen or on a monitor that is gone would show
// the window, or part of it, where it cannot be reached: it is moved wholly
// onto its monitor's work area, and that is the place saved at close.
void TForm::TWindow::BringWithinReach() const {
  std::vector<TScreenRect> workAreas;
  EnumDisplayMonitors(nullptr, nullptr, AddWorkArea, reinterpret_cast<LPARAM>(&workAreas));
  const RECT rect = NormalRect();
  // Windows keeps the far edges in 32 bits: at a place near the largest one
  // they have wrapped round, and the size is their difference modulo 2^32.
  const auto extent = [](LONG start, LONG end) {
    return static_cast<int>(static_cast<uint32_t>(end) - static_cast<uint32_t>(start));
  };
  const TScreenPoint place = ReachablePlace(
      {rect.left, rect.top}, {extent(rect.left, rect.right), extent(rect.top, rect.bottom)}, workAreas);
  if (place.left != rect.left || place.top != rect.top) SetNormalOrigin(place.left, place.top);
}

LRESULT CALLBACK TForm::TWindow::FormProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* window = static_cast<TWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    window->form = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
  }
  auto* window = reinterpret_cast<TWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (window == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
  return window->Handle(hwnd, message, wParam, lParam);
}

LRESULT TForm::TWindow::Handle(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_SETFOCUS || HIWORD(wParam) == EN_SETFOCUS) {
        PostMessageW(hwnd, kShowDefaultButton, 0, 0);
        return 0;
      }
      if (HIWORD(wParam) != BN_CLICKED) break;
      switch (LOWORD(wParam)) {
        case kIdButton1:
          owner->Button1Click();
          return 0;
        case kIdButton2:
          owner->Button2Click();
          return 0;
        case kIdRadio0:
        case kIdRadio1:
          MoveTabStopToCheckedItem();
          return 0;
        default:
          break;
      }
      break;
    case DM_GETDEFID:
      return MAKELRESULT(DefaultButtonId(), DC_HASDEFID);
    case kShowDefaultButton:
      ShowDefaultButton();
      return 0;
    case WM_NEXTDLGCTL: {
      // The dialog manager asks for this to move the focus, e.g. from a group
      // box's access key on to its selected item; a plain window must do it.
      HWND target =
          LOWORD(lParam) != 0 ? reinterpret_cast<HWND>(wParam) : GetNextDlgTabItem(hwnd, GetFocus(), wParam != 0);
      if (target != nullptr) SetFocus(target);
      return 0;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetBkColor(dc, static_cast<COLORREF>(kFormColour));
      return reinterpret_cast<LRESULT>(background);
    }
    case WM_ACTIVATE:
      // Keep the focused control across deactivation, as a dialog does.
      if (LOWORD(wParam) == WA_INACTIVE) {
        lastFocus = GetFocus();
      } else if (lastFocus != nullptr && IsWindow(lastFocus)) {
        SetFocus(lastFocus);
      } else {
        FocusFirstControl();
      }
      return 0;
    case WM_CLOSE:
      owner->Close();
      return 0;
    case WM_DESTROY:
      form = nullptr;
      PostQuitMessage(0);
      return 0;
    case WM_NCDESTROY:
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// The host starts the program with its mode; whatever else comes shows the
// form minimised, without a word.
std::optional<int> AnswerUsageCall(const std::vector<std::u16string>&) { return std::nullopt; }

TForm::TForm() : window(std::make_unique<TWindow>(this)) {}

TForm::~TForm() = default;

void TForm::Minimise() {
  if (window->form != nullptr) ShowWindow(window->form, SW_SHOWMINNOACTIVE);
}

bool TForm::Minimised() const { return window->form != nullptr && IsIconic(window->form); }

int TForm::Left() const { return window->form != nullptr ? window->NormalRect().left : window->leftAtClose; }
int TForm::Top() const { return window->form != nullptr ? window->NormalRect().top : window->topAtClose; }

void TForm::SetLeft(int left) {
  if (window->form != nullptr) window->SetNormalOrigin(left, Top());
}

void TForm::SetTop(int top) {
  if (window->form != nullptr) window->SetNormalOrigin(Left(), top);
}

int TForm::ItemIndex() const {
  for (int i = 0; i < 2; ++i)
    if (SendMessageW(window->radio[i], BM_GETCHECK, 0, 0) == BST_CHECKED) return i;
  return -1;
}

void TForm::SetItemIndex(int index) {
  for (int i = 0; i < 2; ++i)
    SendMessageW(window->radio[i], BM_SETCHECK, i == index ? BST_CHECKED : BST_UNCHECKED, 0);
  window->MoveTabStopToCheckedItem();
}

std::u16string TForm::EditText() const {
  const int length = GetWindowTextLengthW(window->edit1);
  std::u16string text(static_cast<size_t>(length) + 1, u'\0');
  const int copied = GetWindowTextW(window->edit1, reinterpret_cast<wchar_t*>(text.data()), length + 1);
  text.resize(static_cast<size_t>(copied));
  return text;
}

// Setting the text is not typing: the 4-character limit does not apply.
void TForm::SetEditText(const std::u16string& text) { SetWindowTextW(window->edit1, Wide(text)); }

void TForm::SetLabelMCaption(const std::u16string& text) { SetWindowTextW(window->labelM, Wide(text)); }

void TForm::Close() {
  if (window->closed) return;
  window->closed = true;
  FormClose();
  if (window->form == nullptr) return;
  window->leftAtClose = Left();
  window->topAtClose = Top();
  DestroyWindow(window->form);
}

bool TForm::Closed() const { return window->closed; }

void TForm::ReportFailure(const std::u16string&) { window->failed = true; }

bool TForm::Failed() const { return window->failed; }

int TForm::RunApplication() {
  FormShow();  // modes that end by themselves close the form in here
  if (window->closed) return 0;
  window->BringWithinReach();
  if (!IsWindowVisible(window->form)) ShowWindow(window->form, SW_SHOWNORMAL);
  UpdateWindow(window->form);
  if (!IsIconic(window->form)) {
    SetForegroundWindow(window->form);
    window->FocusFirstControl();
  }

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (window->form != nullptr && IsDialogMessageW(window->form, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
