// The program's menus and accelerator tables: "FullMenu" in developer mode,
// "MainMenu" otherwise. Item texts carry the shortcut after a tab.
#include "platform/window.h"

namespace {

constexpr UINT kPopup = MF_POPUP;
constexpr UINT kItem = MF_STRING;
constexpr UINT kLine = MF_SEPARATOR;

// Nine rows shared by both menus. The last row has no trailing comma, so each use supplies it.
// Rows marked 0 open a popup, and the rows marked 1 after it are its entries.
#define QB_EDIT_MENU                                                                                   \
  {0, kPopup, 0, "&Edit"}, {1, kItem, 20201, "&Undo\tCtrl+u"}, {1, kLine, 0, nullptr},                 \
      {1, kItem, 20204, "Cu&t\tCtrl+x"}, {1, kItem, 20205, "&Copy\tCtrl+c"},                           \
      {1, kItem, 20206, "Paste\tCtrl+v"}, {1, kItem, 20207, "&Delete\tDEL"}, {1, kLine, 0, nullptr}, { \
    1, kItem, 20210, "Preferences..."                                                                  \
  }

// Adds Test, Target and Message to what kMainMenu offers. A command found in both menus must keep
// one id, because both use the same kKeys.
const MenuTemplateItem kFullMenu[] = {
    {0, kPopup, 0, "&File"},
    {1, kItem, 20101, "&Open...\tCtrl+O"},
    {1, kLine, 0, nullptr},
    {1, kItem, 20104, "&Test..."},
    {1, kLine, 0, nullptr},
    {1, kItem, 20106, "E&xit\tCtrl+Q"},
    QB_EDIT_MENU,
    {0, kPopup, 0, "&Help"},
    {1, kItem, 20599, "About Quillbarrow..."},
    {0, kPopup, 0, "&Target"},
    {1, kItem, 20301, "RTF"},
    {1, kItem, 20302, "TEXT"},
    {1, kItem, 20303, "Unicode"},
    {0, kPopup, 0, "&Message"},
    {1, kItem, 20401, "Default"},
    {1, kItem, 20402, "Warning"},
    {1, kItem, 20403, "Error"},
    {1, kItem, 20404, "Critical"},
};

const MenuTemplateItem kMainMenu[] = {
    {0, kPopup, 0, "&File"},
    {1, kItem, 20101, "&Open...\tCtrl+O"},
    {1, kLine, 0, nullptr},
    {1, kItem, 20106, "E&xit\tCtrl+Q"},
    QB_EDIT_MENU,
    {0, kPopup, 0, "&Help"},
    {1, kItem, 20599, "About Quillbarrow..."},
};

#undef QB_EDIT_MENU

// With FVIRTKEY the letter is a virtual key code, which for letters equals the uppercase
// character. A lowercase 'o' is 0x6F, the code of the keypad's divide key.
const ACCEL kKeys[] = {
    {FVIRTKEY | FCONTROL, 'O', 20101},
    {FVIRTKEY | FCONTROL, 'Q', 20106},
    {FVIRTKEY | FCONTROL, 'Z', 20201},
    {FVIRTKEY | FCONTROL, 'X', 20204},
    {FVIRTKEY | FCONTROL, 'C', 20205},
    {FVIRTKEY | FCONTROL, 'V', 20206},
    {FVIRTKEY, static_cast<WORD>(VK_DELETE), 20207},
};

// The row counts come from the arrays, so a new menu row needs no change here. A name needs its
// twin in kAccelerators to have shortcuts.
const MenuTemplate kMenus[] = {
    {"FullMenu", kFullMenu, std::size(kFullMenu)},
    {"MainMenu", kMainMenu, std::size(kMainMenu)},
};
const AcceleratorTemplate kAccelerators[] = {
    {"FullMenu", kKeys, std::size(kKeys)},
    {"MainMenu", kKeys, std::size(kKeys)},
};

}  // namespace

MenuResourceTable ProgramMenuResources() {
  // The arrays have static storage, so what is returned stays valid for the program's whole run.
  return {kMenus, std::size(kMenus), kAccelerators, std::size(kAccelerators)};
}
