// The FLTK back end of the window system: each top-level window of the model
// has a mirror on the display, brought in line with the model whenever the
// loop is about to wait or a window is updated. The mirrors' callbacks only
// post the input messages the headless driver posts, so every loop stays the
// model's own; FLTK's loop never runs except inside an open pull-down menu.
// The window manager learns from each window what it is: its class, its
// icon, its owner, and for an owned or modal one that it is a dialog.
// It builds, with the file chooser, into the display module, whose one
// exported function gives the window system its table.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>

// Fl_X, the window's X side, is declared for internals only.
#define FL_INTERNALS
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Hold_Browser.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Pixmap.H>
#include <FL/Fl_Progress.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/kernel.h"
#include "platform/window.h"
#include "platform/window_display.h"
#include "platform/window_fltk.h"
#include "platform/window_model.h"

namespace {

using ModelWindow = window_model::Window;

bool gOpened = false;  // FLTK holds a display connection

ModelWindow* Model(HWND window) { return window_model::FindWindow(window); }

void Flash(HWND window, bool on);

// The key of an FLTK key event as a virtual key, 0 for none we pass on.
WPARAM VirtualKey(int key) {
  if (key == FL_Enter || key == FL_KP_Enter) return VK_RETURN;
  if (key == FL_Escape) return VK_ESCAPE;
  if (key == FL_Tab) return VK_TAB;
  if (key == ' ') return VK_SPACE;
  if (key == FL_Delete) return VK_DELETE;
  if (key == FL_Page_Up) return VK_PRIOR;
  if (key == FL_Page_Down) return VK_NEXT;
  if (key == FL_Left) return VK_LEFT;
  if (key == FL_Up) return VK_UP;
  if (key == FL_Right) return VK_RIGHT;
  if (key == FL_Down) return VK_DOWN;
  if (key >= FL_F + 1 && key <= FL_F + 12) return static_cast<WPARAM>(0x70 + key - FL_F - 1);
  if (key >= 'a' && key <= 'z') return static_cast<WPARAM>(key - 'a' + 'A');
  if (key >= '0' && key <= '9') return static_cast<WPARAM>(key);
  return 0;
}

// FLTK reads '@' in labels as a symbol, and '&' in menu items as a mnemonic.
std::string Escaped(const std::string& text, bool ampersands) {
  std::string out;
  for (char c : text) {
    if (c == '@' || (ampersands && c == '&')) out += c;
    out += c;
  }
  return out;
}

// A menu item's label "text\tshortcut": the text at the left, the shortcut
// text at the right of the item, a gap between them (pixels at 96 dpi).
constexpr Fl_Labeltype kShortcutLabel = FL_FREE_LABELTYPE;
constexpr int kShortcutGap = 24;
constexpr int kShortcutMargin = 6;

void DrawShortcutLabel(const Fl_Label* label, int x, int y, int w, int h, Fl_Align align) {
  const char* tab = std::strchr(label->value, '\t');
  std::string text(label->value, tab ? static_cast<size_t>(tab - label->value) : std::strlen(label->value));
  fl_font(label->font, label->size);
  fl_color(label->color);
  fl_draw(text.c_str(), x, y, w, h, align, label->image);
  if (tab) fl_draw(tab + 1, x, y, w - ScaledPixels(kShortcutMargin), h, FL_ALIGN_RIGHT, nullptr, 0);
}

void MeasureShortcutLabel(const Fl_Label* label, int& w, int& h) {
  const char* tab = std::strchr(label->value, '\t');
  std::string text(label->value, tab ? static_cast<size_t>(tab - label->value) : std::strlen(label->value));
  fl_font(label->font, label->size);
  w = h = 0;
  fl_measure(text.c_str(), w, h);
  if (!tab) return;
  int shortcutWidth = 0, shortcutHeight = 0;
  fl_measure(tab + 1, shortcutWidth, shortcutHeight, 0);
  w += ScaledPixels(kShortcutGap + kShortcutMargin) + shortcutWidth;
  h = std::max(h, shortcutHeight);
}

// FLTK's normal text size at 96 dpi: the menu bar's text, and the size by
// which FLTK draws a menu's check marks.
constexpr int kMenuTextSize = 14;

// While a menu is open FLTK's normal size is at the screen's resolution, so
// that the check marks it draws by that size are as large as the menu's text.
class ScaledMenuMarks {
 public:
  ScaledMenuMarks() : saved_(FL_NORMAL_SIZE) { FL_NORMAL_SIZE = ScaledPixels(kMenuTextSize); }
  ~ScaledMenuMarks() { FL_NORMAL_SIZE = saved_; }
  ScaledMenuMarks(const ScaledMenuMarks&) = delete;
  ScaledMenuMarks& operator=(const ScaledMenuMarks&) = delete;

 private:
  Fl_Fontsize saved_;
};

// A check box whose square, mark and gaps follow the screen's resolution, as
// FLTK's would at 96 dpi: a gap, the square as high as the text, a gap, the
// text. The mirror draws the focus itself.
class CheckBox : public Fl_Check_Button {
 public:
  CheckBox(int x, int y, int w, int h) : Fl_Check_Button(x, y, w, h) {}
  // The gap on either side of the square.
  static int Gap() { return ScaledPixels(2); }
  void draw() override {
    if (box()) draw_box(this == Fl::pushed() ? fl_down(box()) : box(), color());
    const int side = labelsize(), frame = Fl::box_dx(box()), dx = frame + Gap(), dy = (h() - side) / 2;
    draw_box(down_box(), x() + dx, y() + dy, side, side, FL_BACKGROUND2_COLOR);
    if (value()) {
      // The mark's two strokes, as thick as three pixels at 96 dpi.
      fl_color(active_r() ? selection_color() : fl_inactive(selection_color()));
      const int inset = ScaledPixels(3), tx = x() + dx + inset, tw = side - 2 * inset;
      const int d1 = tw / 3, d2 = tw - d1;
      int ty = y() + dy + (side + d2) / 2 - d1 - ScaledPixels(2);
      for (int n = 0; n < inset; n++, ty++) {
        fl_line(tx, ty, tx + d1, ty + d1);
        fl_line(tx + d1, ty + d1, tx + tw - 1, ty + d1 - d2 + 1);
      }
    }
    const int label = dx + side + Gap();
    draw_label(x() + label, y(), w() - label - frame, h());
  }
};

// The chooser's check box, which shows its focus as FLTK's own widgets do
// while the chooser is open.
class ChooserCheckBox : public CheckBox {
 public:
  using CheckBox::CheckBox;
  void draw() override {
    CheckBox::draw();
    if (Fl::focus() == this) draw_focus();
  }
};

// A drop-down list whose button and arrow follow the screen's resolution:
// FLTK draws them at most 20 pixels wide, which is their size at 96 dpi.
class DropDown : public Fl_Choice {
 public:
  DropDown(int x, int y, int w, int h) : Fl_Choice(x, y, w, h) {}
  // The items and the value of another list, with copies of its texts: that
  // list frees its own when it changes its items.
  void CopyItems(const Fl_Choice* from) {
    const Fl_Menu_Item* items = from->menu();
    menu(nullptr);
    items_.assign(items, items ? items + items->size() : items);
    texts_.clear();
    texts_.reserve(items_.size());  // the texts stay where they are
    for (Fl_Menu_Item& item : items_)
      if (item.text) item.text = texts_.emplace_back(item.text).c_str();
    menu(items_.empty() ? nullptr : items_.data());
    value(from->value());
  }
  void draw() override {
    Fl_Choice::draw();
    const int resolution = ScreenResolution();
    if (resolution == 96) return;
    // FLTK's button as it lays it out at 96 dpi, then scaled: drawn over
    // FLTK's and the end of the text, with its arrow.
    const int dx = Fl::box_dx(FL_DOWN_BOX), dy = Fl::box_dy(FL_DOWN_BOX), height = h() - 2 * dy;
    const int button96 = std::min(20, (h() * 96 + resolution / 2) / resolution - 2 * dy);
    if (button96 <= 0) return;
    const int width = std::min(static_cast<int>(ScaledPixels(button96)), height);
    const int bx = x() + w() - width - dx, by = y() + dy;
    draw_box(FL_UP_BOX, bx, by, width, height, color());
    const int w1 = static_cast<int>(ScaledPixels(std::max(1, (button96 - 4) / 3)));
    const int x1 = bx + (width - 2 * w1 - 1) / 2, y1 = by + (height - w1 - 1) / 2;
    fl_color(active_r() ? labelcolor() : fl_inactive(labelcolor()));
    fl_polygon(x1, y1, x1 + w1, y1 + w1, x1 + 2 * w1, y1);
  }

 private:
  std::vector<Fl_Menu_Item> items_;
  std::vector<std::string> texts_;
};

// A dotted frame inside (x, y, w, h), its dots and gaps as long as it is
// thick: one pixel at 96 dpi.
void DrawFocusDots(int x, int y, int w, int h) {
  const int t = ScaledPixels(1);
  for (int i = 0; i < w; i += 2 * t) {
    fl_rectf(x + i, y, std::min(t, w - i), t);
    fl_rectf(x + i, y + h - t, std::min(t, w - i), t);
  }
  for (int j = 0; j < h; j += 2 * t) {
    fl_rectf(x, y + j, t, std::min(t, h - j));
    fl_rectf(x + w - t, y + j, t, std::min(t, h - j));
  }
}

// The pixel size and face of a window's font.
void FontOf(HFONT font, int* size, Fl_Font* face) {
  LOGFONTA record{};
  *size = ScaledPixels(12);
  *face = FL_HELVETICA;
  if (!font || GetObjectA(font, sizeof record, &record) != sizeof record) return;
  // A pixel (at 96 dpi) under the cell height: the face is wider than the
  // base units assume.
  if (record.lfHeight) *size = std::abs(static_cast<int>(record.lfHeight)) - ScaledPixels(1);
  *size = std::max(*size, static_cast<int>(ScaledPixels(8)));
  if (record.lfWeight >= 700) *face = FL_HELVETICA_BOLD;
}

// The icons' pixmaps at the screen's resolution, dropped with the mirrors
// while the display is there (never at exit, when the server may be gone).
auto* gPixmaps = new std::map<const IconTemplate*, std::unique_ptr<Fl_Image>>;

Fl_Image* PixmapOf(HICON icon) {
  int size = 0;
  const IconTemplate* from = IconOf(icon, &size);
  if (!from) return nullptr;
  auto& slot = (*gPixmaps)[from];
  if (!slot) {
    auto pixmap = std::make_unique<Fl_Pixmap>(from->large);
    int w = ScaledPixels(pixmap->w()), h = ScaledPixels(pixmap->h());
    if (w == pixmap->w() && h == pixmap->h())
      slot = std::move(pixmap);
    else
      slot.reset(pixmap->copy(w, h));
  }
  return slot.get();
}

void PostInput(HWND target, UINT message, WPARAM wParam, LPARAM lParam = 0) {
  ModelWindow* record = Model(target);
  ModelWindow* top = window_model::TopLevelOf(record);
  if (record && top && top->enabled) PostMessageA(target, message, wParam, lParam);
}

void OnClick(Fl_Widget*, void* data) { PostInput(static_cast<HWND>(data), WM_INPUT_CLICK, 0); }

void OnChoice(Fl_Widget* widget, void* data) {
  int index = static_cast<Fl_Choice*>(widget)->value();
  if (index >= 0) PostInput(static_cast<HWND>(data), WM_INPUT_SELECT, static_cast<WPARAM>(index));
}

void OnBrowser(Fl_Widget* widget, void* data) {
  int line = static_cast<Fl_Hold_Browser*>(widget)->value();
  if (line <= 0) return;
  UINT message = Fl::event_clicks() ? WM_INPUT_DOUBLECLICK : WM_INPUT_SELECT;
  PostInput(static_cast<HWND>(data), message, static_cast<WPARAM>(line - 1));
}

// A tab of our own strip: selecting it is the tab control's input.
struct TabButton : Fl_Button {
  HWND tab;
  int index;
  TabButton(int x, int y, int w, int h, HWND control, int at)
      : Fl_Button(x, y, w, h), tab(control), index(at) {}
};

void OnTab(Fl_Widget* widget, void*) {
  TabButton* button = static_cast<TabButton*>(widget);
  PostInput(button->tab, WM_INPUT_SELECT, static_cast<WPARAM>(button->index));
}

// A control's mirror and what it last showed.
struct Control {
  HWND window = nullptr;
  Fl_Widget* widget = nullptr;
  std::string shown;  // a signature of the state last given to the widget, items aside
  std::vector<std::string> labels;
  // A list's rows as the widget holds them, and the items' revision they show.
  std::vector<std::string> rows;
  int64_t rowsRevision = -1;
};

size_t gListRowsHandedOver = 0;

class Mirror;

// The menu bar sends WM_INITMENU, takes the menu's state, then opens.
class MenuBar : public Fl_Menu_Bar {
 public:
  MenuBar(int w, int h, HWND owner) : Fl_Menu_Bar(0, 0, w, h), owner_(owner) {}
  int handle(int event) override;
  void Rebuild(HMENU menu);
  // Pulls down the popup at the bar's position, as a click on its title does.
  void OpenAt(int position);
  // The position of the title beside one (step 1 to the right, -1 to the
  // left) that a person can open, -1 for none; and how many items of a
  // title's popup are enabled.
  int Beside(int position, int step) const;
  int EnabledItems(int position) const;
  // The position of the title at a point of the screen, -1 off the titles.
  int TitleAt(int xRoot, int yRoot) const;
  std::string shown;

 private:
  HWND owner_;
  std::vector<std::string> labels_;
  std::vector<int> titles_;  // each position's item, -1 for a separator
};

class Mirror : public Fl_Double_Window {
 public:
  Mirror(HWND window, int w, int h) : Fl_Double_Window(w, h), window_(window) {}
  int handle(int event) override;
  // Where the window manager (or the server) put the window is the model's.
  void resize(int x, int y, int w, int h) override;
  // Moves and sizes the window as the model has it.
  void Place(int x, int y, int w, int h);
  // The controls, then the focus rectangle of the focused one.
  void draw() override;
  HWND window_;
  MenuBar* bar = nullptr;
  std::vector<Control> controls;
  std::string caption;
  bool acceptsFiles = false;
  HWND focusShown = nullptr;
  HWND owner = nullptr;
  const IconTemplate* iconShown = nullptr;

 private:
  bool placing_ = false;
  unsigned long placedSerial_ = 0;  // the request of our last move
};

std::map<HWND, Mirror*> gMirrors;

Mirror* MirrorOf(HWND window) {
  auto it = gMirrors.find(window);
  return it == gMirrors.end() ? nullptr : it->second;
}

void OnMenu(Fl_Widget* widget, void* data) {
  const Fl_Menu_Item* item = static_cast<Fl_Menu_*>(widget)->mvalue();
  if (!item || item->submenu()) return;
  PostInput(static_cast<HWND>(data), WM_INPUT_MENU, reinterpret_cast<uintptr_t>(item->user_data()));
}

// The keys of a pull-down opened by a click, for as long as it is open.
void TrackClickedMenu(const MenuBar* bar, int position);

int MenuBar::handle(int event) {
  if (event != FL_PUSH) return Fl_Menu_Bar::handle(event);
  ModelWindow* record = Model(owner_);
  if (!record || !record->enabled) return 1;
  if (HMENU menu = GetMenu(owner_)) SendMessageA(owner_, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
  if (!Model(owner_)) return 1;
  Rebuild(GetMenu(owner_));
  TrackClickedMenu(this, TitleAt(Fl::event_x_root(), Fl::event_y_root()));
  ScaledMenuMarks marks;
  int handled = Fl_Menu_Bar::handle(event);
  TrackClickedMenu(nullptr, -1);
  return handled;
}

// The menu's items as FLTK's array: popups open submenus, a separator marks
// the item before it, grayed items are inactive; commands ride as user data.
void MenuBar::Rebuild(HMENU menu) {
  std::string signature;
  std::vector<Fl_Menu_Item> items;
  std::vector<std::string> labels;
  std::vector<size_t> labelOf;
  std::vector<int> titles;  // the bar's items by position
  auto collect = [&](auto& self, HMENU at) -> void {
    int count = GetMenuItemCount(at);
    for (int i = 0; i < count; i++) {
      // A popup's state carries its item count in the high byte: eight items
      // would read as MF_SEPARATOR.
      HMENU sub = GetSubMenu(at, i);
      UINT state = GetMenuState(at, static_cast<UINT>(i), MF_BYPOSITION) & (sub ? 0xFFu : 0xFFFFu);
      if (state & MF_SEPARATOR) {
        if (!items.empty()) items.back().flags |= FL_MENU_DIVIDER;
        signature += "-";
        if (at == menu) titles.push_back(-1);
        continue;
      }
      char text[256];
      GetMenuStringA(at, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
      std::string label = text;
      signature += label + "|" + std::to_string(state & 0xFF) + ";";
      Fl_Menu_Item item{};
      if (label.find('\t') != std::string::npos) item.labeltype_ = kShortcutLabel;
      if (state & (MF_GRAYED | MF_DISABLED)) item.flags |= FL_MENU_INACTIVE;
      if (at == menu) titles.push_back(static_cast<int>(items.size()));
      labelOf.push_back(items.size());
      labels.push_back(Escaped(label, false));
      if (sub) {
        item.flags |= FL_SUBMENU;
        items.push_back(item);
        self(self, sub);
        items.push_back(Fl_Menu_Item{});
        signature += ")";
      } else {
        if (state & MF_CHECKED) item.flags |= FL_MENU_TOGGLE | FL_MENU_VALUE;
        item.user_data_ = reinterpret_cast<void*>(static_cast<uintptr_t>(GetMenuItemID(at, i)));
        items.push_back(item);
      }
    }
  };
  if (menu) collect(collect, menu);
  items.push_back(Fl_Menu_Item{});
  if (signature == shown && !labels_.empty()) return;
  shown = signature;
  labels_ = std::move(labels);
  titles_ = std::move(titles);
  for (size_t i = 0; i < labelOf.size(); i++) items[labelOf[i]].text = labels_[i].c_str();
  copy(items.data(), owner_);
  callback(OnMenu, owner_);
}

// A pull-down opened from the keyboard: which of its enabled items the keys
// have highlighted (-1 once the mouse has moved in it), and how many it has.
struct KeyMenu {
  bool open = false;
  int highlighted = -1;
  int count = 0;
  const MenuBar* bar = nullptr;
  int position = -1;  // the title whose popup is open
};
KeyMenu gKeyMenu;

// A key handed to the open pull-down as if pressed.
void PressInMenu(int key) {
  Fl_Window* menu = Fl::grab();
  if (!menu) return;
  int keysym = Fl::e_keysym, state = Fl::e_state;
  Fl::e_keysym = key;
  Fl::e_state = 0;
  Fl::handle_(FL_KEYBOARD, menu);
  Fl::e_keysym = keysym;
  Fl::e_state = state;
}

// Once the pull-down is up, Down highlights its first enabled item.
void HighlightFirstItem(void*) {
  PressInMenu(FL_Down);
  gKeyMenu.highlighted = 0;
}

void TrackClickedMenu(const MenuBar* bar, int position) {
  gKeyMenu = bar ? KeyMenu{true, -1, bar->EnabledItems(position), bar, position} : KeyMenu{};
}

// The keys in a pull-down: Up from the first item goes round to the last,
// Down from the last to the first, as FLTK's menu does not. Right and Left
// go to the popup beside, which FLTK opens with nothing highlighted: its
// first item is, once it is up. True when the key was taken.
bool KeyInMenu(int event) {
  if (!gKeyMenu.open) return false;
  if (event == FL_MOVE || event == FL_DRAG) {
    gKeyMenu.highlighted = -1;
    // Over the bar the pointer opens the popup of the title below it.
    int title = gKeyMenu.bar ? gKeyMenu.bar->TitleAt(Fl::event_x_root(), Fl::event_y_root()) : -1;
    if (title >= 0 && title != gKeyMenu.position) {
      gKeyMenu.position = title;
      gKeyMenu.count = gKeyMenu.bar->EnabledItems(title);
    }
  }
  if (event == FL_KEYBOARD && (Fl::event_key() == FL_Right || Fl::event_key() == FL_Left) && gKeyMenu.bar &&
      gKeyMenu.position >= 0) {
    int beside = gKeyMenu.bar->Beside(gKeyMenu.position, Fl::event_key() == FL_Right ? 1 : -1);
    if (beside < 0) return true;  // FLTK would not move either
    gKeyMenu.position = beside;
    gKeyMenu.count = gKeyMenu.bar->EnabledItems(beside);
    gKeyMenu.highlighted = -1;
    Fl::remove_timeout(HighlightFirstItem);
    Fl::add_timeout(0.0, HighlightFirstItem);
    return false;
  }
  if (event != FL_KEYBOARD || gKeyMenu.highlighted < 0 || gKeyMenu.count < 2) return false;
  int key = Fl::event_key(), last = gKeyMenu.count - 1;
  if ((key == FL_Up && gKeyMenu.highlighted == 0) || (key == FL_Down && gKeyMenu.highlighted == last)) {
    bool down = key == FL_Up;
    for (int i = 0; i < last; i++) PressInMenu(down ? FL_Down : FL_Up);
    gKeyMenu.highlighted = down ? last : 0;
    return true;
  }
  if (key == FL_Up) gKeyMenu.highlighted--;
  if (key == FL_Down) gKeyMenu.highlighted++;
  if (key != FL_Up && key != FL_Down) gKeyMenu.highlighted = -1;
  return false;
}

int MenuBar::Beside(int position, int step) const {
  for (int at = position + step; menu() && at >= 0 && static_cast<size_t>(at) < titles_.size(); at += step)
    if (titles_[at] >= 0 && menu()[titles_[at]].activevisible()) return at;
  return -1;
}

// As FLTK lays the titles out: from 3 pixels in, each as wide as its label
// and 16 pixels more.
int MenuBar::TitleAt(int xRoot, int yRoot) const {
  const Fl_Window* shown = window();
  if (!menu() || !shown) return -1;
  int x = xRoot - shown->x_root() - this->x(), y = yRoot - shown->y_root() - this->y();
  if (x < 0 || y < 0 || x >= w() || y >= h()) return -1;
  int right = 3;
  for (size_t at = 0; at < titles_.size(); at++) {
    if (titles_[at] < 0) continue;
    right += menu()[titles_[at]].measure(nullptr, this) + 16;
    if (x < right) return static_cast<int>(at);
  }
  return -1;
}

int MenuBar::EnabledItems(int position) const {
  if (!menu() || position < 0 || static_cast<size_t>(position) >= titles_.size() || titles_[position] < 0)
    return 0;
  int count = 0;
  for (const Fl_Menu_Item* item = menu() + titles_[position] + 1; item->text; item = item->next())
    if (item->activevisible()) count++;
  return count;
}

void MenuBar::OpenAt(int position) {
  if (position < 0 || static_cast<size_t>(position) >= titles_.size() || titles_[position] < 0 || !menu())
    return;
  const Fl_Menu_Item* title = menu() + titles_[position];
  // Opened from the keyboard: its first item is highlighted, so that Return
  // chooses it and Up goes round to the last.
  gKeyMenu = KeyMenu{true, -1, EnabledItems(position), this, position};
  Fl::add_timeout(0.0, HighlightFirstItem);
  ScaledMenuMarks marks;
  picked(menu()->pulldown(x(), y(), w(), h(), title, this, nullptr, 1));
  Fl::remove_timeout(HighlightFirstItem);
  gKeyMenu = KeyMenu{};
}

int Mirror::handle(int event) {
  switch (event) {
    case FL_DND_ENTER:
    case FL_DND_DRAG:
    case FL_DND_RELEASE:
      // The window takes a drop over any of its controls: FLTK hands the
      // release and the dropped text to the widget below the pointer.
      if (acceptsFiles) {
        Fl::belowmouse(this);
        return 1;
      }
      break;
    case FL_DND_LEAVE:
      if (acceptsFiles) return 1;
      break;
    case FL_PASTE:
      if (acceptsFiles) {
        std::vector<std::string> paths = window_fltk::PathsOfUriList(Fl::event_text());
        if (!paths.empty())
          PostMessageA(window_, WM_DROPFILES, reinterpret_cast<WPARAM>(CreateDrop(paths)), 0);
        return 1;
      }
      break;
    case FL_FOCUS:
      Flash(window_, false);
      break;
    default:
      break;
  }
  return Fl_Double_Window::handle(event);
}

// The close box is the window's WM_CLOSE; FLTK hides nothing itself.
void OnCloseBox(Fl_Widget* widget, void*) {
  if (Fl::event() == FL_KEYBOARD || Fl::event() == FL_SHORTCUT) return;
  PostInput(static_cast<Mirror*>(widget)->window_, WM_CLOSE, 0);
}

// --- What the window manager is told.

// Every window's class: the instance and, capitalised, the class that the
// desktop entry names as its StartupWMClass.
constexpr char kWindowClass[] = "quillbarrow";

// FLTK's own windows (the file chooser) shown for an owner of the model.
struct Foreign {
  HWND owner = nullptr;
  bool modal = false;
  window_fltk::KeyFilter keys = nullptr;
};
std::map<Fl_Window*, Foreign>* gForeign = new std::map<Fl_Window*, Foreign>;

Atom AtomOf(const char* name) { return XInternAtom(fl_display, name, False); }

// The display's window of a model window's mirror, 0 when it is not shown.
::Window ShownXid(HWND window) {
  Mirror* mirror = MirrorOf(window);
  return mirror && mirror->shown() ? fl_xid(mirror) : 0;
}

// Gives the keyboard to a window once it is on the screen; one that a
// window manager has yet to map is left to it.
void GiveFocus(::Window xid) {
  XWindowAttributes a;
  if (!xid || !XGetWindowAttributes(fl_display, xid, &a) || a.map_state != IsViewable) return;
  XSetInputFocus(fl_display, xid, RevertToParent, CurrentTime);
  XFlush(fl_display);
}

// The display's window of the top-level window whose control has the
// model's focus, 0 when it is not shown or is the one given.
::Window FocusedXid(::Window other) {
  const ModelWindow* focused = window_model::TopLevelOf(Model(GetFocus()));
  ::Window xid = focused ? ShownXid(focused->self) : 0;
  return xid == other ? 0 : xid;
}

// Hides a window; the keyboard it had (or that nothing has, once it has
// gone) goes to the window whose control has the focus, else to its owner.
// A window manager gives the keyboard of a window that goes to a window of
// its own choice at once, so the keyboard moves before the window goes.
void HideGivingFocusBack(Fl_Window* window, HWND owner) {
  ::Window own = window->shown() ? fl_xid(window) : 0;
  ::Window focus = 0;
  int revert = 0;
  if (own) {
    XGetInputFocus(fl_display, &focus, &revert);
    if (focus == own)
      if (::Window to = FocusedXid(own)) GiveFocus(to);
  }
  window->hide();
  XSync(fl_display, False);
  XGetInputFocus(fl_display, &focus, &revert);
  bool lost = focus == own || focus == PointerRoot || focus == 0 || focus == DefaultRootWindow(fl_display);
  if (!lost) return;
  ::Window to = FocusedXid(own);
  GiveFocus(to ? to : ShownXid(owner));
}

// A window with an owner is transient for it, a dialog and no taskbar entry
// of its own; a modal one is a dialog in the modal state. The others are
// normal windows.
void TellWindowManager(::Window xid, ::Window owner, bool modal) {
  if (owner) XSetTransientForHint(fl_display, xid, owner);
  Atom type = AtomOf(owner || modal ? "_NET_WM_WINDOW_TYPE_DIALOG" : "_NET_WM_WINDOW_TYPE_NORMAL");
  XChangeProperty(fl_display, xid, AtomOf("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&type), 1);
  std::vector<Atom> states;
  if (modal) states.push_back(AtomOf("_NET_WM_STATE_MODAL"));
  if (owner) states.push_back(AtomOf("_NET_WM_STATE_SKIP_TASKBAR"));
  if (states.empty())
    XDeleteProperty(fl_display, xid, AtomOf("_NET_WM_STATE"));
  else
    XChangeProperty(fl_display, xid, AtomOf("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(states.data()), static_cast<int>(states.size()));
}

// Every window of the model has a fixed size: no style gives one a sizing
// frame. Its size hints (minimum and maximum the size) are FLTK's for a
// window without a resizable part; what it offers and shows is told here,
// after FLTK, whose own hints leave every function to a window manager that
// reads their list: moving and closing, minimising only with WS_MINIMIZEBOX.
void TellFrame(::Window xid, DWORD style) {
  constexpr long kFunctions = 1, kDecorations = 2;
  constexpr long kMove = 4, kMinimizeFunction = 8, kClose = 32;
  constexpr long kBorder = 2, kTitle = 8, kMenu = 16, kMinimizeButton = 32;
  bool minimize = (style & WS_MINIMIZEBOX) != 0;
  long decorations = kBorder;
  if ((style & WS_CAPTION) == WS_CAPTION) decorations |= kTitle;
  if (style & WS_SYSMENU) decorations |= kMenu;
  if (minimize) decorations |= kMinimizeButton;
  long hints[5] = {kFunctions | kDecorations, kMove | kClose | (minimize ? kMinimizeFunction : 0),
                   decorations, 0, 0};
  Atom motif = AtomOf("_MOTIF_WM_HINTS");
  XChangeProperty(fl_display, xid, motif, motif, 32, PropModeReplace, reinterpret_cast<unsigned char*>(hints),
                  5);
}

// Shows a window; one not yet on the display is told what it is before a
// window manager looks at it: the server is held from its mapping until then.
// A window of the model (record) is told its frame too.
void ShowTold(Fl_Window* window, ::Window owner, bool modal, const ModelWindow* record) {
  if (window->shown()) {
    window->show();
    return;
  }
  XGrabServer(fl_display);
  window->show();
  TellWindowManager(fl_xid(window), owner, modal);
  if (record) TellFrame(fl_xid(window), record->style);
  XUngrabServer(fl_display);
  // A window that opens takes the keyboard, with no window manager to give it.
  XSync(fl_display, False);
  GiveFocus(fl_xid(window));
}

// The icon a window shows: its own (WM_SETICON, the big one first), else its
// owner's, else the program's, the first of its icons.
const IconTemplate* IconOfWindow(const ModelWindow* record) {
  for (const ModelWindow* at = record; at; at = Model(at->owner))
    for (HICON icon : {at->icons[ICON_BIG], at->icons[ICON_SMALL]})
      if (const IconTemplate* from = IconOf(icon, nullptr)) return from;
  IconTable table = ProgramIcons();
  return table.count ? &table.rows[0] : nullptr;
}

// The icon's two drawings as the window's icons (_NET_WM_ICON); FLTK keeps copies.
void GiveIcon(Fl_Window* window, const IconTemplate* from) {
  Fl_Pixmap large(from->large), small(from->small);
  Fl_RGB_Image big(&large), little(&small);
  const Fl_RGB_Image* both[] = {&big, &little};
  if (window)
    window->icons(both, 2);
  else
    Fl_Window::default_icons(both, 2);
}

// Raises, above a disabled window, the windows it owns and theirs, each
// newer one above the older: its modal window ends on top. The window
// manager, when there is one, has the last word.
void RaiseOwned(HWND window) {
  for (HWND other : TopLevelWindows()) {
    const ModelWindow* record = Model(other);
    if (!record || record->owner != window) continue;
    if (::Window xid = ShownXid(other)) XRaiseWindow(fl_display, xid);
    RaiseOwned(other);
  }
  for (auto& [foreign, told] : *gForeign)
    if (told.owner == window && foreign->shown()) XRaiseWindow(fl_display, fl_xid(foreign));
  XFlush(fl_display);
}

// How many modal windows a window is, or is owned by.
int ModalDepth(HWND window) {
  int depth = 0;
  for (const ModelWindow* at = Model(window); at; at = Model(at->owner))
    if (at->modal) depth++;
  return depth;
}

// Keeps the modal windows that wait for an answer above every other window
// of the program, once another one has come up (a click on it, or its focus),
// the innermost on top. Nothing when the window that came up is one of them.
void RaiseWaitingModals(Fl_Window* up) {
  std::vector<std::pair<int, ::Window>> waiting;
  bool upWaits = false;
  for (auto& [handle, mirror] : gMirrors) {
    const ModelWindow* record = Model(handle);
    if (!record || !record->modal || record->ended || !mirror->shown()) continue;
    if (mirror == up) upWaits = true;
    waiting.push_back({ModalDepth(handle), fl_xid(mirror)});
  }
  for (auto& [foreign, told] : *gForeign) {
    if (!told.modal || !foreign->shown()) continue;
    if (foreign == up) upWaits = true;
    waiting.push_back({ModalDepth(told.owner) + 1, fl_xid(foreign)});
  }
  if (upWaits || waiting.empty()) return;
  std::stable_sort(waiting.begin(), waiting.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [depth, xid] : waiting) XRaiseWindow(fl_display, xid);
  // The keyboard is the innermost one's.
  GiveFocus(waiting.back().second);
}

// Keys go to the model as WM_KEYDOWN (WM_SYSKEYDOWN with Alt, and F10) to the focused
// control of the window, else the window: FLTK's own shortcuts are off. An
// open pull-down menu and FLTK's own windows keep their keys.
int Dispatch(int event, Fl_Window* window) {
  Mirror* mirror = nullptr;
  for (auto& [handle, at] : gMirrors)
    if (at == window) mirror = at;
  if (Fl::grab() && KeyInMenu(event)) return 1;
  // A click on a window that its modal window disabled brings that one up.
  if (event == FL_PUSH && mirror && !Fl::grab()) {
    ModelWindow* record = Model(mirror->window_);
    if (record && !record->enabled) {
      RaiseOwned(mirror->window_);
      RaiseWaitingModals(window);
      return 1;
    }
  }
  if ((event == FL_KEYBOARD || event == FL_KEYUP || event == FL_SHORTCUT) && !Fl::grab()) {
    if (!mirror) {
      // A window of FLTK's own, such as the file chooser, with the keys its
      // owner takes first.
      auto foreign = gForeign->find(window);
      if (event == FL_KEYBOARD && foreign != gForeign->end() && foreign->second.keys &&
          foreign->second.keys(Fl::event_key()))
        return 1;
      return Fl::handle_(event, window);
    }
    if (event != FL_KEYBOARD) return 1;
    WPARAM key = VirtualKey(Fl::event_key());
    if (!key) return 1;
    LPARAM modifiers = 0;
    if (Fl::event_state(FL_ALT)) modifiers |= KF_ALT_BIT;
    if (Fl::event_state(FL_CTRL)) modifiers |= KF_CONTROL_BIT;
    if (Fl::event_state(FL_SHIFT)) modifiers |= KF_SHIFT_BIT;
    HWND target = mirror->window_;
    HWND focus = GetFocus();
    if (focus && GetParent(focus) == target) target = focus;
    bool system = (modifiers & KF_ALT_BIT) || key == VK_F10;
    PostInput(target, system ? WM_SYSKEYDOWN : WM_KEYDOWN, key, modifiers);
    return 1;
  }
  // A window that takes files takes every drop event itself: a crossing
  // (the end of the source's pointer grab) makes a control the widget below
  // the pointer, which FLTK would hand the release to.
  if ((event == FL_DND_ENTER || event == FL_DND_DRAG || event == FL_DND_RELEASE) && mirror &&
      mirror->acceptsFiles)
    Fl::belowmouse(mirror);
  int handled = Fl::handle_(event, window);
  // A modal window that a window manager minimised anyway (some offer it to
  // every window) is mapped again at once: the manager hid its owners with it.
  if (event == FL_HIDE && mirror && mirror->shown()) {
    const ModelWindow* record = Model(mirror->window_);
    if (record && record->modal && !record->ended && IsWindowVisible(mirror->window_))
      XMapWindow(fl_display, fl_xid(mirror));
  }
  bool ours = mirror || (window && gForeign->count(window));
  if ((event == FL_PUSH || event == FL_FOCUS) && ours && !Fl::grab()) RaiseWaitingModals(window);
  return handled;
}

// The display's resolution: Xft.dpi where the desktop sets it, else the
// screen's height in pixels over its height in millimetres; rounded to a
// multiple of 24 dpi (a quarter of 96), so that a screen of 92 or 100 dpi
// keeps the windows at their size at 96.
int DisplayResolution() {
  double dpi = 0;
  // The root's resources as they are now: the connection's copy is as they
  // were when it opened.
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(fl_display, DefaultRootWindow(fl_display), XA_RESOURCE_MANAGER, 0, 1 << 16, False,
                         XA_STRING, &type, &format, &count, &after, &data) == Success &&
      data && type == XA_STRING && format == 8) {
    std::string resources(reinterpret_cast<const char*>(data), count);
    XrmInitialize();
    if (XrmDatabase database = XrmGetStringDatabase(resources.c_str())) {
      char* kind = nullptr;
      XrmValue value{};
      if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &kind, &value) && value.addr)
        dpi = std::strtod(value.addr, nullptr);
      XrmDestroyDatabase(database);
    }
  }
  if (data) XFree(data);
  int screen = DefaultScreen(fl_display);
  if (!(dpi > 0) && DisplayHeightMM(fl_display, screen) > 0)
    dpi = DisplayHeight(fl_display, screen) * 25.4 / DisplayHeightMM(fl_display, screen);
  if (!(dpi > 0) || dpi > 960) return 96;
  return std::max(96, static_cast<int>(dpi / 24 + 0.5) * 24);
}

// --- The connection.

// How long opening the display waits for the server to answer: a server that
// takes the connection and never answers (a stale forwarded display, a
// stopped server) leaves the windows headless rather than the program
// waiting for ever.
constexpr int kOpenSeconds = 5;

// The connection broke: nothing is asked of the display again.
bool gLost = false;

// Xlib calls this first when the connection breaks, then the exit handler;
// the default of each (and FLTK's) ends the process.
int OnConnectionError(Display*) { return 0; }

// FLTK runs the timeouts that are due before it waits: a short one more ends
// the wait, and the menu's loop then sees the pull-down done.
void EndMenuOfLostDisplay(void*) {
  PressInMenu(FL_Escape);
  Fl::add_timeout(0.01, [](void*) {});
}

// The connection broke: Xlib's call returns without an answer, and so does
// every later call on the display. FLTK no longer waits on its descriptor,
// and a pull-down open in FLTK's loop ends as Escape ends it; the window
// system sees the loss after the module's call and goes on headless.
void OnConnectionLost(Display* display, void*) {
  if (gLost) return;
  gLost = true;
  Fl::remove_fd(ConnectionNumber(display));
  if (Fl::grab()) Fl::add_timeout(0.0, EndMenuOfLostDisplay);
}

// XOpenDisplay on a thread of its own, waited for at most kOpenSeconds, or
// until a stop signal comes, which gives it up at once and silently. One
// that answers late closes its connection; one that never does stays
// blocked in its read until the process ends.
Display* OpenWithinDeadline() {
  struct Attempt {
    std::mutex lock;
    bool finished = false;
    bool abandoned = false;
    Display* display = nullptr;
    int wake[2] = {-1, -1};  // written once the open is done
    ~Attempt() {
      for (int fd : wake)
        if (fd >= 0) close(fd);
    }
  };
  auto attempt = std::make_shared<Attempt>();
  if (pipe2(attempt->wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    // Nothing to wait on: the open waits as long as it takes.
    return XOpenDisplay(nullptr);
  }
  // The thread takes no signal: the program's handlers and waits are the
  // main thread's.
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  std::thread opener;
  try {
    opener = std::thread([attempt] {
      Display* display = XOpenDisplay(nullptr);
      std::lock_guard<std::mutex> hold(attempt->lock);
      if (attempt->abandoned) {
        if (display) XCloseDisplay(display);
        return;
      }
      attempt->display = display;
      attempt->finished = true;
      char byte = 1;
      ssize_t written = write(attempt->wake[1], &byte, 1);
      (void)written;
    });
  } catch (const std::system_error&) {
    // No thread to be had: the open waits as long as it takes.
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return XOpenDisplay(nullptr);
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  opener.detach();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kOpenSeconds);
  bool stopped = false;
  for (;;) {
    {
      std::lock_guard<std::mutex> hold(attempt->lock);
      if (attempt->finished) return attempt->display;
    }
    stopped = StopSignal() != 0;
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (stopped || left.count() <= 0) break;
    // The stop signal's pipe is left as it is, for the loop that waits next.
    pollfd fds[2] = {{attempt->wake[0], POLLIN, 0}, {StopSignalDescriptor(), POLLIN, 0}};
    poll(fds, fds[1].fd >= 0 ? 2 : 1, static_cast<int>(std::min<int64_t>(left.count(), 100)));
  }
  {
    std::lock_guard<std::mutex> hold(attempt->lock);
    if (attempt->finished) return attempt->display;
    attempt->abandoned = true;
  }
  if (stopped) return nullptr;
  const char* name = std::getenv("DISPLAY");
  std::fprintf(stderr,
               "quillbarrow: the display %s did not answer within %d seconds; the program goes on without "
               "windows.\n",
               name ? name : "", kOpenSeconds);
  std::fflush(stderr);
  return nullptr;
}

// --- The deadline of every exchange with the server once it is open.

// How long a call into the module may go without a sign of life, and how
// long once a stop signal came.
constexpr int64_t kExchangeMilliseconds = kOpenSeconds * 1000;
constexpr int64_t kStoppedMilliseconds = 200;
// How often FLTK's own loop, inside a call, gives a sign of life.
constexpr double kBeatSeconds = 0.05;

std::atomic<int> gCallDepth{0};
// The last sign of life of the outermost call: its start, or a beat.
std::atomic<int64_t> gLastBeat{0};

int64_t NowMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A timer of FLTK's, which runs only while FLTK's loop does (a pull-down's,
// not a wait in the library); a pull-down ends as Escape ends it once a stop
// signal came, so that the program can end by it.
void Beat(void*) {
  gLastBeat = NowMilliseconds();
  if (StopSignal() != 0 && Fl::grab()) PressInMenu(FL_Escape);
  Fl::repeat_timeout(kBeatSeconds, Beat);
}

// Shuts the connection down once the call in progress has stalled past its
// deadline: Xlib's wait then returns, and the connection is lost as when the
// server dies. Ends with that, or never while the display answers.
void Watch(int connection) {
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    if (gCallDepth.load() == 0) continue;
    int64_t stalled = NowMilliseconds() - gLastBeat.load();
    if (stalled >= kExchangeMilliseconds || (StopSignal() != 0 && stalled >= kStoppedMilliseconds)) {
      shutdown(connection, SHUT_RDWR);
      return;
    }
  }
}

// The watchdog, on a thread of its own that takes no signal; without a
// thread to be had the exchanges wait as long as they take.
void StartWatch(int connection) {
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  try {
    std::thread(Watch, connection).detach();
  } catch (const std::system_error&) {
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

}  // namespace

Fl_Widget* window_fltk::CheckBoxInPlaceOf(Fl_Check_Button* button) {
  auto* box = new ChooserCheckBox(button->x(), button->y(), button->w(), button->h());
  box->copy_label(button->label());
  box->labelfont(button->labelfont());
  box->labelsize(button->labelsize());
  box->box(button->box());
  box->down_box(button->down_box());
  box->selection_color(button->selection_color());
  box->value(button->value());
  box->callback(
      [](Fl_Widget* widget, void* data) {
        auto* replaced = static_cast<Fl_Check_Button*>(data);
        replaced->value(static_cast<Fl_Button*>(widget)->value());
        replaced->do_callback();
      },
      button);
  // At the button's place in its group, so that the keyboard reaches it there.
  if (Fl_Group* group = button->parent()) group->insert(*box, group->find(button));
  button->hide();
  return box;
}

Fl_Widget* window_fltk::DropDownInPlaceOf(Fl_Choice* choice) {
  auto* list = new DropDown(choice->x(), choice->y(), choice->w(), choice->h());
  list->copy_label(choice->label());
  list->align(choice->align());
  list->labelfont(choice->labelfont());
  list->labelsize(choice->labelsize());
  list->textfont(choice->textfont());
  list->textsize(choice->textsize());
  list->box(choice->box());
  list->down_box(choice->down_box());
  list->color(choice->color(), choice->selection_color());
  list->tooltip(choice->tooltip());
  list->when(choice->when());
  list->CopyItems(choice);
  list->callback(
      [](Fl_Widget* widget, void* data) {
        auto* replaced = static_cast<Fl_Choice*>(data);
        auto* shown = static_cast<DropDown*>(widget);
        replaced->value(shown->value());
        replaced->do_callback();
        // Its callback may have changed its items (a pattern of the person's own).
        shown->CopyItems(replaced);
      },
      choice);
  if (Fl_Group* group = choice->parent()) group->insert(*list, group->find(choice));
  choice->hide();
  return list;
}

window_fltk::Exchange::Exchange() {
  if (gCallDepth.fetch_add(1) == 0) {
    gLastBeat = NowMilliseconds();
    Fl::add_timeout(kBeatSeconds, Beat);
  }
}

window_fltk::Exchange::~Exchange() {
  if (gCallDepth.fetch_sub(1) == 1) Fl::remove_timeout(Beat);
}

namespace {

bool OpenDisplay() {
  if (gLost) return false;
  window_fltk::Exchange exchange;
  if (!gOpened) {
    Display* display = OpenWithinDeadline();
    if (!display) return false;
    StartWatch(ConnectionNumber(display));
    XSetIOErrorExitHandler(display, OnConnectionLost, nullptr);
    fl_open_display(display);
    // After FLTK's, which ends the process.
    XSetIOErrorHandler(OnConnectionError);
    gOpened = true;
    Fl::visible_focus(0);
    Fl::event_dispatch(Dispatch);
    Fl::scheme("base");
    Fl::set_labeltype(kShortcutLabel, DrawShortcutLabel, MeasureShortcutLabel);
    Fl_Window::default_xclass(kWindowClass);
    // FLTK's own windows show the program's icon.
    if (const IconTemplate* icon = IconOfWindow(nullptr)) GiveIcon(nullptr, icon);
  }
  SetScreenResolution(DisplayResolution());
  int x, y, w, h, wx, wy, ww, wh;
  Fl::screen_xywh(x, y, w, h, 0);
  Fl::screen_work_area(wx, wy, ww, wh, 0);
  SetScreenAreas(RECT{x, y, x + w, y + h}, RECT{wx, wy, wx + ww, wy + wh});
  return true;
}

// --- Bringing a mirror in line with its window.

// The mirror's rectangle on the screen: inside the frame and the caption,
// the menu bar and the client area.
RECT MirrorRect(HWND window) {
  RECT outer{}, client{};
  GetWindowRect(window, &outer);
  GetClientRect(window, &client);
  ModelWindow* record = Model(window);
  LONG left = outer.left + kFrameWidth;
  LONG top = outer.top + kFrameWidth + ((record->style & WS_CAPTION) == WS_CAPTION ? kCaptionHeight : 0);
  LONG bar = GetMenu(window) ? MenuBarHeight() : 0;
  return RECT{left, top, left + client.right, top + bar + client.bottom};
}

void Mirror::Place(int x, int y, int w, int h) {
  placing_ = true;
  if (shown()) placedSerial_ = NextRequest(fl_display);
  Fl_Double_Window::resize(x, y, w, h);
  placing_ = false;
}

// The outer rectangle round the mirror's new place, as MirrorRect lays the
// mirror inside it. A configure that the server sent before it took our last
// move tells of a place the model has left already.
void Mirror::resize(int x, int y, int w, int h) {
  Fl_Double_Window::resize(x, y, w, h);
  if (placing_) return;
  if (fl_xevent && fl_xevent->type == ConfigureNotify && fl_xevent->xconfigure.serial < placedSerial_) return;
  ModelWindow* record = Model(window_);
  if (!record || record->parent) return;
  LONG caption = (record->style & WS_CAPTION) == WS_CAPTION ? kCaptionHeight : 0;
  LONG left = x - kFrameWidth, top = y - kFrameWidth - caption;
  record->rect = {left, top, left + w + 2 * kFrameWidth, top + h + 2 * kFrameWidth + caption};
}

Fl_Widget* MakeWidget(ModelWindow* control) {
  const RECT& r = control->rect;
  int x = r.left, y = r.top, w = r.right - r.left, h = r.bottom - r.top;
  Fl_Widget* widget = nullptr;
  if (window_model::IsKind(control, WC_BUTTONA)) {
    DWORD type = window_model::ButtonType(control);
    if (type == BS_GROUPBOX) {
      int top = ScaledPixels(6);
      Fl_Box* box = new Fl_Box(FL_ENGRAVED_FRAME, x, y + top, w, h > top ? h - top : h, nullptr);
      box->align(FL_ALIGN_TOP_LEFT | FL_ALIGN_INSIDE);
      widget = box;
    } else if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX) {
      widget = new CheckBox(x, y, w, h);
      widget->callback(OnClick, control->self);
    } else {
      Fl_Button* button = new Fl_Button(x, y, w, h);
      if (type == BS_DEFPUSHBUTTON) button->box(FL_ENGRAVED_BOX);
      button->callback(OnClick, control->self);
      widget = button;
    }
  } else if (window_model::IsKind(control, WC_COMBOBOXA)) {
    // The drop-down list's rectangle is the closed box and its list.
    widget = new DropDown(x, y, w, std::min(h, static_cast<int>(ScaledPixels(22))));
    widget->callback(OnChoice, control->self);
  } else if (window_model::IsKind(control, PROGRESS_CLASSA)) {
    Fl_Progress* progress = new Fl_Progress(x, y, w, h);
    progress->selection_color(FL_BLUE);
    widget = progress;
  } else if (window_model::IsKind(control, WC_LISTVIEWA)) {
    Fl_Hold_Browser* browser = new Fl_Hold_Browser(x, y, w, h);
    browser->format_char(0);
    browser->when(FL_WHEN_CHANGED | FL_WHEN_NOT_CHANGED);
    browser->callback(OnBrowser, control->self);
    widget = browser;
  } else if (window_model::IsKind(control, WC_TABCONTROLA)) {
    Fl_Group* strip = new Fl_Group(x, y, w, h);
    strip->box(FL_NO_BOX);
    strip->end();
    widget = strip;
  } else {
    Fl_Box* box = new Fl_Box(x, y, w, h);
    DWORD kind = control->style & SS_TYPEMASK;
    Fl_Align align = FL_ALIGN_INSIDE | FL_ALIGN_TOP_LEFT | FL_ALIGN_WRAP;
    if (kind == SS_CENTER) align = FL_ALIGN_INSIDE | FL_ALIGN_TOP | FL_ALIGN_WRAP;
    if (kind == SS_RIGHT) align = FL_ALIGN_INSIDE | FL_ALIGN_TOP_RIGHT | FL_ALIGN_WRAP;
    box->align(align);
    widget = box;
  }
  // The mirror draws the focus where the model has it; FLTK's own mark
  // (shown while the file chooser is open) never shows on it.
  widget->clear_visible_focus();
  return widget;
}

// The tab strip's buttons, one per item, from the left edge.
void LayTabs(Fl_Group* strip, Control& mirror, const ModelWindow* control, int size, Fl_Font face) {
  strip->clear();
  strip->begin();
  int x = strip->x(), height = size + ScaledPixels(10);
  fl_font(face, size);
  // The frame of the pages below the tabs; the strip owns it.
  new Fl_Box(FL_UP_FRAME, strip->x(), strip->y() + height - 1, strip->w(), strip->h() - height + 1, nullptr);
  mirror.labels.clear();
  for (const std::string& item : control->items) mirror.labels.push_back(Escaped(item, false));
  for (size_t i = 0; i < mirror.labels.size(); i++) {
    int width = static_cast<int>(fl_width(mirror.labels[i].c_str())) + ScaledPixels(14);
    TabButton* tab = new TabButton(x, strip->y(), width, height, control->self, static_cast<int>(i));
    tab->label(mirror.labels[i].c_str());
    tab->labelsize(size);
    tab->labelfont(face);
    tab->box(static_cast<int>(i) == control->current ? FL_UP_BOX : FL_THIN_UP_BOX);
    tab->color(static_cast<int>(i) == control->current ? FL_BACKGROUND_COLOR
                                                       : fl_darker(FL_BACKGROUND_COLOR));
    tab->callback(OnTab);
    x += width;
  }
  strip->end();
}

// Brings a list's rows in line with the control's items: only the rows
// between the unchanged head and tail go to the widget.
void SyncRows(Fl_Browser* browser, Control& mirror, const ModelWindow* control) {
  const std::vector<std::string>& items = control->items;
  std::vector<std::string>& rows = mirror.rows;
  size_t head = 0;
  while (head < rows.size() && head < items.size() && rows[head] == items[head]) head++;
  size_t tail = 0;
  while (tail < rows.size() - head && tail < items.size() - head &&
         rows[rows.size() - 1 - tail] == items[items.size() - 1 - tail])
    tail++;
  for (size_t line = rows.size() - tail; line > head; line--) browser->remove(static_cast<int>(line));
  rows.erase(rows.begin() + static_cast<long>(head), rows.end() - static_cast<long>(tail));
  for (size_t i = head; i < items.size() - tail; i++)
    browser->insert(static_cast<int>(i + 1), items[i].c_str());
  rows.insert(rows.begin() + static_cast<long>(head), items.begin() + static_cast<long>(head),
              items.end() - static_cast<long>(tail));
  gListRowsHandedOver += items.size() - tail - head;
  mirror.rowsRevision = control->itemsRevision;
}

// The control's state as the widget shows it; the signature avoids redrawing
// what did not change, and the items' revision stands for the items.
void SyncControl(Control& mirror, ModelWindow* control, HFONT dialogFont, int barHeight) {
  Fl_Widget* widget = mirror.widget;
  int size;
  Fl_Font face;
  FontOf(control->font ? control->font : dialogFont, &size, &face);
  const RECT& r = control->rect;
  std::string signature = std::to_string(r.left) + "," + std::to_string(r.top) + "," +
                          std::to_string(r.right) + "," + std::to_string(r.bottom) + "|" + control->text +
                          "|" + std::to_string(control->visible) + std::to_string(control->enabled) + "|" +
                          std::to_string(control->check) + "|" + std::to_string(control->current) + "|" +
                          std::to_string(control->rangeLow) + "," + std::to_string(control->rangeHigh) + "," +
                          std::to_string(control->position) + "|" +
                          std::to_string(reinterpret_cast<uintptr_t>(control->icon)) + "|" +
                          std::to_string(size) + std::to_string(face) + "|";
  signature += std::to_string(control->itemsRevision);
  if (signature == mirror.shown) return;
  mirror.shown = signature;

  int x = r.left, y = r.top + barHeight, w = r.right - r.left, h = r.bottom - r.top;
  DWORD type = window_model::ButtonType(control);
  int groupTop = ScaledPixels(6), choiceHeight = ScaledPixels(22);
  if (type == BS_GROUPBOX)
    widget->resize(x, y + groupTop, w, h > groupTop ? h - groupTop : h);
  else if (window_model::IsKind(control, WC_COMBOBOXA))
    widget->resize(x, y, w, std::min(h, choiceHeight));
  else
    widget->resize(x, y, w, h);
  widget->labelsize(size);
  widget->labelfont(face);
  // A control without height or width draws nothing, its text included.
  if (control->visible && w > 0 && h > 0)
    widget->show();
  else
    widget->hide();
  if (control->enabled)
    widget->activate();
  else
    widget->deactivate();

  if (window_model::IsKind(control, WC_COMBOBOXA)) {
    Fl_Choice* choice = static_cast<Fl_Choice*>(widget);
    choice->textsize(size);
    mirror.labels.clear();
    for (const std::string& item : control->items) mirror.labels.push_back(Escaped(item, true));
    std::vector<Fl_Menu_Item> items(mirror.labels.size() + 1, Fl_Menu_Item{});
    for (size_t i = 0; i < mirror.labels.size(); i++) items[i].text = mirror.labels[i].c_str();
    choice->copy(items.data());
    choice->value(control->current);
  } else if (window_model::IsKind(control, WC_LISTVIEWA)) {
    Fl_Hold_Browser* browser = static_cast<Fl_Hold_Browser*>(widget);
    browser->textsize(size);
    if (mirror.rowsRevision != static_cast<int64_t>(control->itemsRevision))
      SyncRows(browser, mirror, control);
    browser->value(control->current + 1);
  } else if (window_model::IsKind(control, WC_TABCONTROLA)) {
    LayTabs(static_cast<Fl_Group*>(widget), mirror, control, size, face);
  } else if (window_model::IsKind(control, PROGRESS_CLASSA)) {
    Fl_Progress* progress = static_cast<Fl_Progress*>(widget);
    progress->minimum(static_cast<float>(control->rangeLow));
    progress->maximum(static_cast<float>(control->rangeHigh));
    progress->value(static_cast<float>(control->position));
  } else if (window_model::IsKind(control, WC_STATICA) &&
             ((control->style & SS_TYPEMASK) == SS_ICON || (control->style & SS_TYPEMASK) == SS_BITMAP)) {
    HICON icon = control->icon;
    if (!icon && (control->style & SS_TYPEMASK) == SS_BITMAP && !control->text.empty())
      icon = LoadIconA(nullptr, control->text.c_str());
    widget->image(PixmapOf(icon));
    widget->align(FL_ALIGN_INSIDE | FL_ALIGN_TOP_LEFT);
  } else {
    widget->copy_label(Escaped(control->text, false).c_str());
    if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX)
      static_cast<Fl_Button*>(widget)->value(control->check == BST_CHECKED);
  }
  widget->redraw();
}

// Where the focused control shows its dotted rectangle: inside a push
// button, a drop-down list's text or a list; round a check box's text or the
// selected tab. Empty for a control that shows no focus.
bool FocusRect(const Control& mirror, const ModelWindow* control, int* x, int* y, int* w, int* h) {
  Fl_Widget* widget = mirror.widget;
  *x = widget->x(), *y = widget->y(), *w = widget->w(), *h = widget->h();
  DWORD type = window_model::ButtonType(control);
  int inset = 0;
  if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX) {
    // As the check box lays it out: the square, then the text after it.
    int box = widget->labelsize(), dx = Fl::box_dx(widget->box()) + CheckBox::Gap();
    int textWidth = 0, textHeight = 0, margin = ScaledPixels(1);
    fl_font(widget->labelfont(), widget->labelsize());
    fl_measure(widget->label() ? widget->label() : "", textWidth, textHeight);
    *x += box + 2 * dx;
    *w = std::min(textWidth + 4 * margin, widget->w() - (box + 2 * dx));
    *y += (widget->h() - textHeight) / 2 - margin;
    *h = textHeight + 2 * margin;
  } else if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) {
    inset = 4;
  } else if (window_model::IsKind(control, WC_COMBOBOXA)) {
    int dy = Fl::box_dy(FL_DOWN_BOX),
        arrow = std::min(static_cast<int>(ScaledPixels(20)), widget->h() - 2 * dy);
    inset = 3;
    *w -= arrow;
  } else if (window_model::IsKind(control, WC_LISTVIEWA)) {
    inset = 2;
  } else if (window_model::IsKind(control, WC_TABCONTROLA)) {
    Fl_Group* strip = static_cast<Fl_Group*>(widget);
    if (control->current < 0 || control->current + 1 >= strip->children()) return false;
    Fl_Widget* tab = strip->child(control->current + 1);  // after the pages' frame
    *x = tab->x(), *y = tab->y(), *w = tab->w(), *h = tab->h();
    inset = 3;
  } else {
    return false;
  }
  *x += inset, *y += inset, *w -= 2 * inset, *h -= 2 * inset;
  return *w > 0 && *h > 0;
}

void Mirror::draw() {
  Fl_Double_Window::draw();
  for (const Control& control : controls) {
    int x, y, w, h;
    ModelWindow* record = Model(control.window);
    if (!record || control.window != focusShown || !control.widget->visible()) continue;
    if (!FocusRect(control, record, &x, &y, &w, &h)) continue;
    fl_color(FL_BLACK);
    DrawFocusDots(x, y, w, h);
  }
}

Mirror* MakeMirror(HWND window) {
  RECT r = MirrorRect(window);
  Mirror* mirror = new Mirror(window, r.right - r.left, r.bottom - r.top);
  mirror->end();
  mirror->resizable(nullptr);  // of fixed size: FLTK's size hints say so
  mirror->Place(r.left, r.top, r.right - r.left, r.bottom - r.top);  // placed, not left to a manager
  mirror->callback(OnCloseBox);
  gMirrors[window] = mirror;
  return mirror;
}

void SyncMirror(HWND window) {
  ModelWindow* record = Model(window);
  Mirror* mirror = MirrorOf(window);
  if (!record->visible && !mirror) return;
  if (!mirror) mirror = MakeMirror(window);
  HMENU menu = GetMenu(window);
  int barHeight = menu ? MenuBarHeight() : 0;
  RECT r = MirrorRect(window);
  int x = r.left, y = r.top, w = r.right - r.left, h = r.bottom - r.top;
  if (mirror->x() != x || mirror->y() != y || mirror->w() != w || mirror->h() != h) {
    bool resized = mirror->w() != w || mirror->h() != h;
    mirror->Place(x, y, w, h);
    // FLTK tells the new size hints and, with them, its own frame hints.
    if (resized && mirror->shown()) TellFrame(fl_xid(mirror), record->style);
  }
  if (mirror->caption != record->text) {
    mirror->caption = record->text;
    mirror->copy_label(record->text.c_str());
  }
  mirror->acceptsFiles = (record->exStyle & WS_EX_ACCEPTFILES) != 0;
  if (menu && !mirror->bar) {
    mirror->begin();
    mirror->bar = new MenuBar(w, barHeight, window);
    mirror->bar->textsize(ScaledPixels(kMenuTextSize));
    mirror->end();
  }
  if (mirror->bar) {
    if (menu) {
      mirror->bar->resize(0, 0, w, barHeight);
      mirror->bar->Rebuild(menu);
      mirror->bar->show();
    } else {
      mirror->bar->hide();
    }
  }
  // Controls in the model's order; a destroyed control's widget goes.
  std::vector<Control> kept;
  for (HWND child : record->children) {
    ModelWindow* control = Model(child);
    if (!control) continue;
    Control mirrorControl;
    for (Control& existing : mirror->controls)
      if (existing.window == child) {
        mirrorControl = std::move(existing);
        existing.window = nullptr;
        existing.widget = nullptr;
      }
    if (!mirrorControl.widget) {
      mirror->begin();
      mirrorControl.window = child;
      mirrorControl.widget = MakeWidget(control);
      mirror->end();
    }
    SyncControl(mirrorControl, control, record->font, barHeight);
    kept.push_back(std::move(mirrorControl));
  }
  for (Control& gone : mirror->controls)
    if (gone.widget) {
      mirror->remove(gone.widget);
      Fl::delete_widget(gone.widget);
    }
  mirror->controls = std::move(kept);
  HWND focus = GetFocus();
  if (focus && GetParent(focus) != window) focus = nullptr;
  if (focus != mirror->focusShown) {
    mirror->focusShown = focus;
    mirror->redraw();
  }
  const IconTemplate* icon = IconOfWindow(record);
  if (icon && icon != mirror->iconShown) {
    mirror->iconShown = icon;
    GiveIcon(mirror, icon);
  }
  mirror->owner = record->owner;
  if (IsWindowVisible(window)) {
    if (!mirror->shown()) ShowTold(mirror, ShownXid(record->owner), record->modal, record);
  } else if (mirror->shown()) {
    HideGivingFocusBack(mirror, mirror->owner);
  }
}

}  // namespace

namespace window_fltk {

void ShowOwnedWindow(Fl_Window* window, HWND owner, bool modal, KeyFilter keys) {
  (*gForeign)[window] = Foreign{owner, modal, keys};
  ShowTold(window, ShownXid(owner), modal, nullptr);
}

void HideOwnedWindow(Fl_Window* window) {
  auto told = gForeign->find(window);
  HWND owner = told == gForeign->end() ? nullptr : told->second.owner;
  gForeign->erase(window);
  HideGivingFocusBack(window, owner);
}

bool FrameExtents(unsigned long xid, int* left, int* right, int* top, int* bottom) {
  if (!xid || !fl_display) return false;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool got = XGetWindowProperty(fl_display, xid, AtomOf("_NET_FRAME_EXTENTS"), 0, 4, False, XA_CARDINAL,
                                &type, &format, &count, &after, &data) == Success &&
             type == XA_CARDINAL && format == 32 && count == 4 && data;
  if (got) {
    const long* extents = reinterpret_cast<const long*>(data);
    *left = static_cast<int>(extents[0]);
    *right = static_cast<int>(extents[1]);
    *top = static_cast<int>(extents[2]);
    *bottom = static_cast<int>(extents[3]);
  }
  if (data) XFree(data);
  return got;
}

}  // namespace window_fltk

namespace {

// --- The module's table: its calls are made while the display is the back
// end chosen, but for Reset, WindowId and RowsHandedOver, made whenever the
// module has loaded.

int Descriptor() { return fl_display && !gLost ? ConnectionNumber(fl_display) : -1; }

bool Lost() { return gLost; }

void Sync() {
  if (gLost) return;
  window_fltk::Exchange exchange;
  std::vector<HWND> gone;
  for (auto& [window, mirror] : gMirrors)
    if (!Model(window)) gone.push_back(window);
  for (HWND window : gone) {
    Mirror* mirror = gMirrors[window];
    gMirrors.erase(window);
    HideGivingFocusBack(mirror, mirror->owner);
    Fl::delete_widget(mirror);
  }
  for (HWND window : TopLevelWindows())
    if (!gLost && Model(window) && Model(window)->dialog) SyncMirror(window);
  if (!gLost) Fl::flush();
}

// A display that sends nothing may have stopped answering: at most this
// long after the last round trip, a pump makes one, under its deadline.
constexpr int64_t kRoundTripMilliseconds = 2000;
int64_t gLastRoundTrip = 0;

bool Pump() {
  window_fltk::Exchange exchange;
  Sync();
  if (!gLost) Fl::check();
  Sync();
  if (!gLost && NowMilliseconds() - gLastRoundTrip >= kRoundTripMilliseconds) {
    XSync(fl_display, False);
    gLastRoundTrip = NowMilliseconds();
  }
  return !gLost && XPending(fl_display) > 0;
}

void OpenMenu(HWND window, int position) {
  window_fltk::Exchange exchange;
  Sync();
  if (gLost) return;
  Mirror* mirror = MirrorOf(window);
  if (mirror && mirror->shown() && mirror->bar && mirror->bar->visible()) mirror->bar->OpenAt(position);
}

void Flash(HWND window, bool on) {
  window_fltk::Exchange exchange;
  Mirror* mirror = MirrorOf(window);
  if (gLost || !mirror || !mirror->shown()) return;
  XWMHints* hints = XGetWMHints(fl_display, fl_xid(mirror));
  XWMHints fresh{};
  XWMHints* use = hints ? hints : &fresh;
  if (on)
    use->flags |= XUrgencyHint;
  else
    use->flags &= ~XUrgencyHint;
  XSetWMHints(fl_display, fl_xid(mirror), use);
  if (hints) XFree(hints);
  // Processed by the server before we return, so another client reading the
  // hints sees them.
  XSync(fl_display, False);
}

// The mirrors of a display that went away are kept: deleting them would
// speak to it.
void Reset() {
  if (gLost) return;
  window_fltk::Exchange exchange;
  for (auto& [window, mirror] : gMirrors) {
    mirror->hide();
    delete mirror;
  }
  gMirrors.clear();
  gPixmaps->clear();
  if (gOpened) {
    Fl::flush();
    XSync(fl_display, False);
  }
}

bool Capture(HWND window, int* width, int* height, std::vector<unsigned char>* rgb) {
  window_fltk::Exchange exchange;
  if (!width || !height || !rgb) return false;
  Sync();
  Mirror* mirror = MirrorOf(window);
  if (gLost || !mirror || !mirror->shown()) return false;
  // Wait, a bounded while, until the server has exposed the window: FLTK
  // draws a new window only then.
  for (int i = 0; i < 2000 && !gLost && Fl_X::i(mirror) && Fl_X::i(mirror)->wait_for_expose; i++) {
    XSync(fl_display, False);
    Fl::check();
    if (Fl_X::i(mirror)->wait_for_expose) poll(nullptr, 0, 1);
  }
  if (gLost) return false;
  mirror->redraw();
  Fl::flush();
  XSync(fl_display, False);
  if (gLost) return false;
  int bar = mirror->bar && mirror->bar->visible() ? mirror->bar->h() : 0;
  int w = mirror->w(), h = mirror->h() - bar;
  if (w <= 0 || h <= 0) return false;
  mirror->make_current();
  uchar* pixels = fl_read_image(nullptr, 0, bar, w, h);
  if (!pixels) return false;
  rgb->assign(pixels, pixels + static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
  delete[] pixels;
  *width = w;
  *height = h;
  return true;
}

unsigned long WindowId(HWND window) {
  Mirror* mirror = MirrorOf(window);
  return !gLost && mirror && mirror->shown() ? fl_xid(mirror) : 0;
}

size_t RowsHandedOver() { return gListRowsHandedOver; }

const window_display::BackEnd kBackEnd = {
    sizeof(window_display::BackEnd),
    window_display::kBuildIdentity,
    OpenDisplay,
    Lost,
    Descriptor,
    Sync,
    Pump,
    OpenMenu,
    Flash,
    Reset,
    Capture,
    WindowId,
    RowsHandedOver,
    &window_fltk::kPicker,
};

}  // namespace

// The build's identity in a section of its own, which the window system reads
// from the file before it loads the module.
[[gnu::used, gnu::section(".quillbarrow_build")]] const char kBuildSectionText[] = QB_DISPLAY_BUILD;
// Room for the digest of the module's loadable bytes, which the build writes
// once the module is linked: a section that no segment loads.
asm(".pushsection .quillbarrow_digest,\"\",@progbits\n.zero 32\n.popsection");

extern "C" __attribute__((visibility("default"))) const window_display::BackEnd* QuillbarrowDisplayBackEnd() {
  return &kBackEnd;
}
