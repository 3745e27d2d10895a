// The window system of the platform layer: one model of windows, dialogs made
// from templates, controls, the message queue with its timers, menus,
// accelerators, drops, fonts and icons, which runs the program's dialog
// procedures unchanged. The headless back end draws nothing: tests drive it by
// posting the input messages a person's clicks and keys would make.
#pragma once

#include <string>
#include <vector>

#include "platform/kernel.h"
#include "platform/shell.h"
#include "platform/types.h"

// --- Common controls. The classes are always there: the call succeeds.
constexpr DWORD ICC_LISTVIEW_CLASSES = 0x00000001;
constexpr DWORD ICC_BAR_CLASSES = 0x00000004;
constexpr DWORD ICC_PROGRESS_CLASS = 0x00000020;

struct INITCOMMONCONTROLSEX {
  DWORD dwSize;
  DWORD dwICC;
};

// FALSE for a null record or one whose size is not its own.
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* controls);

// --- The quit message: marks the thread's queue; GetMessageA then answers
// WM_QUIT once the posted messages are taken.
void PostQuitMessage(int exitCode);

// Test hooks: whether a quit message was posted since the last clear, and its code.
bool QuitMessagePosted(int* exitCode);
void ClearQuitMessage();

// --- The window model. Windows, menus, accelerator tables, icons, fonts and
// drops live in tables; a handle names a slot and its generation, so a handle
// of a destroyed object fails (ERROR_INVALID_WINDOW_HANDLE and the like)
// instead of reaching another. Texts are in the file-name code page.

struct HMENU__;
typedef HMENU__* HMENU;
struct HACCEL__;
typedef HACCEL__* HACCEL;
struct HICON__;
typedef HICON__* HICON;
struct HFONT__;
typedef HFONT__* HFONT;
struct HDROP__;
typedef HDROP__* HDROP;
struct HMONITOR__;
typedef HMONITOR__* HMONITOR;
typedef HANDLE HGDIOBJ;
typedef LONG_PTR LPARAM;
typedef UINT_PTR WPARAM;
typedef LONG_PTR LRESULT;
typedef intptr_t INT_PTR;

typedef INT_PTR (*DLGPROC)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
typedef void (*TIMERPROC)(HWND window, UINT message, UINT_PTR id, DWORD time);

constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
constexpr DWORD ERROR_INVALID_MENU_HANDLE = 1401;
constexpr DWORD ERROR_INVALID_ACCEL_HANDLE = 1403;
constexpr DWORD ERROR_CONTROL_ID_NOT_FOUND = 1421;

struct POINT {
  LONG x;
  LONG y;
};
struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};

constexpr WORD LOWORD(UINT_PTR value) { return static_cast<WORD>(value & 0xFFFF); }
constexpr WORD HIWORD(UINT_PTR value) { return static_cast<WORD>((value >> 16) & 0xFFFF); }
constexpr WPARAM MAKEWPARAM(WORD low, WORD high) {
  return static_cast<WPARAM>(static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16));
}
// A resource id given where a name is expected.
inline LPCSTR MAKEINTRESOURCEA(WORD id) { return reinterpret_cast<LPCSTR>(static_cast<UINT_PTR>(id)); }
inline bool IS_INTRESOURCE(LPCSTR name) { return (reinterpret_cast<UINT_PTR>(name) >> 16) == 0; }

// Messages.
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_SETFONT = 0x0030;
constexpr UINT WM_GETFONT = 0x0031;
constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT WM_SETICON = 0x0080;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_INITMENU = 0x0116;
constexpr UINT WM_DROPFILES = 0x0233;
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;

// Window styles.
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_EX_ACCEPTFILES = 0x00000010;
constexpr DWORD DS_MODALFRAME = 0x80;
constexpr DWORD DS_SETFONT = 0x40;
constexpr DWORD DS_CENTER = 0x0800;
// Button styles.
constexpr DWORD BS_PUSHBUTTON = 0x0;
constexpr DWORD BS_DEFPUSHBUTTON = 0x1;
constexpr DWORD BS_CHECKBOX = 0x2;
constexpr DWORD BS_AUTOCHECKBOX = 0x3;
constexpr DWORD BS_GROUPBOX = 0x7;
constexpr DWORD BS_TYPEMASK = 0xF;
// Static styles.
constexpr DWORD SS_LEFT = 0x0;
constexpr DWORD SS_CENTER = 0x1;
constexpr DWORD SS_RIGHT = 0x2;
constexpr DWORD SS_ICON = 0x3;
constexpr DWORD SS_BITMAP = 0xE;
constexpr DWORD SS_TYPEMASK = 0x1F;
// Combo box, list view and tab styles.
constexpr DWORD CBS_DROPDOWNLIST = 0x3;
constexpr DWORD LVS_REPORT = 0x1;
constexpr DWORD LVS_SINGLESEL = 0x4;
constexpr DWORD LVS_NOCOLUMNHEADER = 0x4000;
constexpr DWORD TCS_HOTTRACK = 0x40;

// Control class names.
constexpr char WC_BUTTONA[] = "Button";
constexpr char WC_STATICA[] = "Static";
constexpr char WC_EDITA[] = "Edit";
constexpr char WC_COMBOBOXA[] = "ComboBox";
constexpr char PROGRESS_CLASSA[] = "msctls_progress32";
constexpr char WC_LISTVIEWA[] = "SysListView32";
constexpr char WC_TABCONTROLA[] = "SysTabControl32";

// Control messages and notifications.
constexpr UINT BM_GETCHECK = 0x00F0;
constexpr UINT BM_SETCHECK = 0x00F1;
constexpr UINT BST_UNCHECKED = 0;
constexpr UINT BST_CHECKED = 1;
constexpr WORD BN_CLICKED = 0;
constexpr UINT STM_SETICON = 0x0170;
constexpr UINT STM_GETICON = 0x0171;
constexpr UINT CB_GETCOUNT = 0x0146;
constexpr UINT CB_ADDSTRING = 0x0143;
constexpr UINT CB_GETCURSEL = 0x0147;
constexpr UINT CB_GETLBTEXT = 0x0148;
constexpr UINT CB_GETLBTEXTLEN = 0x0149;
constexpr UINT CB_RESETCONTENT = 0x014B;
constexpr UINT CB_SETCURSEL = 0x014E;
constexpr LRESULT CB_ERR = -1;
constexpr WORD CBN_SELCHANGE = 1;
constexpr UINT PBM_SETPOS = WM_USER + 2;
constexpr UINT PBM_GETPOS = WM_USER + 8;
constexpr UINT PBM_SETRANGE32 = WM_USER + 6;
constexpr UINT LVM_FIRST = 0x1000;
constexpr UINT LVM_GETITEMCOUNT = LVM_FIRST + 4;
constexpr UINT LVM_DELETEALLITEMS = LVM_FIRST + 9;
constexpr UINT LVM_GETNEXTITEM = LVM_FIRST + 12;
constexpr UINT LVM_SETITEMSTATE = LVM_FIRST + 43;
constexpr UINT LVM_GETITEMTEXTA = LVM_FIRST + 45;
constexpr UINT LVM_INSERTITEMA = LVM_FIRST + 7;
constexpr UINT LVM_INSERTCOLUMNA = LVM_FIRST + 27;
constexpr UINT LVIF_TEXT = 0x1;
constexpr UINT LVIF_STATE = 0x8;
constexpr UINT LVIS_SELECTED = 0x2;
constexpr UINT LVNI_SELECTED = 0x2;
// The list view's notifications as WM_COMMAND codes: a change of selection and
// a double click on a row.
constexpr WORD LVN_COMMAND_SELECT = 1;
constexpr WORD LVN_COMMAND_DOUBLECLICK = 2;
constexpr UINT TCM_FIRST = 0x1300;
constexpr UINT TCM_GETITEMCOUNT = TCM_FIRST + 4;
constexpr UINT TCM_INSERTITEMA = TCM_FIRST + 7;
constexpr UINT TCM_GETCURSEL = TCM_FIRST + 11;
constexpr UINT TCM_SETCURSEL = TCM_FIRST + 12;
constexpr UINT TCIF_TEXT = 0x1;
constexpr UINT TCN_SELCHANGE = static_cast<UINT>(-551);

struct LVITEMA {
  UINT mask;
  int iItem;
  int iSubItem;
  UINT state;
  UINT stateMask;
  LPSTR pszText;
  int cchTextMax;
  int iImage;
  LPARAM lParam;
};
struct LVCOLUMNA {
  UINT mask;
  int fmt;
  int cx;
  LPSTR pszText;
  int cchTextMax;
  int iSubItem;
};
struct TCITEMA {
  UINT mask;
  DWORD dwState;
  DWORD dwStateMask;
  LPSTR pszText;
  int cchTextMax;
  int iImage;
  LPARAM lParam;
};
struct NMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
};

// Keys. A key message's lParam carries the modifiers held: bit 29 Alt (as
// Win32 has it), bit 25 Control and bit 26 Shift (our own). A key with Alt,
// and F10, come as WM_SYSKEYDOWN; one that nothing handles opens the menu of
// its window whose title underlines that letter (F10: the first). The arrow
// keys move a drop-down list's selection, which notifies CBN_SELCHANGE.
constexpr WPARAM VK_TAB = 0x09;
constexpr WPARAM VK_RETURN = 0x0D;
constexpr WPARAM VK_ESCAPE = 0x1B;
constexpr WPARAM VK_SPACE = 0x20;
constexpr WPARAM VK_PRIOR = 0x21;
constexpr WPARAM VK_NEXT = 0x22;
constexpr WPARAM VK_LEFT = 0x25;
constexpr WPARAM VK_UP = 0x26;
constexpr WPARAM VK_RIGHT = 0x27;
constexpr WPARAM VK_DOWN = 0x28;
constexpr WPARAM VK_DELETE = 0x2E;
constexpr WPARAM VK_F4 = 0x73;
constexpr WPARAM VK_F10 = 0x79;
constexpr LPARAM KF_ALT_BIT = LPARAM(1) << 29;
constexpr LPARAM KF_CONTROL_BIT = LPARAM(1) << 25;
constexpr LPARAM KF_SHIFT_BIT = LPARAM(1) << 26;

// --- Dialog templates: rectangles in dialog units; found by name regardless
// of case, or by id.
struct DialogItemTemplate {
  int id;
  const char* className;
  DWORD style;
  int16_t x, y, cx, cy;
  const char* text;
};
struct DialogTemplate {
  const char* name;
  const char* caption;
  DWORD style;
  DWORD exStyle;
  int16_t x, y, cx, cy;
  const char* fontName;
  int16_t pointSize;
  const DialogItemTemplate* items;
  size_t count;
};
struct DialogTemplateTable {
  const DialogTemplate* rows;
  size_t count;
};
// The program's own templates (resources/).
DialogTemplateTable ProgramDialogTemplates();
// Test hook: templates searched before the program's; {nullptr, 0} removes them.
void SetDialogTemplateOverride(DialogTemplateTable table);
// The template of that name (or id), null when there is none.
const DialogTemplate* FindDialogTemplate(LPCSTR name);

// Geometry: dialog units become pixels through the fixed base units 6 x 13
// (x times 1.5, y times 1.625, rounded down) at 96 dots per inch; on a screen
// of another resolution those pixels, the menu bar and the fonts scale with
// it, so that a window at 192 dpi is twice its size at 96. A top-level
// window's outer rectangle is its client area plus the frame, the caption
// and the menu bar; the frame and the caption are the window manager's and
// do not scale.
constexpr int kBaseUnitX = 6;
constexpr int kBaseUnitY = 13;
constexpr int kFrameWidth = 3;
constexpr int kCaptionHeight = 20;
constexpr int kMenuBarHeight = 20;  // at 96 dpi
BOOL MapDialogRect(HWND dialog, RECT* rect);
// The screen's resolution in dots per inch: 96 headless; on a display the
// back end's reading of it (a multiple of 24, at least 96).
int ScreenResolution();
// Pixels at 96 dpi as pixels at the screen's resolution.
LONG ScaledPixels(LONG pixels);
// The menu bar's height at the screen's resolution.
LONG MenuBarHeight();

// --- Dialogs.
HWND CreateDialogParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param);
INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param);
BOOL EndDialog(HWND dialog, INT_PTR result);
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND control);
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);

// --- Windows.
constexpr int GWL_USERDATA = -21;
constexpr int SW_HIDE = 0;
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_FRAMECHANGED = 0x0020;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
inline const HWND HWND_TOP = nullptr;

BOOL IsWindow(HWND window);
BOOL DestroyWindow(HWND window);
// User data is pointer-sized: both calls carry LONG_PTR.
LONG_PTR SetWindowLongA(HWND window, int index, LONG_PTR value);
LONG_PTR GetWindowLongA(HWND window, int index);
BOOL SetWindowTextA(HWND window, LPCSTR text);
int GetWindowTextA(HWND window, LPSTR buffer, int bufferMax);
int GetWindowTextLengthA(HWND window);
BOOL UpdateWindow(HWND window);
BOOL EnableWindow(HWND window, BOOL enable);
BOOL IsWindowEnabled(HWND window);
BOOL ShowWindow(HWND window, int command);
BOOL IsWindowVisible(HWND window);
HWND GetParent(HWND window);
HWND GetDesktopWindow();
BOOL GetWindowRect(HWND window, RECT* rect);
BOOL GetClientRect(HWND window, RECT* rect);
BOOL SetWindowPos(HWND window, HWND after, int x, int y, int cx, int cy, UINT flags);
HWND SetFocus(HWND window);
HWND GetFocus();
BOOL BringWindowToTop(HWND window);
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// --- Monitors: one, whose work area a test can set.
constexpr DWORD MONITOR_DEFAULTTONEAREST = 2;
struct MONITORINFO {
  DWORD cbSize;
  RECT rcMonitor;
  RECT rcWork;
  DWORD dwFlags;
};
static_assert(sizeof(MONITORINFO) == 40);
HMONITOR MonitorFromWindow(HWND window, DWORD flags);
BOOL GetMonitorInfoA(HMONITOR monitor, MONITORINFO* info);
// Test hook: the screen and its work area (by default 0, 0, 1280, 800 both).
void SetScreenAreas(const RECT& screen, const RECT& work);
// The screen's resolution (96 until a back end or a test sets it); windows
// made afterwards are laid out for it.
void SetScreenResolution(int dpi);

// --- Attention.
constexpr DWORD FLASHW_STOP = 0;
constexpr DWORD FLASHW_CAPTION = 1;
constexpr DWORD FLASHW_TRAY = 2;
constexpr DWORD FLASHW_ALL = 3;
constexpr DWORD FLASHW_TIMER = 4;
constexpr DWORD FLASHW_TIMERNOFG = 0x0C;
struct FLASHWINFO {
  UINT cbSize;
  HWND hwnd;
  DWORD dwFlags;
  UINT uCount;
  DWORD dwTimeout;
};
// Recorded; on screen an urgency hint.
BOOL FlashWindowEx(const FLASHWINFO* info);

// --- The message queue and its loop. GetMessageA takes posted messages
// first, then due timers; with neither it waits in poll on its wake-up
// descriptor, the back end's and the registered ones, until the next timer.
constexpr UINT PM_NOREMOVE = 0;
constexpr UINT PM_REMOVE = 1;
BOOL GetMessageA(MSG* msg, HWND window, UINT first, UINT last);
BOOL PeekMessageA(MSG* msg, HWND window, UINT first, UINT last, UINT remove);
// What waits in the queue, asked without taking anything or looking at the
// display: QS_POSTMESSAGE (when flags ask for it) in the high word while
// posted messages wait, and in the low word too, since nothing here tells
// what came since the last look.
constexpr UINT QS_POSTMESSAGE = 0x0008;
DWORD GetQueueStatus(UINT flags);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageA(const MSG* msg);
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc);
BOOL KillTimer(HWND window, UINT_PTR id);
// A descriptor whose readiness calls back from inside the wait (the DDE
// sockets); the callback runs on the loop's thread.
typedef void (*WaitCallback)(int fd, void* data);
void RegisterWaitDescriptor(int fd, WaitCallback callback, void* data);
void UnregisterWaitDescriptor(int fd);

// --- Menus and accelerators.
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_SEPARATOR = 0x0800;
// A menu template row: depth 0 is the bar; a popup row opens the rows below it
// that are one level deeper.
struct MenuTemplateItem {
  uint8_t depth;
  UINT flags;
  WORD id;
  const char* text;
};
struct MenuTemplate {
  const char* name;
  const MenuTemplateItem* items;
  size_t count;
};
constexpr BYTE FVIRTKEY = 0x01;
constexpr BYTE FSHIFT = 0x04;
constexpr BYTE FCONTROL = 0x08;
constexpr BYTE FALT = 0x10;
struct ACCEL {
  BYTE fVirt;
  WORD key;
  WORD cmd;
};
struct AcceleratorTemplate {
  const char* name;
  const ACCEL* items;
  size_t count;
};
struct MenuResourceTable {
  const MenuTemplate* menus;
  size_t menuCount;
  const AcceleratorTemplate* accelerators;
  size_t acceleratorCount;
};
// The program's own menus and accelerator tables (resources/).
MenuResourceTable ProgramMenuResources();
// Test hook: searched before the program's; {} removes it.
void SetMenuResourceOverride(MenuResourceTable table);

HMENU CreateMenu();
HMENU CreatePopupMenu();
HMENU LoadMenuA(HINSTANCE instance, LPCSTR name);
BOOL DestroyMenu(HMENU menu);
BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCSTR text);
BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR id, LPCSTR text);
// The previous state (MF_GRAYED, MF_DISABLED), -1 for an item the menu lacks.
// Both search the submenus for a command.
DWORD EnableMenuItem(HMENU menu, UINT item, UINT flags);
DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags);
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
int GetMenuItemCount(HMENU menu);
int GetMenuStringA(HMENU menu, UINT item, LPSTR buffer, int bufferMax, UINT flags);
HMENU GetSubMenu(HMENU menu, int position);
// The command of the item at position; -1 for a popup, 0 for a separator.
UINT GetMenuItemID(HMENU menu, int position);
BOOL SetMenu(HWND window, HMENU menu);
HMENU GetMenu(HWND window);
HACCEL LoadAcceleratorsA(HINSTANCE instance, LPCSTR name);
// Matches a WM_KEYDOWN or WM_SYSKEYDOWN and its modifiers; sends WM_INITMENU
// with the window's menu first, then posts WM_COMMAND (code 1) when the
// command's menu item is enabled or the menu lacks it. Nonzero when matched.
int TranslateAcceleratorA(HWND window, HACCEL table, MSG* msg);

// --- Drops.
UINT DragQueryFileA(HDROP drop, UINT index, LPSTR buffer, UINT bufferMax);
void DragFinish(HDROP drop);

// --- Fonts and icons.
struct LOGFONTA {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  CHAR lfFaceName[32];
};
static_assert(sizeof(LOGFONTA) == 60);
HFONT CreateFontIndirectA(const LOGFONTA* font);
int GetObjectA(HGDIOBJ object, int size, LPVOID buffer);
BOOL DeleteObject(HGDIOBJ object);

constexpr UINT IMAGE_ICON = 1;
constexpr UINT LR_DEFAULTSIZE = 0x40;
constexpr UINT LR_SHARED = 0x8000;
constexpr WPARAM ICON_SMALL = 0;
constexpr WPARAM ICON_BIG = 1;
constexpr WORD IDI_HAND = 32513;
constexpr WORD IDI_QUESTION = 32514;
constexpr WORD IDI_EXCLAMATION = 32515;
constexpr WORD IDI_ASTERISK = 32516;
// An icon resource: its id and its drawings (XPM rows), large and small.
struct IconTemplate {
  WORD id;
  const char* name;
  const char* const* large;
  const char* const* small;
};
struct IconTable {
  const IconTemplate* rows;
  size_t count;
};
IconTable ProgramIcons();
// A loaded icon: shared, never freed. Null for an id the table lacks.
HICON LoadIconA(HINSTANCE instance, LPCSTR name);
HANDLE LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int cx, int cy, UINT flags);
// The template an icon was loaded from and the size it was asked at.
const IconTemplate* IconOf(HICON icon, int* size);

// --- Message boxes. Headless, a message box is asked on standard error and
// answered by its default button; a test can script the answers and record
// the questions.

constexpr UINT MB_OK = 0x00;
constexpr UINT MB_OKCANCEL = 0x01;
constexpr UINT MB_ABORTRETRYIGNORE = 0x02;
constexpr UINT MB_YESNOCANCEL = 0x03;
constexpr UINT MB_YESNO = 0x04;
constexpr UINT MB_RETRYCANCEL = 0x05;
constexpr UINT MB_TYPEMASK = 0x0F;
constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr UINT MB_DEFBUTTON1 = 0x000;
constexpr UINT MB_DEFBUTTON2 = 0x100;
constexpr UINT MB_DEFBUTTON3 = 0x200;
constexpr UINT MB_DEFMASK = 0xF00;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// The id of the button that answered. A scripted answer that is not a button
// of the type is taken as the default button. A null caption is "Error".
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// Test hooks.
struct MessageBoxQuestion {
  std::string text;
  std::string caption;
  UINT type;
};
// Queues the answer of the next unanswered message box.
void ScriptMessageBoxAnswer(int answer);
void ClearMessageBoxScript();
// While set, every message box asked is appended to the record; null stops it.
void SetMessageBoxRecord(std::vector<MessageBoxQuestion>* record);

// --- Test hooks of the window system. Input messages, posted to a control
// or a window, act as a person would (the display's input becomes these too); dispatching one changes the
// control, then notifies its parent as Win32 does.
constexpr UINT WM_INPUT_CLICK = 0x7F01;        // a button: click (a check box ticks itself first)
constexpr UINT WM_INPUT_SELECT = 0x7F02;       // combo box, tab control, list view: select item wParam
constexpr UINT WM_INPUT_DOUBLECLICK = 0x7F03;  // list view: double click on row wParam
constexpr UINT WM_INPUT_MENU = 0x7F04;         // top-level window: choose menu command wParam

// The record of one modal dialog.
struct ModalDialogRecord {
  std::string templateName;
  std::string caption;
  std::vector<std::string> texts;  // the static texts, in template order
  INT_PTR answer = 0;
  bool scripted = false;
};
// Called once a modal dialog is initialised; true when the hook has queued the
// dialog's input. Without a hook, or when it answers false, the dialog's
// caption and texts go to standard error and its default push button (else
// IDOK) is clicked.
typedef bool (*ModalDialogHook)(HWND dialog, const char* templateName);
void SetModalDialogHook(ModalDialogHook hook);
void SetModalDialogRecord(std::vector<ModalDialogRecord>* record);
// Called when the loop would wait; true when it has queued something.
typedef bool (*LoopIdleHook)();
void SetLoopIdleHook(LoopIdleHook hook);
// Called when the loop would wait and nothing can wake it; GetMessageA then
// answers WM_QUIT (without marking the queue) so that no loop hangs.
typedef void (*LoopStallHook)();
void SetLoopStallHook(LoopStallHook hook);
// While on, GetTickCount is a test clock that jumps to the next timer when the
// loop would wait.
void SetWindowTestClock(bool on);
void SetFlashRecord(std::vector<FLASHWINFO>* record);
// A drop of these paths, for WM_DROPFILES.
HDROP CreateDrop(const std::vector<std::string>& paths);
// The model's windows: top-level ones in creation order, and a dialog's controls.
std::vector<HWND> TopLevelWindows();
std::vector<HWND> ChildWindows(HWND window);
// The control's class name ("Button", ...) and style; empty and 0 for a stale handle.
std::string WindowClassName(HWND window);
DWORD WindowStyle(HWND window);
// Whether the windows are drawn on a display (the FLTK back end).
bool WindowsOnDisplay();
// While on, the windows stay headless whatever DISPLAY says (the test driver's
// default); takes effect at the next reset.
void KeepWindowsHeadless(bool on);
// The folder the display back end's module is loaded from, instead of the
// program's own; null for the program's again. Takes effect at the next
// choice of a back end that finds the module not yet loaded.
void SetDisplayModuleFolder(const char* folder);
// Tests only: called with the module's path once its file has been looked at
// and found whole, just before it is loaded (null for none).
void SetDisplayModuleLookedAtHook(void (*hook)(const char* path));
// True when the last choice of a back end asked for a display (DISPLAY set,
// the windows not kept headless) and the display module could not serve it:
// missing, damaged, of another build or not loading, as a line on standard
// error has said.
bool DisplayBackEndRefused();
// A top-level window's client area as the display shows it, as rows of RGB
// bytes; false headless or for a window not shown.
bool CaptureWindowPixels(HWND window, int* width, int* height, std::vector<unsigned char>* rgb);
// The display's window of a top-level window; 0 headless or when not shown.
unsigned long DisplayWindowId(HWND window);
// How many list rows the display has been handed so far: a list that
// changes by one row costs one, however long it is.
size_t ListRowsHandedOver();
// Destroys every window, menu, timer and posted message and forgets the quit mark.
void ResetWindowSystem();
