// Message boxes of the window system: a dialog of our own, made for the text
// and the buttons of its type, on the modal loop. Headless or scripted, its
// procedure clicks the answer itself.
#include <algorithm>
#include <cstdio>
#include <deque>
#include <string>

#include "platform/window.h"
#include "platform/window_model.h"

namespace {

std::deque<int> gMessageBoxScript;
std::vector<MessageBoxQuestion>* gMessageBoxRecord = nullptr;

// The buttons of a message box type, left to right; MB_OK for an unknown type.
struct ButtonRow {
  int ids[3];
  int count;
};

ButtonRow ButtonsOf(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
      return {{IDOK, IDCANCEL, 0}, 2};
    case MB_ABORTRETRYIGNORE:
      return {{IDABORT, IDRETRY, IDIGNORE}, 3};
    case MB_YESNOCANCEL:
      return {{IDYES, IDNO, IDCANCEL}, 3};
    case MB_YESNO:
      return {{IDYES, IDNO, 0}, 2};
    case MB_RETRYCANCEL:
      return {{IDRETRY, IDCANCEL, 0}, 2};
    default:
      return {{IDOK, 0, 0}, 1};
  }
}

constexpr char kTemplateName[] = "MessageBox";
constexpr int kTextId = 0xFFFF;
constexpr int kIconId = 20;
// Dialog units: a line of text holds about 60 characters of 4 units.
constexpr int kCharWidth = 4, kLineHeight = 8, kLineChars = 60;
constexpr int kButtonWidth = 50, kButtonHeight = 14, kGap = 6, kMargin = 7, kIconSize = 21;

const char* ButtonText(int id) {
  switch (id) {
    case IDOK:
      return "OK";
    case IDCANCEL:
      return "Cancel";
    case IDABORT:
      return "&Abort";
    case IDRETRY:
      return "&Retry";
    case IDIGNORE:
      return "&Ignore";
    case IDYES:
      return "&Yes";
    default:
      return "&No";
  }
}

// The icon of the style, by its resource ordinal; null for none.
const char* IconName(UINT type) {
  switch (type & 0xF0) {
    case MB_ICONERROR:
      return "#32513";
    case MB_ICONQUESTION:
      return "#32514";
    case MB_ICONWARNING:
      return "#32515";
    case MB_ICONINFORMATION:
      return "#32516";
    default:
      return nullptr;
  }
}

struct Box {
  ButtonRow buttons;
  int defaultId;
  int answer;  // the button the procedure clicks itself; 0: the person answers
  std::vector<DialogItemTemplate> items;
  DialogTemplate tmpl;
};

// The template: the icon and the text side by side, the buttons in a row
// below them, centred.
void Lay(Box& box, const char* text, const char* caption, UINT type) {
  int lines = 0, widest = 0, run = 0;
  for (const char* at = text;; at++) {
    if (*at == '\n' || *at == 0) {
      lines += std::max(1, (run + kLineChars - 1) / kLineChars);
      widest = std::max(widest, std::min(run, kLineChars));
      run = 0;
      if (*at == 0) break;
    } else if ((static_cast<unsigned char>(*at) & 0xC0) != 0x80) {
      run++;  // one per character, not per byte
    }
  }
  const char* icon = IconName(type);
  int textLeft = kMargin + (icon ? kIconSize + kGap : 0);
  int textWidth = std::max(widest * kCharWidth, 40);
  int textHeight = lines * kLineHeight;
  int top = std::max(textHeight, icon ? kIconSize : 0) + 2 * kMargin;
  int rowWidth = box.buttons.count * kButtonWidth + (box.buttons.count - 1) * kGap;
  int width = std::max(textLeft + textWidth + kMargin, rowWidth + 2 * kMargin);
  if (icon)
    box.items.push_back(
        {kIconId, WC_STATICA, WS_VISIBLE | SS_ICON, kMargin, kMargin, kIconSize, kIconSize, icon});
  box.items.push_back({kTextId, WC_STATICA, WS_VISIBLE | SS_LEFT, static_cast<int16_t>(textLeft), kMargin,
                       static_cast<int16_t>(textWidth), static_cast<int16_t>(textHeight), text});
  int left = (width - rowWidth) / 2;
  for (int i = 0; i < box.buttons.count; i++) {
    int id = box.buttons.ids[i];
    DWORD style = WS_VISIBLE | WS_TABSTOP | (id == box.defaultId ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    box.items.push_back({id, WC_BUTTONA, style, static_cast<int16_t>(left + i * (kButtonWidth + kGap)),
                         static_cast<int16_t>(top), kButtonWidth, kButtonHeight, ButtonText(id)});
  }
  box.tmpl = DialogTemplate{kTemplateName,
                            caption,
                            WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SETFONT,
                            0,
                            0,
                            0,
                            static_cast<int16_t>(width),
                            static_cast<int16_t>(top + kButtonHeight + kMargin),
                            "MS Sans Serif",
                            8,
                            box.items.data(),
                            box.items.size()};
}

bool IsButtonOf(const Box& box, int id) {
  return std::find(box.buttons.ids, box.buttons.ids + box.buttons.count, id) !=
         box.buttons.ids + box.buttons.count;
}

INT_PTR BoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) SetWindowLongA(dialog, GWL_USERDATA, lParam);
  Box* box = reinterpret_cast<Box*>(GetWindowLongA(dialog, GWL_USERDATA));
  if (!box) return FALSE;
  switch (message) {
    case WM_INITDIALOG:
      SetFocus(GetDlgItem(dialog, box->defaultId));
      if (box->answer) PostMessageA(GetDlgItem(dialog, box->answer), WM_INPUT_CLICK, 0, 0);
      return FALSE;
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      // Escape and the close box cancel only a box that can be cancelled;
      // a lone OK takes them as OK.
      if (id == IDCANCEL && !IsButtonOf(*box, IDCANCEL) && box->buttons.count == 1) id = IDOK;
      if (IsButtonOf(*box, id)) EndDialog(dialog, id);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

}  // namespace

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  if (!text) text = "";
  if (!caption) caption = "Error";  // the default caption, as Windows gives it
  if (gMessageBoxRecord) gMessageBoxRecord->push_back({text, caption, type});
  Box box;
  box.buttons = ButtonsOf(type);
  int defaultIndex = int((type & MB_DEFMASK) >> 8);
  if (defaultIndex >= box.buttons.count) defaultIndex = 0;
  box.defaultId = box.buttons.ids[defaultIndex];
  box.answer = 0;
  if (!gMessageBoxScript.empty()) {
    int scripted = gMessageBoxScript.front();
    gMessageBoxScript.pop_front();
    box.answer = IsButtonOf(box, scripted) ? scripted : box.defaultId;
  } else if (!WindowsOnDisplay()) {
    std::fprintf(stderr, "quillbarrow: %s: %s\n", caption, text);
    std::fflush(stderr);
    box.answer = box.defaultId;
  }
  Lay(box, text, caption, type);
  if (owner && !IsWindow(owner)) owner = nullptr;
  INT_PTR result = window_model::RunModalDialog(&box.tmpl, owner, BoxProc, reinterpret_cast<LPARAM>(&box),
                                                box.answer != 0);
  // A box whose loop was ended from outside (a quit) answers as its default.
  return IsButtonOf(box, static_cast<int>(result)) ? static_cast<int>(result) : box.defaultId;
}

void ScriptMessageBoxAnswer(int answer) { gMessageBoxScript.push_back(answer); }

void ClearMessageBoxScript() { gMessageBoxScript.clear(); }

void SetMessageBoxRecord(std::vector<MessageBoxQuestion>* record) { gMessageBoxRecord = record; }
