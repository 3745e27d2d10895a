// The test driver of the headless window system.
#include "tests/support/WindowDriver.h"

#include <gtest/gtest.h>
#include <strings.h>

#include <algorithm>

namespace {

// The hooks are static functions without a context argument, so they reach the driver through this
// pointer; it must be set whenever they are installed.
WindowDriver* gDriver = nullptr;

// Template names are stored and compared in this form, so their case does not matter to scripts.
// The unsigned char cast keeps tolower defined for bytes above 0x7F.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return text;
}

bool IsClass(HWND control, const char* name) {
  return strcasecmp(WindowClassName(control).c_str(), name) == 0;
}

}  // namespace

WindowDriver::WindowDriver(Mode mode) {
  EXPECT_EQ(gDriver, nullptr) << "one window driver at a time";
  // Set before the hooks go in, because they use the pointer without checking it.
  gDriver = this;
  KeepWindowsHeadless(mode == Mode::kHeadless);
  ResetWindowSystem();
  SetWindowTestClock(mode == Mode::kHeadless);
  SetModalDialogHook(OnModal);
  SetModalDialogRecord(&modals_);
  SetLoopIdleHook(OnIdle);
  SetLoopStallHook(OnStall);
  SetFlashRecord(&flashes_);
}

WindowDriver::~WindowDriver() {
  // OnModal leaves a name's list in the map once it is used up, so emptiness is tested rather than
  // presence. Steps and expected dialogs left over are not reported.
  for (auto& [name, scripts] : scripts_)
    EXPECT_TRUE(scripts.empty()) << "dialog " << name << " was scripted but never shown";
  // The window system holds pointers to modals_ and flashes_, so hooks and records are withdrawn
  // while those members still exist.
  SetModalDialogHook(nullptr);
  SetModalDialogRecord(nullptr);
  SetLoopIdleHook(nullptr);
  SetLoopStallHook(nullptr);
  SetFlashRecord(nullptr);
  ResetWindowSystem();
  SetWindowTestClock(false);
  KeepWindowsHeadless(false);
  gDriver = nullptr;
}

std::string WindowDriver::Text(HWND dialog, int id) const {
  // Id 0 means the dialog itself, which gives its caption.
  HWND control = id ? GetDlgItem(dialog, id) : dialog;
  // GetWindowTextA also writes a terminator, so "Save" needs a buffer of 5; the returned count
  // then trims the string to 4.
  std::string text(static_cast<size_t>(GetWindowTextLengthA(control)) + 1, '\0');
  text.resize(static_cast<size_t>(GetWindowTextA(control, text.data(), static_cast<int>(text.size()))));
  return text;
}

bool WindowDriver::Checked(HWND dialog, int id) const {
  return SendDlgItemMessageA(dialog, id, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

bool WindowDriver::Enabled(HWND dialog, int id) const { return IsWindowEnabled(GetDlgItem(dialog, id)); }
bool WindowDriver::Visible(HWND dialog, int id) const { return IsWindowVisible(GetDlgItem(dialog, id)); }

std::vector<std::string> WindowDriver::Items(HWND dialog, int id) const {
  HWND control = GetDlgItem(dialog, id);
  std::vector<std::string> items;
  char buffer[1024];
  if (IsClass(control, WC_COMBOBOXA)) {
    LRESULT count = SendMessageA(control, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; i++) {
      // CB_GETLBTEXT takes no buffer size, so the length is asked first. A text of 1023 bytes
      // still fits with its terminator; a longer one is left out, and later entries then sit at a
      // lower index than in the control.
      if (SendMessageA(control, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0) >= LRESULT(sizeof buffer))
        continue;
      SendMessageA(control, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buffer));
      items.emplace_back(buffer);
    }
  } else if (IsClass(control, WC_LISTVIEWA)) {
    LRESULT count = SendMessageA(control, LVM_GETITEMCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; i++) {
      // The zeroed item asks for subitem 0, the first column. Unlike the combo box case, a long
      // text is cut to the buffer rather than skipped.
      LVITEMA item{};
      item.pszText = buffer;
      item.cchTextMax = sizeof buffer;
      SendMessageA(control, LVM_GETITEMTEXTA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
      items.emplace_back(buffer);
    }
  } else {
    ADD_FAILURE() << "control " << id << " has no items";
  }
  return items;
}

int WindowDriver::Selection(HWND dialog, int id) const {
  HWND control = GetDlgItem(dialog, id);
  if (IsClass(control, WC_COMBOBOXA)) return static_cast<int>(SendMessageA(control, CB_GETCURSEL, 0, 0));
  if (IsClass(control, WC_TABCONTROLA)) return static_cast<int>(SendMessageA(control, TCM_GETCURSEL, 0, 0));
  if (IsClass(control, WC_LISTVIEWA))
    return static_cast<int>(SendMessageA(control, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
  // A control of another class fails the test and gives -1, the same value as no selection.
  ADD_FAILURE() << "control " << id << " has no selection";
  return -1;
}

int WindowDriver::Progress(HWND dialog, int id) const {
  return static_cast<int>(SendDlgItemMessageA(dialog, id, PBM_GETPOS, 0, 0));
}

std::vector<WindowDriver::MenuEntry> WindowDriver::Menu(HMENU menu) const {
  std::vector<MenuEntry> entries;
  // A std::function, because the lambda has to call itself by name. Entries come out depth first:
  // a popup at depth 0 is followed directly by its items at depth 1, then by the next entry at
  // depth 0.
  std::function<void(HMENU, int)> walk = [&](HMENU at, int depth) {
    int count = GetMenuItemCount(at);
    for (int i = 0; i < count; i++) {
      char text[256];
      GetMenuStringA(at, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
      HMENU sub = GetSubMenu(at, i);
      // A popup's state carries its item count in the high byte.
      UINT state = GetMenuState(at, static_cast<UINT>(i), MF_BYPOSITION) & (sub ? 0xFF : 0xFFFF);
      // GetMenuItemID gives -1 for a popup, so its id is recorded as 0.
      UINT id = sub ? 0 : GetMenuItemID(at, i);
      entries.push_back({text, id, state, depth});
      if (sub) walk(sub, depth + 1);
    }
  };
  walk(menu, 0);
  return entries;
}

// Posted, not sent: nothing happens until a message loop runs, either Pump or the dialog's own.
// That lets a script click before the dialog's loop has started. The other input methods below
// work the same way.
void WindowDriver::Click(HWND dialog, int id) { PostMessageA(GetDlgItem(dialog, id), WM_INPUT_CLICK, 0, 0); }

void WindowDriver::Choose(HWND dialog, int id, int index) {
  PostMessageA(GetDlgItem(dialog, id), WM_INPUT_SELECT, static_cast<WPARAM>(index), 0);
}

void WindowDriver::Row(HWND dialog, int id, int row) { Choose(dialog, id, row); }

void WindowDriver::DoubleClick(HWND dialog, int id, int row) {
  PostMessageA(GetDlgItem(dialog, id), WM_INPUT_DOUBLECLICK, static_cast<WPARAM>(row), 0);
}

void WindowDriver::Key(HWND window, WPARAM key, LPARAM modifiers) {
  HWND focus = GetFocus();
  HWND target = window;
  // The key goes to the focused control only when that is a direct child of the window; otherwise
  // the window itself gets it.
  if (focus && (GetParent(focus) == window)) target = focus;
  PostMessageA(target, (modifiers & KF_ALT_BIT) ? WM_SYSKEYDOWN : WM_KEYDOWN, key, modifiers);
}

void WindowDriver::CloseBox(HWND window) { PostMessageA(window, WM_CLOSE, 0, 0); }

void WindowDriver::MenuCommand(HWND window, WORD command) { PostMessageA(window, WM_INPUT_MENU, command, 0); }

void WindowDriver::DropFiles(HWND window, const std::vector<std::string>& paths) {
  PostMessageA(window, WM_DROPFILES, reinterpret_cast<WPARAM>(CreateDrop(paths)), 0);
}

void WindowDriver::Pump() {
  MSG msg;
  // PeekMessageA does not wait, so this returns once the queue is empty.
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // The quit message was taken off the queue, so it is posted again for an outer loop. Without
      // the break this loop would fetch it again for ever.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

// Scripts of one name queue up, and each showing of the dialog uses the oldest.
void WindowDriver::ScriptDialog(const std::string& templateName, Script script) {
  scripts_[Lower(templateName)].push_back(std::move(script));
}

// Allows one showing; a dialog shown twice needs two calls.
void WindowDriver::ExpectUnscripted(const std::string& templateName) {
  expected_.push_back(Lower(templateName));
}

void WindowDriver::ScriptClick(const std::string& templateName, int id) {
  ScriptDialog(templateName, [id](WindowDriver& d, HWND dialog) { d.Click(dialog, id); });
}

// Unlike a script or an expected showing, this is not used up and holds for the driver's life.
void WindowDriver::TakeDefaults(const std::string& templateName) { defaults_.push_back(Lower(templateName)); }

void WindowDriver::AddStep(Step step) { steps_.push_back(std::move(step)); }

std::vector<WindowDriver::Message> WindowDriver::Messages() const {
  std::vector<Message> messages;
  for (size_t i = 0; i < modals_.size(); i++) {
    const ModalDialogRecord& record = modals_[i];
    if (Lower(record.templateName) != "messagewindow") continue;
    Message message{record.caption, "", "", nullptr, {}, record.answer};
    if (record.texts.size() > 0) message.text = record.texts[0];
    if (record.texts.size() > 1) message.detail = record.texts[1];
    // Looks are keyed by the index in modals_, so skipping other dialogs above does not shift the
    // match.
    auto looks = looks_.find(i);
    if (looks != looks_.end()) {
      message.icon = looks->second.icon;
      message.buttons = looks->second.buttons;
    }
    messages.push_back(message);
  }
  return messages;
}

std::vector<std::string> WindowDriver::MessageTexts() const {
  std::vector<std::string> texts;
  for (const Message& message : Messages()) texts.push_back(message.text);
  return texts;
}

std::vector<std::string> WindowDriver::Questions() const {
  std::vector<std::string> questions;
  for (const ModalDialogRecord& record : modals_) {
    // A record without texts still adds an empty string, so the result has one entry per
    // confirmation shown.
    if (Lower(record.templateName) == "confirmwindow")
      questions.push_back(record.texts.empty() ? "" : record.texts[0]);
  }
  return questions;
}

// Both go together: looks left behind would be matched to new records that reuse their indexes.
void WindowDriver::ForgetShown() {
  modals_.clear();
  looks_.clear();
}

// Notes the dialog's icon and buttons, then decides who answers it: a queued script first, then a
// default click, then an expected showing. Only the first two return true. An expected dialog
// returns false like an unscripted one, but without failing the test.
bool WindowDriver::OnModal(HWND dialog, const char* templateName) {
  std::string name = Lower(templateName);
  // The dialog's record is the last one: it is made just before this call.
  Looks looks;
  HWND defaultButton = nullptr;
  for (HWND child : ChildWindows(dialog)) {
    DWORD style = WindowStyle(child);
    if (IsClass(child, WC_STATICA) && (style & SS_TYPEMASK) == SS_ICON && !looks.icon)
      looks.icon = reinterpret_cast<HICON>(SendMessageA(child, STM_GETICON, 0, 0));
    DWORD type = style & BS_TYPEMASK;
    if (IsClass(child, WC_BUTTONA) && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON)) {
      // Hidden buttons are left out of the list, yet a hidden default button can still be clicked
      // below.
      if (IsWindowVisible(child)) looks.buttons.push_back(GetDlgCtrlID(child));
      if (type == BS_DEFPUSHBUTTON) defaultButton = child;
    }
  }
  if (!gDriver->modals_.empty()) gDriver->looks_[gDriver->modals_.size() - 1] = looks;
  auto it = gDriver->scripts_.find(name);
  if (it != gDriver->scripts_.end() && !it->second.empty()) {
    // Taken off the queue before it runs, since the script may queue another for the same name or
    // bring up the same dialog again.
    Script script = std::move(it->second.front());
    it->second.erase(it->second.begin());
    script(*gDriver, dialog);
    return true;
  }
  // Without a default push button, a name in defaults_ falls through to the expected list.
  if (defaultButton &&
      std::find(gDriver->defaults_.begin(), gDriver->defaults_.end(), name) != gDriver->defaults_.end()) {
    PostMessageA(defaultButton, WM_INPUT_CLICK, 0, 0);
    return true;
  }
  auto expected = std::find(gDriver->expected_.begin(), gDriver->expected_.end(), name);
  if (expected != gDriver->expected_.end()) {
    gDriver->expected_.erase(expected);
  } else {
    ADD_FAILURE() << "unscripted modal dialog " << templateName;
  }
  return false;
}

bool WindowDriver::OnIdle() {
  if (gDriver->steps_.empty()) return false;
  // Removed before it runs, so a step may add further steps. One step runs per call, in the order
  // added.
  Step step = std::move(gDriver->steps_.front());
  gDriver->steps_.erase(gDriver->steps_.begin());
  step(*gDriver);
  return true;
}

void WindowDriver::OnStall() {
  gDriver->stalled_ = true;
  ADD_FAILURE() << "the message loop waited with nothing that could wake it";
}
