// Menus, accelerator tables, drops, fonts and icons of the window system.
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/window.h"
#include "platform/window_fltk.h"
#include "platform/window_model.h"

using namespace window_model;

namespace {

// For a popup row, sub holds the submenu and id is 0; other rows have sub null and keep the id
// given. The menu owns its submenus: DestroyMenu destroys them along with it.
struct MenuItem {
  UINT flags = 0;
  UINT_PTR id = 0;
  std::string text;
  HMENU sub = nullptr;
};

// Table needs live and generation in every record type used here: Find refuses a handle whose
// record is dead or whose generation differs, so a handle kept past its record's end fails even
// when the slot is reused.
struct Menu {
  bool live = false;
  uintptr_t generation = 0;
  std::vector<MenuItem> items;
};

struct Accelerators {
  bool live = false;
  uintptr_t generation = 0;
  std::vector<ACCEL> items;
};

struct Drop {
  bool live = false;
  uintptr_t generation = 0;
  std::vector<std::string> paths;
};

struct Font {
  bool live = false;
  uintptr_t generation = 0;
  LOGFONTA font{};
};

// The icon doesn't copy its template: from points at a row of the array that ProgramIcons hands
// out, and IconOf passes that pointer on.
struct Icon {
  bool live = false;
  uintptr_t generation = 0;
  const IconTemplate* from = nullptr;
  int size = 32;
};

Table<Menu> gMenus;
Table<Accelerators> gAccelerators;
Table<Drop> gDrops;
Table<Font> gFonts;
Table<Icon> gIcons;
// Icons already made, keyed by the template's id and the pixel size, so repeated loads return the
// same handle.
std::map<std::pair<WORD, int>, HICON> gLoadedIcons;
MenuResourceTable gMenuOverride{};

// Fonts reach GetObjectA and DeleteObject as plain object handles: a font's
// handle carries this tag bit, so that no other handle passes for a font.
constexpr uintptr_t kFontTag = uintptr_t{1} << 62;

// Lookup for the entry points that report a bad handle through SetLastError; FindItem looks up the
// menu without touching the last error.
Menu* CheckedMenu(HMENU menu) {
  Menu* record = gMenus.Find(menu);
  if (!record) SetLastError(ERROR_INVALID_MENU_HANDLE);
  return record;
}

// The item that position or command names; with a command the submenus are
// searched too.
MenuItem* FindItem(HMENU menu, UINT item, UINT flags) {
  Menu* record = gMenus.Find(menu);
  if (!record) return nullptr;
  // The pointer returned here goes into the items vector, so it holds only until that menu gains
  // items or is destroyed. A position equal to the item count gives null.
  if (flags & MF_BYPOSITION) return item < record->items.size() ? &record->items[item] : nullptr;
  for (MenuItem& entry : record->items) {
    // Popups and separators are skipped because their id, often 0, is no command; otherwise a
    // search for command 0 could stop at one of them.
    if (!(entry.flags & MF_POPUP) && !(entry.flags & MF_SEPARATOR) && entry.id == item) return &entry;
    // The search goes depth first, so a match inside a submenu wins over a later sibling. A
    // submenu handle that is no longer live yields null and the search goes on.
    if (entry.sub)
      if (MenuItem* found = FindItem(entry.sub, item, flags)) return found;
  }
  return nullptr;
}

// The integer test must come first: such a name is a number carried in the pointer, and strcasecmp
// would read memory at that address. Case is ignored.
bool SameName(LPCSTR a, const char* b) { return !IS_INTRESOURCE(a) && b && strcasecmp(a, b) == 0; }

// The named row of one of the two lists of the override, then the program's.
template <typename Row>
const Row* FindResource(LPCSTR name, const Row* MenuResourceTable::*rows, size_t MenuResourceTable::*count) {
  // The two tables are copied, but the row returned lies in the array they point to, so it
  // outlives this local.
  MenuResourceTable tables[2] = {gMenuOverride, ProgramMenuResources()};
  for (const MenuResourceTable& table : tables)
    for (size_t i = 0; i < table.*count; i++)
      if (SameName(name, (table.*rows)[i].name)) return &(table.*rows)[i];
  return nullptr;
}

const MenuTemplate* FindMenuTemplate(LPCSTR name) {
  return FindResource(name, &MenuResourceTable::menus, &MenuResourceTable::menuCount);
}

const AcceleratorTemplate* FindAcceleratorTemplate(LPCSTR name) {
  return FindResource(name, &MenuResourceTable::accelerators, &MenuResourceTable::acceleratorCount);
}

// Builds the rows from at whose depth is depth into menu; returns the first
// row not taken.
size_t BuildMenu(HMENU menu, const MenuTemplate& tmpl, size_t at, uint8_t depth) {
  // The template is a flat list in which depth gives the nesting. With a popup at row 0 and depths
  // 0, 1, 1, 0, the inner call takes rows 1 and 2 and returns 3, and this level goes on with row
  // 3. A row of another depth ends the level.
  while (at < tmpl.count && tmpl.items[at].depth == depth) {
    const MenuTemplateItem& row = tmpl.items[at++];
    if (row.flags & MF_POPUP) {
      HMENU sub = CreatePopupMenu();
      at = BuildMenu(sub, tmpl, at, static_cast<uint8_t>(depth + 1));
      AppendMenuA(menu, row.flags, reinterpret_cast<UINT_PTR>(sub), row.text);
    } else {
      AppendMenuA(menu, row.flags, row.id, row.text);
    }
  }
  return at;
}

// The letter or digit an item's text underlines ('&' before it, "&&" being
// an ampersand), as its virtual key; 0 for none.
WPARAM MnemonicOf(const std::string& text) {
  // The bound leaves out a trailing '&', which has no letter after it. In "Cut && &Paste" the
  // doubled '&' is stepped over and the result is 'P'.
  for (size_t i = 0; i + 1 < text.size(); i++) {
    if (text[i] != '&') continue;
    char c = text[i + 1];
    if (c == '&') {
      i++;
      continue;
    }
    // Virtual keys of letters and digits equal their upper-case ASCII codes, so no table is
    // needed. The first single '&' decides: if another character follows it, the result is 0.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ? static_cast<WPARAM>(c) : 0;
  }
  return 0;
}

// Reads the modifiers from the key message itself and returns them in the bits that ACCEL uses in
// fVirt, so the two can be compared directly.
BYTE HeldModifiers(LPARAM lParam) {
  BYTE held = 0;
  if (lParam & KF_ALT_BIT) held |= FALT;
  if (lParam & KF_CONTROL_BIT) held |= FCONTROL;
  if (lParam & KF_SHIFT_BIT) held |= FSHIFT;
  return held;
}

}  // namespace

namespace window_model {

void ChooseMenuCommand(HWND window, WORD command) {
  HMENU menu = GetMenu(window);
  if (!menu || !IsWindowEnabled(window)) return;
  SendMessageA(window, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
  // The menu and the item are looked up only after WM_INITMENU, since its handler may grey items,
  // change them or replace the menu. A command that the menu doesn't hold is dropped.
  MenuItem* item = FindItem(GetMenu(window), command, MF_BYCOMMAND);
  if (item && !(item->flags & (MF_GRAYED | MF_DISABLED)))
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(command, 0), 0);
}

bool OpenMenuByKey(HWND window, WPARAM key) {
  HMENU menu = GetMenu(window);
  Menu* bar = gMenus.Find(menu);
  if (!bar || !IsWindowEnabled(window)) return false;
  int position = -1;
  for (size_t i = 0; i < bar->items.size() && position < 0; i++) {
    const MenuItem& item = bar->items[i];
    if (!(item.flags & MF_POPUP)) continue;
    // F10 takes the first popup; another key takes the first popup whose title underlines it. Key
    // 0 is excluded because MnemonicOf returns 0 for a title without a mnemonic, which would then
    // match.
    if (key == VK_F10 || (key && MnemonicOf(item.text) == key)) position = static_cast<int>(i);
  }
  if (position < 0) return false;
  SendMessageA(window, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
  // The WM_INITMENU handler may have swapped or destroyed the menu, and position would then refer
  // to the wrong bar. The key still counts as handled, as it did name a popup.
  if (GetMenu(window) == menu) OpenMenuOnDisplay(window, position);
  return true;
}

// Clearing drops the slots, so generations start at 1 again. The icon cache must be emptied in the
// same step, or its old handles could match newly made icons. The resource override stays.
void ResetMenus() {
  gMenus.Clear();
  gAccelerators.Clear();
  gDrops.Clear();
  gFonts.Clear();
  gIcons.Clear();
  gLoadedIcons.clear();
}

}  // namespace window_model

// --- Menus.

void SetMenuResourceOverride(MenuResourceTable table) { gMenuOverride = table; }

// Bars and popups are the same kind of record. The first menu made in an empty table gets slot 0
// and generation 1, hence handle 0x10001.
HMENU CreateMenu() {
  Menu* record = nullptr;
  return gMenus.Add<HMENU>(&record);
}

HMENU CreatePopupMenu() { return CreateMenu(); }

// Each call builds a new tree from the template, so greying or checking items in one loaded menu
// doesn't affect another. An integer resource name finds nothing, because SameName rejects it.
HMENU LoadMenuA(HINSTANCE, LPCSTR name) {
  const MenuTemplate* tmpl = FindMenuTemplate(name);
  if (!tmpl) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  HMENU menu = CreateMenu();
  BuildMenu(menu, *tmpl, 0, 0);
  return menu;
}

BOOL DestroyMenu(HMENU menu) {
  Menu* record = CheckedMenu(menu);
  if (!record) return FALSE;
  // The items are moved out and the record is marked dead before the submenus are visited, so a
  // submenu that leads back to this menu finds a dead handle and the recursion ends.
  std::vector<MenuItem> items = std::move(record->items);
  record->live = false;
  for (MenuItem& item : items)
    if (item.sub) DestroyMenu(item.sub);
  // Windows hold only the handle, so those that use this menu are set back to having none.
  for (auto& slot : gWindows.slots)
    if (slot->live && slot->menu == menu) slot->menu = nullptr;
  return TRUE;
}

BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCSTR text) {
  Menu* record = CheckedMenu(menu);
  if (!record) return FALSE;
  MenuItem item;
  // MF_BYPOSITION says how to read position and is no property of the item, so it isn't stored.
  item.flags = flags & ~MF_BYPOSITION;
  // For a popup the id argument carries the submenu's handle, which goes into sub instead.
  item.id = (flags & MF_POPUP) ? 0 : id;
  item.sub = (flags & MF_POPUP) ? reinterpret_cast<HMENU>(id) : nullptr;
  if (!(flags & MF_SEPARATOR) && text) item.text = text;
  size_t at = record->items.size();
  if (flags & MF_BYPOSITION) {
    // A position past the end is cut to the item count: 9 in a menu of three items inserts at 3,
    // the end.
    at = std::min<size_t>(position, record->items.size());
  } else if (position != static_cast<UINT>(-1)) {
    // Unlike FindItem, this looks only at the menu's own rows and not into submenus, because the
    // new item has to go into this menu's list.
    auto found = std::find_if(record->items.begin(), record->items.end(), [position](const MenuItem& entry) {
      return entry.id == position && !entry.sub;
    });
    if (found == record->items.end()) return FALSE;
    at = static_cast<size_t>(found - record->items.begin());
  }
  record->items.insert(record->items.begin() + static_cast<long>(at), item);
  return TRUE;
}

BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR id, LPCSTR text) {
  // The largest UINT, taken as a position, is cut to the item count in InsertMenuA, which puts the
  // item last.
  return InsertMenuA(menu, static_cast<UINT>(-1), flags | MF_BYPOSITION, id, text);
}

DWORD EnableMenuItem(HMENU menu, UINT item, UINT flags) {
  if (!CheckedMenu(menu)) return static_cast<DWORD>(-1);
  MenuItem* entry = FindItem(menu, item, flags);
  if (!entry) return static_cast<DWORD>(-1);
  DWORD old = entry->flags & (MF_GRAYED | MF_DISABLED);
  // Both state bits are replaced together, so flags with neither of them enable the item. A greyed
  // item enabled this way returns MF_GRAYED as its old state; -1 is kept for a missing menu or
  // item.
  entry->flags = (entry->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
  return old;
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags) {
  if (!CheckedMenu(menu)) return static_cast<DWORD>(-1);
  MenuItem* entry = FindItem(menu, item, flags);
  if (!entry) return static_cast<DWORD>(-1);
  DWORD old = entry->flags & MF_CHECKED;
  entry->flags = (entry->flags & ~MF_CHECKED) | (flags & MF_CHECKED);
  return old;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  MenuItem* entry = FindItem(menu, item, flags);
  if (!entry) return static_cast<UINT>(-1);
  UINT state = entry->flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_SEPARATOR | MF_POPUP);
  // A popup's item count goes above the low eight bits, which hold the flags: five items add
  // 0x500.
  if (Menu* sub = gMenus.Find(entry->sub)) state |= static_cast<UINT>(sub->items.size()) << 8;
  return state;
}

int GetMenuItemCount(HMENU menu) {
  Menu* record = CheckedMenu(menu);
  return record ? static_cast<int>(record->items.size()) : -1;
}

int GetMenuStringA(HMENU menu, UINT item, LPSTR buffer, int bufferMax, UINT flags) {
  MenuItem* entry = FindItem(menu, item, flags);
  if (!entry) return 0;
  // Without a usable buffer the result is the text's length, not counting the NUL. A missing item
  // gives 0, the same as an empty text.
  if (!buffer || bufferMax <= 0) return static_cast<int>(entry->text.size());
  return static_cast<int>(CopyText(entry->text, buffer, static_cast<size_t>(bufferMax)));
}

HMENU GetSubMenu(HMENU menu, int position) {
  // A negative position is caught before the cast, which would turn it into a large unsigned
  // number.
  MenuItem* entry = position < 0 ? nullptr : FindItem(menu, static_cast<UINT>(position), MF_BYPOSITION);
  return entry && gMenus.Find(entry->sub) ? entry->sub : nullptr;
}

UINT GetMenuItemID(HMENU menu, int position) {
  MenuItem* entry = position < 0 ? nullptr : FindItem(menu, static_cast<UINT>(position), MF_BYPOSITION);
  // A popup has no command of its own, so it answers -1 just as a missing position does.
  if (!entry || entry->sub) return static_cast<UINT>(-1);
  return static_cast<UINT>(entry->id);
}

BOOL SetMenu(HWND window, HMENU menu) {
  Window* record = FindWindow(window);
  // Controls are refused, since only a window without a parent carries a menu bar. A null menu is
  // accepted and removes the bar.
  if (!record || record->parent || (menu && !CheckedMenu(menu))) {
    if (!record) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // The client area keeps its size: the outer rectangle grows by the bar.
  LONG change = (menu ? MenuBarHeight() : 0) - (record->menu ? MenuBarHeight() : 0);
  // The menu replaced here isn't destroyed, so its handle stays usable, for instance to set it
  // again later.
  record->menu = menu;
  // Exchanging one menu for another changes nothing, and removing the menu takes the bar's height
  // off again.
  record->rect.bottom += change;
  return TRUE;
}

HMENU GetMenu(HWND window) {
  Window* record = FindWindow(window);
  // The stored handle is checked against the table, so callers get null rather than the handle of
  // a menu that is gone.
  return record && gMenus.Find(record->menu) ? record->menu : nullptr;
}

HACCEL LoadAcceleratorsA(HINSTANCE, LPCSTR name) {
  const AcceleratorTemplate* tmpl = FindAcceleratorTemplate(name);
  if (!tmpl) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  Accelerators* record = nullptr;
  HACCEL table = gAccelerators.Add<HACCEL>(&record);
  // The rows are copied, so the table no longer depends on the template's array.
  record->items.assign(tmpl->items, tmpl->items + tmpl->count);
  return table;
}

int TranslateAcceleratorA(HWND window, HACCEL table, MSG* msg) {
  Accelerators* record = gAccelerators.Find(table);
  if (!record) {
    SetLastError(ERROR_INVALID_ACCEL_HANDLE);
    return 0;
  }
  if (!msg || !IsWindow(window) || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return 0;
  BYTE held = HeldModifiers(msg->lParam);
  for (const ACCEL& accel : record->items) {
    // Entries are matched by virtual key only; those without FVIRTKEY are passed over.
    if (!(accel.fVirt & FVIRTKEY) || accel.key != msg->wParam) continue;
    // The modifiers must match exactly: with Ctrl+Shift held, an entry for Ctrl alone isn't taken.
    if ((accel.fVirt & (FALT | FCONTROL | FSHIFT)) != held) continue;
    HMENU menu = GetMenu(window);
    if (menu) SendMessageA(window, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
    MenuItem* item = FindItem(GetMenu(window), accel.cmd, MF_BYCOMMAND);
    // A command without a menu item is still posted, while a greyed or disabled item suppresses
    // it. Either way the result is 1, so the key counts as used. The 1 in the high word marks an
    // accelerator; ChooseMenuCommand sends 0 there.
    if (!item || !(item->flags & (MF_GRAYED | MF_DISABLED)))
      PostMessageA(window, WM_COMMAND, MAKEWPARAM(accel.cmd, 1), 0);
    return 1;
  }
  return 0;
}

// --- Drops.

HDROP CreateDrop(const std::vector<std::string>& paths) {
  Drop* record = nullptr;
  HDROP drop = gDrops.Add<HDROP>(&record);
  record->paths = paths;
  return drop;
}

UINT DragQueryFileA(HDROP drop, UINT index, LPSTR buffer, UINT bufferMax) {
  Drop* record = gDrops.Find(drop);
  if (!record) return 0;
  // This index asks for the number of paths. A call with a real index and no buffer then gives
  // that path's length, to which the caller adds one for the NUL.
  if (index == 0xFFFFFFFF) return static_cast<UINT>(record->paths.size());
  if (index >= record->paths.size()) return 0;
  const std::string& path = record->paths[index];
  if (!buffer) return static_cast<UINT>(path.size());
  return static_cast<UINT>(CopyText(path, buffer, bufferMax));
}

void DragFinish(HDROP drop) {
  // The record is only marked dead; its paths stay in memory until the slot is reused or the table
  // is cleared. An unknown or finished handle is ignored.
  if (Drop* record = gDrops.Find(drop)) record->live = false;
}

namespace window_fltk {

std::vector<std::string> PathsOfUriList(const char* text) {
  std::vector<std::string> paths;
  if (!text) return paths;
  std::string list = text;
  size_t at = 0;
  while (at < list.size()) {
    // Either character ends a line, so CR LF yields an extra empty line, which is skipped below.
    size_t end = list.find_first_of("\r\n", at);
    if (end == std::string::npos) end = list.size();
    std::string line = list.substr(at, end - at);
    at = end + 1;
    if (line.empty() || line[0] == '#') continue;
    // A plain text (a source that offers it first) names files by their
    // paths: an absolute path of an existing file or folder is taken.
    if (line[0] == '/') {
      struct stat st;
      if (stat(line.c_str(), &st) == 0) paths.push_back(line);
      continue;
    }
    if (line.compare(0, 7, "file://") != 0) continue;
    size_t slash = line.find('/', 7);  // after an optional host
    if (slash == std::string::npos) continue;
    std::string path;
    bool valid = true;
    for (size_t i = slash; i < line.size(); i++) {
      if (line[i] != '%') {
        path += line[i];
        continue;
      }
      // A '%' needs two hex digits after it; otherwise the whole entry is dropped rather than kept
      // half decoded. The casts matter because isxdigit is undefined for negative char values.
      if (i + 2 >= line.size() || !std::isxdigit(static_cast<unsigned char>(line[i + 1])) ||
          !std::isxdigit(static_cast<unsigned char>(line[i + 2]))) {
        valid = false;
        break;
      }
      char hex[3] = {line[i + 1], line[i + 2], 0};
      // "%20" becomes 32, a space. Each escape gives one byte, so a multi-byte character is put
      // together from several escapes.
      char c = static_cast<char>(std::strtol(hex, nullptr, 16));
      // A NUL byte would cut the path short wherever it is used as a C string, so the entry is
      // refused.
      if (c == 0) {
        valid = false;
        break;
      }
      path += c;
      i += 2;
    }
    if (valid && !path.empty()) paths.push_back(path);
  }
  return paths;
}

}  // namespace window_fltk

// --- Fonts.

HFONT CreateFontIndirectA(const LOGFONTA* font) {
  if (!font) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Font* record = nullptr;
  HFONT handle = gFonts.Add<HFONT>(&record);
  record->font = *font;
  // The caller's face name may fill the whole array, so the last byte is forced to NUL.
  record->font.lfFaceName[sizeof record->font.lfFaceName - 1] = 0;
  return reinterpret_cast<HFONT>(reinterpret_cast<uintptr_t>(handle) | kFontTag);
}

namespace {
Font* FindFont(HGDIOBJ object) {
  uintptr_t value = reinterpret_cast<uintptr_t>(object);
  // Handles of different tables can have the same value: the first menu and the first font are
  // both 0x10001 before tagging. Without this test a menu handle could reach a font's record. The
  // tag is removed for the lookup because the table doesn't know it.
  if (!(value & kFontTag)) return nullptr;
  return gFonts.Find(reinterpret_cast<HFONT>(value & ~kFontTag));
}
}  // namespace

int GetObjectA(HGDIOBJ object, int size, LPVOID buffer) {
  Font* record = FindFont(object);
  if (!record) return 0;
  // Without a buffer the call reports the size needed; a buffer too small for the whole structure
  // gets nothing and the result is 0.
  if (!buffer) return sizeof(LOGFONTA);
  if (size < static_cast<int>(sizeof(LOGFONTA))) return 0;
  std::memcpy(buffer, &record->font, sizeof(LOGFONTA));
  return sizeof(LOGFONTA);
}

BOOL DeleteObject(HGDIOBJ object) {
  Font* record = FindFont(object);
  if (!record) return FALSE;
  // A second delete of the same handle returns FALSE, as Find no longer accepts the record.
  record->live = false;
  return TRUE;
}

// --- Icons.

HICON LoadIconA(HINSTANCE instance, LPCSTR name) {
  return static_cast<HICON>(LoadImageA(instance, name, IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
}

HANDLE LoadImageA(HINSTANCE, LPCSTR name, UINT type, int cx, int, UINT) {
  if (type != IMAGE_ICON || !name) return nullptr;
  IconTable table = ProgramIcons();
  const IconTemplate* found = nullptr;
  for (size_t i = 0; i < table.count && !found; i++) {
    const IconTemplate& row = table.rows[i];
    // An integer name is compared with the row's id, a string with its name; the first matching
    // row wins.
    if (IS_INTRESOURCE(name) ? row.id == reinterpret_cast<UINT_PTR>(name) : SameName(name, row.name))
      found = &row;
  }
  if (!found) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  // Only widths from 1 to 16 give the small icon; 0, negative values and 17 upwards give 32. The
  // height and the load flags play no part.
  int size = cx > 0 && cx <= 16 ? 16 : 32;
  // The key uses the row's id, so loading an icon by its name and by its number gives the same
  // handle.
  auto key = std::make_pair(found->id, size);
  if (auto it = gLoadedIcons.find(key); it != gLoadedIcons.end()) return it->second;
  Icon* record = nullptr;
  HICON icon = gIcons.Add<HICON>(&record);
  record->from = found;
  record->size = size;
  gLoadedIcons[key] = icon;
  return icon;
}

// The size is optional, and is left untouched when the handle isn't a live icon.
const IconTemplate* IconOf(HICON icon, int* size) {
  Icon* record = gIcons.Find(icon);
  if (!record) return nullptr;
  if (size) *size = record->size;
  return record->from;
}
