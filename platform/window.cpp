// The window model: windows and controls behind generation-counted handles,
// dialogs made from templates, the control messages, geometry and attention.
#include "platform/window.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/window_model.h"

namespace window_model {

// Handles are the only lasting reference to a window. A Window pointer from this table is good
// until a message is sent, because the procedure may destroy the window; the functions below
// therefore look the handle up again after such a call before they use the record.
Table<Window> gWindows;

Window* FindWindow(HWND window) { return gWindows.Find(window); }

// Climbs the parent links, not the owner links, so an owned dialog is its own top-level window.
// The result is null for a null window, or when a parent's handle no longer finds a record.
Window* TopLevelOf(Window* window) {
  while (window && window->parent) window = FindWindow(window->parent);
  return window;
}

bool IsKind(const Window* window, const char* className) {
  return window && strcasecmp(window->className.c_str(), className) == 0;
}

// Cuts the text to the room and ends it with a NUL. The result is the number of bytes copied, not
// the length needed: "Cancel" into 4 bytes gives "Can" and 3. A null or empty buffer is left alone
// and gives 0.
LRESULT CopyText(const std::string& text, LPSTR buffer, size_t bufferMax) {
  if (!buffer || bufferMax == 0) return 0;
  size_t n = std::min(text.size(), bufferMax - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = 0;
  return static_cast<LRESULT>(n);
}

// 0xFF stands for "not a button"; callers compare with it before they read or change a check mark
// or send a click.
DWORD ButtonType(const Window* window) {
  return IsKind(window, WC_BUTTONA) ? window->style & BS_TYPEMASK : 0xFF;
}

}  // namespace window_model

using namespace window_model;

namespace {

// The quit state stays set until ClearQuitMessage; QuitMessagePosted reads it without using it up.
bool gQuitPosted = false;
int gQuitCode = 0;
DialogTemplateTable gTemplateOverride{nullptr, 0};
RECT gScreen{0, 0, 1280, 800};
RECT gWork{0, 0, 1280, 800};
std::vector<FLASHWINFO>* gFlashRecord = nullptr;
// The handle may outlive its window, so GetFocus looks it up before giving it out.
HWND gFocus = nullptr;
HWND gDesktop = nullptr;
constexpr char kDialogClass[] = "#32770";

// The lookup for functions called with a handle from outside: a dead handle also sets the last
// error. FindWindow is used where a missing window is an ordinary case.
Window* Checked(HWND window) {
  Window* record = FindWindow(window);
  if (!record) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return record;
}

int gScreenResolution = 96;

// The pixels at 96 dpi first, then scaled: a window at twice the resolution
// is exactly twice its size.
LONG MapX(LONG units) { return ScaledPixels(units * kBaseUnitX / 4); }
// Multiplying before dividing keeps small distances: 7 / 8 taken first would be 0 for any base
// unit. Vertical units are eighths of the base unit, horizontal ones quarters.
LONG MapY(LONG units) { return ScaledPixels(units * kBaseUnitY / 8); }

// The height of a top-level window's frame above its client area.
LONG TopFrame(const Window* window) {
  LONG top = kFrameWidth;
  // The whole mask is compared because WS_CAPTION is made of more than one style bit in Win32; a
  // window with only a border has some of them but no caption.
  if ((window->style & WS_CAPTION) == WS_CAPTION) top += kCaptionHeight;
  if (window->menu) top += MenuBarHeight();
  return top;
}

// The client area's top-left corner on screen.
POINT ClientOrigin(const Window* window) {
  // A control's rectangle is relative to its parent's client area, so the offsets add up on the
  // way to the top: a client area starting at (103, 129) and a control at (10, 20) give (113,
  // 149). A control has no frame here, so its client corner is its own corner.
  if (window->parent) {
    const Window* dialog = FindWindow(window->parent);
    POINT origin = dialog ? ClientOrigin(dialog) : POINT{0, 0};
    return {origin.x + window->rect.left, origin.y + window->rect.top};
  }
  return {window->rect.left + kFrameWidth, window->rect.top + TopFrame(window)};
}

// An index of -1 arrives as a huge unsigned number and so fails this test too.
bool ValidIndex(const Window* control, WPARAM index) { return index < control->items.size(); }

// Handles the messages common to all controls first, then those of the control's class; an unknown
// message gives 0. Changes made here are the program's own and send no notification to the dialog.
// A person's choice goes through ApplyInput, which does notify.
LRESULT ControlMessage(Window* control, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETFONT:
      // Only the handle is stored. The font belongs to the dialog, which deletes it in
      // DestroyWindow after its controls are gone.
      control->font = reinterpret_cast<HFONT>(wParam);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(control->font);
    case BM_GETCHECK:
      return ButtonType(control) == 0xFF ? 0 : control->check;
    case BM_SETCHECK:
      if (ButtonType(control) != 0xFF) control->check = static_cast<UINT>(wParam);
      return 0;
    case STM_SETICON: {
      HICON old = control->icon;
      control->icon = reinterpret_cast<HICON>(wParam);
      return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETICON:
      return reinterpret_cast<LRESULT>(control->icon);
    case PBM_SETRANGE32: {
      // The old limits come back packed as two 16-bit words, the low limit in the low word: 0 to
      // 100 gives 0x640000. Limits outside 16 bits lose their upper bits in this result, but not
      // in the stored range.
      LRESULT old = MAKEWPARAM(static_cast<WORD>(control->rangeLow), static_cast<WORD>(control->rangeHigh));
      control->rangeLow = static_cast<int>(wParam);
      control->rangeHigh = static_cast<int>(lParam);
      return old;
    }
    case PBM_SETPOS: {
      LRESULT old = control->position;
      // std::clamp is undefined when its upper bound is below the lower one, hence the max. In a
      // range of 0 to 100 a position of 150 becomes 100; a reversed range holds the position at
      // rangeLow.
      control->position = std::clamp(static_cast<int>(wParam), control->rangeLow,
                                     std::max(control->rangeLow, control->rangeHigh));
      return old;
    }
    case PBM_GETPOS:
      return control->position;
    default:
      break;
  }
  if (IsKind(control, WC_COMBOBOXA)) {
    switch (message) {
      case CB_ADDSTRING:
        if (!lParam) return CB_ERR;
        control->items.emplace_back(reinterpret_cast<LPCSTR>(lParam));
        // The revision rises with each change to the items, so a change shows even when the count
        // ends up the same, as after a reset and equally many additions.
        control->itemsRevision++;
        return static_cast<LRESULT>(control->items.size() - 1);
      case CB_GETCOUNT:
        return static_cast<LRESULT>(control->items.size());
      case CB_GETCURSEL:
        return control->current;
      case CB_SETCURSEL:
        // An index outside the list clears the selection and answers CB_ERR. Passing -1 to clear
        // it takes this path as well, so CB_ERR is then the expected answer.
        control->current = ValidIndex(control, wParam) ? static_cast<int>(wParam) : -1;
        return control->current < 0 ? CB_ERR : control->current;
      case CB_GETLBTEXT:
        if (!ValidIndex(control, wParam) || !lParam) return CB_ERR;
        // Win32 gives no buffer size here: the caller's buffer holds the text.
        return CopyText(control->items[wParam], reinterpret_cast<LPSTR>(lParam),
                        control->items[wParam].size() + 1);
      // The length leaves out the NUL; a buffer for CB_GETLBTEXT needs one byte more.
      case CB_GETLBTEXTLEN:
        return ValidIndex(control, wParam) ? static_cast<LRESULT>(control->items[wParam].size()) : CB_ERR;
      case CB_RESETCONTENT:
        control->items.clear();
        control->itemsRevision++;
        control->current = -1;
        return 0;
      default:
        return 0;
    }
  }
  if (IsKind(control, WC_TABCONTROLA)) {
    switch (message) {
      case TCM_INSERTITEMA: {
        const TCITEMA* item = reinterpret_cast<const TCITEMA*>(lParam);
        if (!item) return -1;
        // A position past the end appends, and the answer is the index really used.
        size_t at = std::min<size_t>(wParam, control->items.size());
        control->items.insert(control->items.begin() + static_cast<long>(at),
                              (item->mask & TCIF_TEXT) && item->pszText ? item->pszText : "");
        control->itemsRevision++;
        // The first page added becomes the current one. After that, a page inserted at or before
        // the current one moves the index along, so the same page stays selected: with B current
        // in A, B (index 1), an insertion at 0 makes it 2.
        if (control->current < 0)
          control->current = 0;
        else if (static_cast<size_t>(control->current) >= at && control->items.size() > 1)
          control->current++;
        return static_cast<LRESULT>(at);
      }
      case TCM_GETITEMCOUNT:
        return static_cast<LRESULT>(control->items.size());
      case TCM_GETCURSEL:
        return control->current;
      case TCM_SETCURSEL: {
        LRESULT old = control->current;
        // A bad index leaves the current page as it was, unlike the combo box, which loses its
        // selection.
        if (!ValidIndex(control, wParam)) return -1;
        control->current = static_cast<int>(wParam);
        return old;
      }
      default:
        return 0;
    }
  }
  if (IsKind(control, WC_LISTVIEWA)) {
    switch (message) {
      case LVM_INSERTCOLUMNA:
        // Columns are not stored: each row holds a single text.
        return 0;
      case LVM_INSERTITEMA: {
        const LVITEMA* item = reinterpret_cast<const LVITEMA*>(lParam);
        if (!item || item->iItem < 0) return -1;
        size_t at = std::min<size_t>(static_cast<size_t>(item->iItem), control->items.size());
        control->items.insert(control->items.begin() + static_cast<long>(at),
                              (item->mask & LVIF_TEXT) && item->pszText ? item->pszText : "");
        control->itemsRevision++;
        // Keeps the same row selected when one is inserted at or above it. With no selection, -1
        // stays -1, since the position is at least 0; unlike a tab control, a list does not select
        // its first item by itself.
        if (control->current >= static_cast<int>(at)) control->current++;
        return static_cast<LRESULT>(at);
      }
      case LVM_GETITEMCOUNT:
        return static_cast<LRESULT>(control->items.size());
      case LVM_DELETEALLITEMS:
        control->items.clear();
        control->itemsRevision++;
        control->current = -1;
        return TRUE;
      case LVM_GETNEXTITEM: {
        // Single selection: the selected row after the start (-1: from the top).
        int start = static_cast<int>(static_cast<intptr_t>(wParam));
        if (!(lParam & LVNI_SELECTED)) return -1;
        // With row 3 selected, a start of -1 gives 3 and a start of 3 gives -1, so a loop that
        // passes the last answer back as the start ends after one row.
        return control->current > start ? control->current : -1;
      }
      case LVM_SETITEMSTATE: {
        const LVITEMA* item = reinterpret_cast<const LVITEMA*>(lParam);
        // Only the selected state is kept; a request whose mask leaves it out changes nothing and
        // answers FALSE.
        if (!item || !(item->stateMask & LVIS_SELECTED)) return FALSE;
        int row = static_cast<int>(static_cast<intptr_t>(wParam));
        if (row >= static_cast<int>(control->items.size())) return FALSE;
        // Selecting a row replaces the previous selection. Clearing has an effect only on the row
        // that is selected, or with row -1, which means all rows.
        if (item->state & LVIS_SELECTED)
          control->current = row;
        else if (row < 0 || control->current == row)
          control->current = -1;
        return TRUE;
      }
      case LVM_GETITEMTEXTA: {
        LVITEMA* item = reinterpret_cast<LVITEMA*>(lParam);
        if (!item || !ValidIndex(control, wParam) || item->cchTextMax <= 0) return 0;
        return CopyText(control->items[wParam], item->pszText, static_cast<size_t>(item->cchTextMax));
      }
      default:
        return 0;
    }
  }
  return 0;
}

// The arrow keys step a drop-down list's selection or a tab control's page,
// as a person's choice; on a tab control Ctrl+Tab and Ctrl+Page Down go to
// the next page, Ctrl+Shift+Tab and Ctrl+Page Up to the previous one, round
// from the last to the first.
void ControlKey(Window* control, WPARAM key, LPARAM modifiers) {
  bool tabs = IsKind(control, WC_TABCONTROLA);
  if ((!tabs && !IsKind(control, WC_COMBOBOXA)) || control->items.empty()) return;
  int step = key == VK_UP || key == VK_LEFT ? -1 : key == VK_DOWN || key == VK_RIGHT ? 1 : 0;
  bool round = false;
  if (tabs && (modifiers & KF_CONTROL_BIT)) {
    if (key == VK_TAB) step = (modifiers & KF_SHIFT_BIT) ? -1 : 1;
    if (key == VK_NEXT) step = 1;
    if (key == VK_PRIOR) step = -1;
    round = key == VK_TAB || key == VK_NEXT || key == VK_PRIOR;
  }
  if (!step) return;
  int count = static_cast<int>(control->items.size());
  // Without a selection, a key in either direction picks the first item.
  int next = control->current < 0 ? 0 : control->current + step;
  // Adding count keeps the remainder from going negative: of 3 pages, Ctrl+Shift+Tab on page 0
  // gives (-1 + 3) % 3 = 2, and Ctrl+Tab on page 2 gives 3 % 3 = 0. Plain arrows stop at the ends
  // instead.
  next = round ? (next + count) % count : std::clamp(next, 0, count - 1);
  // Going through ApplyInput applies the same checks and notification as a click. A key that
  // leaves the selection where it is, such as Down on the last item, notifies nobody.
  if (next != control->current) ApplyInput(control->self, WM_INPUT_SELECT, static_cast<WPARAM>(next), 0);
}

bool IsTabStop(const Window* control) {
  return control && (control->style & WS_TABSTOP) && control->enabled && control->visible;
}

// The children stand in template order, so the order of the template's items decides which control
// gets the first focus.
HWND FirstTabStop(const Window* dialog) {
  for (HWND child : dialog->children)
    if (IsTabStop(FindWindow(child))) return child;
  return nullptr;
}

HWND MakeControl(HWND dialog, const DialogItemTemplate& item) {
  Window* control = nullptr;
  HWND handle = gWindows.Add<HWND>(&control);
  control->self = handle;
  control->className = item.className ? item.className : WC_STATICA;
  control->id = item.id;
  control->style = item.style | WS_CHILD;
  // The right and bottom edges are mapped as positions, not as a size added to the corner. Two
  // controls that share an edge in dialog units then share it in pixels too, however the division
  // truncates.
  control->rect = {MapX(item.x), MapY(item.y), MapX(item.x + item.cx), MapY(item.y + item.cy)};
  control->text = item.text ? item.text : "";
  control->parent = dialog;
  control->visible = (item.style & WS_VISIBLE) != 0;
  control->enabled = (item.style & WS_DISABLED) == 0;
  // The text of an icon control names a resource; an empty one loads no icon.
  if (IsKind(control, WC_STATICA) && (item.style & SS_TYPEMASK) == SS_ICON && item.text && *item.text) {
    // "#100" names the icon by its ordinal.
    if (item.text[0] == '#')
      control->icon = LoadIconA(nullptr, MAKEINTRESOURCEA(static_cast<WORD>(std::atoi(item.text + 1))));
    else
      control->icon = LoadIconA(nullptr, item.text);
  }
  return handle;
}

// Builds the dialog hidden, then its controls, hands out the font, sends WM_INITDIALOG, sets the
// focus and shows the window last. The result is null without a template, with a dead owner, or
// when the procedure destroys the dialog while it is being set up.
HWND MakeDialog(const DialogTemplate* tmpl, HWND owner, DLGPROC proc, LPARAM param, bool modal) {
  OnDisplay();  // the back end is chosen at the first window
  if (!tmpl) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  if (owner && !FindWindow(owner)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  Window* dialog = nullptr;
  HWND handle = gWindows.Add<HWND>(&dialog);
  dialog->self = handle;
  dialog->className = kDialogClass;
  dialog->dialog = true;
  dialog->modal = modal;
  dialog->style = tmpl->style;
  dialog->exStyle = tmpl->exStyle;
  dialog->text = tmpl->caption ? tmpl->caption : "";
  dialog->owner = owner;
  dialog->templateName = tmpl->name;
  dialog->proc = proc;
  LONG width = MapX(tmpl->cx) + 2 * kFrameWidth;
  // The template gives the size of the client area, so the frame is added around it. TopFrame
  // reads the style, which must therefore be set before this line.
  LONG height = MapY(tmpl->cy) + TopFrame(dialog) + kFrameWidth;
  LONG left = MapX(tmpl->x), top = MapY(tmpl->y);
  // The template's position counts from the owner's client area, or from the screen when there is
  // no owner.
  if (const Window* ownerRecord = FindWindow(owner)) {
    POINT origin = ClientOrigin(ownerRecord);
    left += origin.x;
    top += origin.y;
  }
  // Centring replaces the position worked out above, and uses the work area rather than the owner:
  // a dialog 400 wide in a work area of 1280 starts at (1280 - 400) / 2 = 440.
  if (tmpl->style & DS_CENTER) {
    left = gWork.left + (gWork.right - gWork.left - width) / 2;
    top = gWork.top + (gWork.bottom - gWork.top - height) / 2;
  }
  dialog->rect = {left, top, left + width, top + height};
  if (tmpl->style & DS_SETFONT) {
    LOGFONTA font{};
    // A negative height asks for the height of the characters rather than of the whole line cell.
    // At 96 dpi 9 points give -12; 8 points give 768 / 72, truncated to 10, so -10.
    font.lfHeight = -ScaledPixels(tmpl->pointSize * 96 / 72);
    font.lfWeight = 400;
    std::snprintf(font.lfFaceName, sizeof font.lfFaceName, "%s", tmpl->fontName ? tmpl->fontName : "");
    dialog->font = CreateFontIndirectA(&font);
  }
  std::vector<HWND> children;
  for (size_t i = 0; i < tmpl->count; i++) children.push_back(MakeControl(handle, tmpl->items[i]));
  // MakeControl has added records to the same table, so the dialog is looked up again instead of
  // trusting the earlier pointer.
  dialog = FindWindow(handle);
  dialog->children = children;
  // Copied because the messages that follow may end the dialog's record.
  HFONT font = dialog->font;
  for (HWND child : children) SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
  if (font) SendMessageA(handle, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
  if (!FindWindow(handle)) return nullptr;
  HWND first = FirstTabStop(FindWindow(handle));
  // Without a tab stop, the first control is offered to the procedure even though it cannot be
  // tabbed to.
  if (!first && !children.empty()) first = children.front();
  LRESULT focusFirst = SendMessageA(handle, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
  dialog = FindWindow(handle);
  if (!dialog) return nullptr;
  // A procedure that answers 0 to WM_INITDIALOG has chosen the focus itself, and its choice is
  // kept. The control is looked up because the procedure may have destroyed it.
  if (focusFirst && first && FindWindow(first)) {
    dialog->focus = first;
    gFocus = first;
  }
  if ((tmpl->style & WS_VISIBLE) || modal) {
    // A modal dialog is shown even without WS_VISIBLE, but one that called EndDialog during
    // WM_INITDIALOG is not shown here at all.
    if (!dialog->ended) ShowWindow(handle, SW_SHOW);
  }
  return handle;
}

}  // namespace

namespace window_model {

// The single way a message reaches a window. A control handles it directly; for a dialog its
// procedure runs first, and a default action follows only when the procedure answered 0 and the
// window still exists. A dead handle gives 0 and sets the last error.
LRESULT Deliver(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* record = Checked(window);
  if (!record) return 0;
  if (!record->dialog) {
    // A control passes a menu key on to its window, as Win32's default does.
    if (message == WM_SYSKEYDOWN) {
      if (Window* top = TopLevelOf(record)) OpenMenuByKey(top->self, wParam);
      return 0;
    }
    if (message == WM_KEYDOWN) ControlKey(record, wParam, lParam);
    return ControlMessage(record, message, wParam, lParam);
  }
  switch (message) {
    case WM_GETFONT:
      // The procedure sees the message, but its answer is dropped: the font kept in the record is
      // what counts.
      if (record->proc) record->proc(window, message, wParam, lParam);
      record = FindWindow(window);
      return record ? reinterpret_cast<LRESULT>(record->font) : 0;
    case WM_SETICON: {
      if (record->proc) record->proc(window, message, wParam, lParam);
      record = FindWindow(window);
      if (!record) return 0;
      HICON& slot = record->icons[wParam == ICON_BIG ? 1 : 0];
      HICON old = slot;
      slot = reinterpret_cast<HICON>(lParam);
      return reinterpret_cast<LRESULT>(old);
    }
    default:
      break;
  }
  INT_PTR handled = record->proc ? record->proc(window, message, wParam, lParam) : 0;
  if (!handled && message == WM_SYSKEYDOWN && FindWindow(window)) OpenMenuByKey(window, wParam);
  if (!handled && message == WM_CLOSE && FindWindow(window)) {
    // As the dialog manager does: the close box is the cancel command.
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(window, IDCANCEL)));
  }
  return handled;
}

// Carries out what a person did: it changes the control first and tells the dialog afterwards, so
// a handler that asks for the check mark or selection reads the new value.
void ApplyInput(HWND window, UINT message, WPARAM wParam, LPARAM) {
  Window* control = FindWindow(window);
  if (!control) return;
  // A menu choice names the menu's window, not a control, so it leaves before the control checks.
  if (message == WM_INPUT_MENU) {
    ChooseMenuCommand(window, static_cast<WORD>(wParam));
    return;
  }
  Window* top = TopLevelOf(control);
  // A person cannot act on a hidden or disabled control, nor inside a window
  // that a modal dialog has disabled.
  if (!control->parent || !control->visible || !control->enabled || !top || !top->enabled) return;
  HWND dialog = control->parent;
  // WM_COMMAND carries the id in 16 bits, so an id of -1 arrives as 0xFFFF.
  WPARAM idBits = static_cast<WORD>(control->id);
  if (control->style & WS_TABSTOP) {
    top->focus = window;
    gFocus = window;
  }
  if (message == WM_INPUT_CLICK) {
    DWORD type = ButtonType(control);
    if (type == 0xFF || type == BS_GROUPBOX) return;
    // Only this type changes its own mark; for other buttons the dialog gets the click and has to
    // set the state. Any state but checked becomes checked.
    if (type == BS_AUTOCHECKBOX) control->check = control->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(idBits), BN_CLICKED),
                 reinterpret_cast<LPARAM>(window));
    return;
  }
  // An index outside the items changes no selection and sends nothing, though the focus has
  // already moved.
  if (!ValidIndex(control, wParam)) return;
  if (IsKind(control, WC_COMBOBOXA) && message == WM_INPUT_SELECT) {
    control->current = static_cast<int>(wParam);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(idBits), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(window));
  } else if (IsKind(control, WC_TABCONTROLA) && message == WM_INPUT_SELECT) {
    control->current = static_cast<int>(wParam);
    // The header lives on the stack, so the dialog may use it only while it handles this message.
    NMHDR header{window, static_cast<UINT_PTR>(control->id), TCN_SELCHANGE};
    SendMessageA(dialog, WM_NOTIFY, static_cast<WPARAM>(control->id), reinterpret_cast<LPARAM>(&header));
  } else if (IsKind(control, WC_LISTVIEWA)) {
    control->current = static_cast<int>(wParam);
    // List choices travel as WM_COMMAND, not WM_NOTIFY. A double click selects the row too, so the
    // handler finds it as the current one.
    WORD code = message == WM_INPUT_DOUBLECLICK ? LVN_COMMAND_DOUBLECLICK : LVN_COMMAND_SELECT;
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(idBits), code),
                 reinterpret_cast<LPARAM>(window));
  }
}

}  // namespace window_model

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* controls) {
  return controls && controls->dwSize == sizeof(INITCOMMONCONTROLSEX) ? TRUE : FALSE;
}

// A second call replaces the exit code. The state is kept here and also passed on through
// MarkQuitPending, so ClearQuitMessage has to undo both.
void PostQuitMessage(int exitCode) {
  gQuitPosted = true;
  gQuitCode = exitCode;
  MarkQuitPending(exitCode);
}

bool QuitMessagePosted(int* exitCode) {
  if (exitCode) *exitCode = gQuitCode;
  return gQuitPosted;
}

void ClearQuitMessage() {
  gQuitPosted = false;
  gQuitCode = 0;
  ForgetQuitPending();
}

// --- Templates.

void SetDialogTemplateOverride(DialogTemplateTable table) { gTemplateOverride = table; }

const DialogTemplate* FindDialogTemplate(LPCSTR name) {
  if (!name) return nullptr;
  // The override comes first, so a row in it hides the program's template of the same name, while
  // other names still find the program's own.
  DialogTemplateTable tables[2] = {gTemplateOverride, ProgramDialogTemplates()};
  for (const DialogTemplateTable& table : tables) {
    for (size_t i = 0; i < table.count; i++) {
      const DialogTemplate& row = table.rows[i];
      // An ordinal name is a number in place of a pointer and must not reach strcasecmp; it
      // matches no template.
      if (IS_INTRESOURCE(name) ? false : strcasecmp(row.name, name) == 0) return &row;
    }
  }
  return nullptr;
}

// The handle is only checked: the base units are fixed, so the conversion is the same for every
// dialog and does not depend on its font.
BOOL MapDialogRect(HWND dialog, RECT* rect) {
  if (!Checked(dialog) || !rect) return FALSE;
  *rect = {MapX(rect->left), MapY(rect->top), MapX(rect->right), MapY(rect->bottom)};
  return TRUE;
}

// --- Dialogs.

HWND CreateDialogParamA(HINSTANCE, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param) {
  return MakeDialog(FindDialogTemplate(templateName), owner, proc, param, false);
}

// DialogBoxParamA is in window_loop.cpp with the modal loop.
HWND window_model::CreateModalDialog(const DialogTemplate* tmpl, HWND owner, DLGPROC proc, LPARAM param) {
  return MakeDialog(tmpl, owner, proc, param, true);
}

// Only marks the dialog as ended and keeps the result. The window still exists when this returns,
// so the procedure that called it can go on using its controls. A later call replaces the result.
BOOL EndDialog(HWND dialog, INT_PTR result) {
  Window* record = Checked(dialog);
  if (!record || !record->dialog) return FALSE;
  record->ended = true;
  record->result = result;
  return TRUE;
}

// Searches the direct children in order; when several share an id, only the first can be reached
// this way.
HWND GetDlgItem(HWND dialog, int id) {
  Window* record = Checked(dialog);
  if (!record) return nullptr;
  for (HWND child : record->children) {
    Window* control = FindWindow(child);
    if (control && control->id == id) return child;
  }
  SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
  return nullptr;
}

int GetDlgCtrlID(HWND control) {
  Window* record = Checked(control);
  return record && record->parent ? record->id : 0;
}

// A missing control gives 0, which may also be a real answer; GetDlgItem has then set the last
// error.
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND control = GetDlgItem(dialog, id);
  return control ? SendMessageA(control, message, wParam, lParam) : 0;
}

// --- Windows.

BOOL IsWindow(HWND window) { return FindWindow(window) ? TRUE : FALSE; }

// Takes a window down from the outside in: owned windows, WM_DESTROY to the window itself, its
// controls, then what it holds. Procedures run in between and may destroy the window themselves,
// so each stage looks it up again and counts a vanished window as success.
BOOL DestroyWindow(HWND window) {
  Window* record = Checked(window);
  if (!record) return FALSE;
  if (record->parent) {
    if (Window* dialog = FindWindow(record->parent)) std::erase(dialog->children, window);
  } else {
    // Owned windows go first, as Win32 destroys them with their owner.
    for (HWND other : TopLevelWindows())
      if (Window* owned = FindWindow(other); owned && owned->owner == window) DestroyWindow(other);
    record = FindWindow(window);
    if (!record) return TRUE;
  }
  // Sent before the controls go, so the procedure can still read them.
  Deliver(window, WM_DESTROY, 0, 0);
  record = FindWindow(window);
  if (!record) return TRUE;
  // A copy, because each control removes itself from the dialog's own list as it is destroyed.
  std::vector<HWND> children = record->children;
  for (HWND child : children) DestroyWindow(child);
  record = FindWindow(window);
  if (!record) return TRUE;
  KillTimersOf(window);
  if (record->menu) DestroyMenu(record->menu);
  // Controls hold the same font handle, so only the dialog deletes it.
  if (record->dialog && record->font) DeleteObject(record->font);
  record->live = false;
  if (gFocus == window) gFocus = nullptr;
  // The display is brought up to date once for the whole window, not for each control.
  if (!record->parent) SyncDisplay();
  return TRUE;
}

LONG_PTR SetWindowLongA(HWND window, int index, LONG_PTR value) {
  Window* record = Checked(window);
  if (!record) return 0;
  // Only the user data slot exists. An answer of 0 can be a failure or an old value of 0.
  if (index != GWL_USERDATA) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  LONG_PTR old = record->userData;
  record->userData = value;
  return old;
}

LONG_PTR GetWindowLongA(HWND window, int index) {
  Window* record = Checked(window);
  if (!record) return 0;
  if (index != GWL_USERDATA) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return record->userData;
}

BOOL SetWindowTextA(HWND window, LPCSTR text) {
  Window* record = Checked(window);
  if (!record) return FALSE;
  record->text = text ? text : "";
  return TRUE;
}

// Cuts the text to the buffer; for all of it the caller needs GetWindowTextLengthA plus one byte
// for the NUL.
int GetWindowTextA(HWND window, LPSTR buffer, int bufferMax) {
  Window* record = Checked(window);
  if (!record || bufferMax <= 0) return 0;
  return static_cast<int>(CopyText(record->text, buffer, static_cast<size_t>(bufferMax)));
}

int GetWindowTextLengthA(HWND window) {
  Window* record = Checked(window);
  return record ? static_cast<int>(record->text.size()) : 0;
}

BOOL UpdateWindow(HWND window) {
  if (!Checked(window)) return FALSE;
  SyncDisplay();
  return TRUE;
}

BOOL EnableWindow(HWND window, BOOL enable) {
  Window* record = Checked(window);
  if (!record) return FALSE;
  // The answer is the earlier state, TRUE when the window was disabled, and not a sign of success.
  // The controls' own flags stay as they are; ApplyInput blocks them by checking the top-level
  // window.
  BOOL wasDisabled = record->enabled ? FALSE : TRUE;
  record->enabled = enable != FALSE;
  return wasDisabled;
}

BOOL IsWindowEnabled(HWND window) {
  Window* record = Checked(window);
  return record && record->enabled ? TRUE : FALSE;
}

BOOL ShowWindow(HWND window, int command) {
  Window* record = Checked(window);
  if (!record) return FALSE;
  BOOL wasVisible = record->visible ? TRUE : FALSE;
  // Every command but SW_HIDE shows the window; sizes and states such as minimised are not
  // modelled here.
  record->visible = command != SW_HIDE;
  return wasVisible;
}

BOOL IsWindowVisible(HWND window) {
  Window* record = Checked(window);
  if (!record) return FALSE;
  // A control counts as visible only when each window above it is shown too. Owners play no part.
  for (Window* at = record; at; at = at->parent ? FindWindow(at->parent) : nullptr)
    if (!at->visible) return FALSE;
  return TRUE;
}

HWND GetParent(HWND window) {
  Window* record = Checked(window);
  if (!record) return nullptr;
  return record->parent ? record->parent : record->owner;
}

HWND GetDesktopWindow() {
  // Made on first use, and again when its handle no longer finds a record.
  if (!FindWindow(gDesktop)) {
    Window* desktop = nullptr;
    gDesktop = gWindows.Add<HWND>(&desktop);
    desktop->self = gDesktop;
    desktop->className = "#32769";
    desktop->visible = true;
  }
  // Refreshed on each call, since SetScreenAreas may have changed the screen.
  FindWindow(gDesktop)->rect = gScreen;
  return gDesktop;
}

BOOL GetWindowRect(HWND window, RECT* rect) {
  Window* record = Checked(window);
  if (!record || !rect) return FALSE;
  if (!record->parent) {
    *rect = record->rect;
    return TRUE;
  }
  // For a control this is its own corner on screen, so only its size has to be added.
  POINT origin = ClientOrigin(record);
  *rect = {origin.x, origin.y, origin.x + record->rect.right - record->rect.left,
           origin.y + record->rect.bottom - record->rect.top};
  return TRUE;
}

BOOL GetClientRect(HWND window, RECT* rect) {
  Window* record = Checked(window);
  if (!record || !rect) return FALSE;
  LONG width = record->rect.right - record->rect.left, height = record->rect.bottom - record->rect.top;
  // Takes off what MakeDialog added around the client area. Controls and the desktop have no
  // frame, so their whole rectangle is the client area.
  if (!record->parent && window != gDesktop) {
    width -= 2 * kFrameWidth;
    height -= TopFrame(record) + kFrameWidth;
  }
  *rect = {0, 0, width, height};
  return TRUE;
}

BOOL SetWindowPos(HWND window, HWND, int x, int y, int cx, int cy, UINT flags) {
  Window* record = Checked(window);
  if (!record) return FALSE;
  RECT& r = record->rect;
  // The size is worked out before the rectangle is overwritten, so a pure move keeps it: (10, 10,
  // 110, 60) moved to (50, 50) becomes (50, 50, 150, 100). For a top-level window the size
  // includes the frame.
  LONG width = (flags & SWP_NOSIZE) ? r.right - r.left : cx;
  LONG height = (flags & SWP_NOSIZE) ? r.bottom - r.top : cy;
  LONG left = (flags & SWP_NOMOVE) ? r.left : x;
  LONG top = (flags & SWP_NOMOVE) ? r.top : y;
  r = {left, top, left + width, top + height};
  if (flags & SWP_SHOWWINDOW) record->visible = true;
  return TRUE;
}

HWND SetFocus(HWND window) {
  HWND old = gFocus;
  if (!window) {
    gFocus = nullptr;
    return old;
  }
  Window* record = Checked(window);
  if (!record) return nullptr;
  gFocus = window;
  // The dialog remembers its focused control apart from the global focus. A top-level window that
  // takes the focus itself leaves that memory unchanged.
  if (Window* top = TopLevelOf(record); top && top != record) top->focus = window;
  return old;
}

HWND GetFocus() { return FindWindow(gFocus) ? gFocus : nullptr; }

BOOL BringWindowToTop(HWND window) { return Checked(window) ? TRUE : FALSE; }

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return Deliver(window, message, wParam, lParam);
}

// --- Monitors.

HMONITOR MonitorFromWindow(HWND, DWORD) { return reinterpret_cast<HMONITOR>(uintptr_t{1}); }

BOOL GetMonitorInfoA(HMONITOR monitor, MONITORINFO* info) {
  // There is one monitor, with the handle MonitorFromWindow gives. The caller must fill in cbSize
  // before the call.
  if (monitor != reinterpret_cast<HMONITOR>(uintptr_t{1}) || !info || info->cbSize != sizeof(MONITORINFO)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  info->rcMonitor = gScreen;
  info->rcWork = gWork;
  info->dwFlags = 1;
  return TRUE;
}

// Windows already placed do not move; the new areas count for later centring, monitor queries and
// the desktop's rectangle.
void SetScreenAreas(const RECT& screen, const RECT& work) {
  gScreen = screen;
  gWork = work;
}

// The lower limit means that ScaledPixels never shrinks a size. Rectangles already computed are
// not scaled again.
void SetScreenResolution(int dpi) { gScreenResolution = std::clamp(dpi, 96, 960); }

int ScreenResolution() { return gScreenResolution; }

// Truncates toward zero: 30 pixels at 144 dpi become 45, and 5 at 120 dpi become 600 / 96 = 6.
LONG ScaledPixels(LONG pixels) { return pixels * gScreenResolution / 96; }

LONG MenuBarHeight() { return ScaledPixels(kMenuBarHeight); }

// --- Attention.

BOOL FlashWindowEx(const FLASHWINFO* info) {
  // The answer is FALSE on success as well, so it cannot be used to detect a failure.
  if (!info || info->cbSize != sizeof(FLASHWINFO) || !Checked(info->hwnd)) return FALSE;
  if (gFlashRecord) gFlashRecord->push_back(*info);
  FlashOnDisplay(info->hwnd, info->dwFlags != FLASHW_STOP);
  return FALSE;
}

// The vector stays the caller's and must live until another record or null is set. Recording does
// not replace the flash on the display.
void SetFlashRecord(std::vector<FLASHWINFO>* record) { gFlashRecord = record; }

// --- Inspection.

std::vector<HWND> TopLevelWindows() {
  // The handles are collected into a separate list, which lets DestroyWindow walk it while windows
  // disappear.
  std::vector<HWND> windows;
  for (auto& slot : gWindows.slots)
    if (slot->live && !slot->parent && slot->self != gDesktop) windows.push_back(slot->self);
  return windows;
}

std::vector<HWND> ChildWindows(HWND window) {
  Window* record = FindWindow(window);
  return record ? record->children : std::vector<HWND>{};
}

std::string WindowClassName(HWND window) {
  Window* record = FindWindow(window);
  return record ? record->className : std::string();
}

DWORD WindowStyle(HWND window) {
  Window* record = FindWindow(window);
  return record ? record->style : 0;
}

// Empties the table without going through DestroyWindow, so no WM_DESTROY is sent from here. The
// template override and the flash record are not reset; whoever set them has to clear them.
void ResetWindowSystem() {
  ResetDisplay();
  gWindows.Clear();
  ResetMenus();
  ResetLoop();
  gFocus = nullptr;
  gDesktop = nullptr;
  gScreen = gWork = RECT{0, 0, 1280, 800};
  gScreenResolution = 96;
  ClearQuitMessage();
}
