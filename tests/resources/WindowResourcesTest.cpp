// The program's dialog templates, menus, accelerators and icons against the
// tables they were made from.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "tests/support/WindowDriver.h"

namespace {

// Returns TRUE for WM_INITDIALOG alone, so every other message gets the default handling and the
// controls keep what their template gave them.
INT_PTR Quiet(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

struct TemplateCase {
  const char* lookup;  // in another case than the template's own
  const char* caption;
  // In dialog units; the test scales them to pixels before it compares them with the client area.
  int16_t cx, cy;
  DWORD style;
  // Compared as a whole with the children in their own order, so a reordered template fails as
  // well as a missing control. The order need not be numeric: Progress has 5204 after 5206.
  std::vector<int> ids;
};

TEST(WindowResourcesTest, SixTemplatesFoundRegardlessOfCase) {
  WindowDriver driver;
  const TemplateCase cases[] = {
      {"MAINWINDOW",
       "Quillbarrow",
       180,
       140,
       0x80CA0040,
       {5000, 5001, 5002, 5003, 5004, 5005, 5006, 5007, 5008, 5009, 5010}},
      {"progwindow", "Progress", 227, 91, 0x80C808C0, {5200, 5201, 5202, 5203, 5205, 5206, 5204}},
      {"MessageWINDOW", "Message", 245, 98, 0x80C808C0, {5900, 5901, 5902, 5903, 5904, 5905}},
      {"confirmwindow", "Confirmation", 197, 81, 0x80C808C0, {6000, 6001, 6002, 6003, 6004}},
      {"PREFWINDOW", "Preferences", 227, 110, 0x80C808C0, {5100, 5101, 5103, 5121, 5104, 5122, 5105,
                                                           5106, 5107, 5123, 5108, 5109, 5110, 5124,
                                                           5111, 5112, 5113, 5114, 5115, 5116, 5117}},
      {"aboutWindow", "About Quillbarrow", 220, 96, 0x80C808C0, {5306, 5300, 5301, 5302, 5304}},
  };
  for (const TemplateCase& c : cases) {
    SCOPED_TRACE(c.lookup);
    HWND dialog = CreateDialogParamA(nullptr, c.lookup, nullptr, Quiet, 0);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(driver.Text(dialog, 0), c.caption);
    EXPECT_EQ(WindowStyle(dialog), c.style);
    RECT client{};
    GetClientRect(dialog, &client);
    // A base unit of 6 by 13 pixels: four horizontal units make 6 pixels, eight vertical ones 13.
    // Both divisions round down, so the main window's 180 by 140 units give 270 by 227 pixels
    // (1820 / 8 is 227.5).
    EXPECT_EQ(client.right, c.cx * 3 / 2);
    EXPECT_EQ(client.bottom, c.cy * 13 / 8);
    std::vector<int> ids;
    for (HWND child : ChildWindows(dialog)) ids.push_back(GetDlgCtrlID(child));
    EXPECT_EQ(ids, c.ids);
    DestroyWindow(dialog);
  }
  const DialogTemplate* main = FindDialogTemplate("MainWindow");
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->exStyle, WS_EX_ACCEPTFILES);
  // The escaped bytes are the trade mark sign in UTF-8, not in a Windows code page.
  EXPECT_STREQ(FindDialogTemplate("aboutwindow")->items[2].text, "Quillbarrow\xE2\x84\xA2");
  EXPECT_STREQ(FindDialogTemplate("PrefWindow")->items[20].className, WC_COMBOBOXA);
  EXPECT_EQ(FindDialogTemplate("PrefWindow")->items[20].style & WS_VSCROLL, WS_VSCROLL);
  // Button types are numbers in the low bits, not separate flags, so the type is masked out and
  // compared whole.
  EXPECT_EQ(FindDialogTemplate("ConfirmWindow")->items[4].style & BS_TYPEMASK, BS_AUTOCHECKBOX);
  EXPECT_EQ(FindDialogTemplate("NoSuchWindow"), nullptr);
}

// The dialog's result is the id of the control that sent the command, which lets the caller tell
// which button was taken.
INT_PTR EndOnCommand(HWND window, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_COMMAND) EndDialog(window, LOWORD(wParam));
  return message == WM_INITDIALOG || message == WM_COMMAND;
}

TEST(WindowResourcesTest, UnscriptedModalsTakeTheirDefaultButtons) {
  WindowDriver driver;
  struct Case {
    const char* name;
    INT_PTR answer;
  };
  for (const Case& c :
       {Case{"MessageWindow", 5903}, {"ConfirmWindow", 6002}, {"PrefWindow", 5100}, {"AboutWindow", 5306}}) {
    driver.ExpectUnscripted(c.name);
    testing::internal::CaptureStderr();
    EXPECT_EQ(DialogBoxParamA(nullptr, c.name, nullptr, EndOnCommand, 0), c.answer) << c.name;
    std::string err = testing::internal::GetCapturedStderr();
    // Just the first line of the captured text has to be the caption; without a line feed, find
    // gives npos and the whole text is compared.
    EXPECT_EQ(err.substr(0, err.find('\n')), FindDialogTemplate(c.name)->caption);
  }
  ASSERT_EQ(driver.Modals().size(), 4u);
  // Modals are recorded in the order they ran, so index 1 is ConfirmWindow.
  EXPECT_EQ(driver.Modals()[1].texts, std::vector<std::string>{"Static Text"});
}

// Writes one line per entry, indented by a space for each level: a command as text and id, a popup
// as text alone, a separator as "-". Open, at depth 1, becomes " &Open...\tCtrl+O 20101".
std::string Flatten(WindowDriver& driver, HMENU menu) {
  std::string text;
  for (const WindowDriver::MenuEntry& e : driver.Menu(menu)) {
    text += std::string(static_cast<size_t>(e.depth), ' ');
    if (e.state & MF_SEPARATOR)
      text += "-";
    else
      text += e.text + (e.state & MF_POPUP ? "" : " " + std::to_string(e.id));
    text += "\n";
  }
  return text;
}

// Part of both menus' expected text, so a change here changes what is expected of each.
constexpr char kEdit[] =
    "&Edit\n &Undo\tCtrl+u 20201\n -\n Cu&t\tCtrl+x 20204\n &Copy\tCtrl+c 20205\n Paste\tCtrl+v 20206\n"
    " &Delete\tDEL 20207\n -\n Preferences... 20210\n";

TEST(WindowResourcesTest, MenusByteForByte) {
  WindowDriver driver;
  HMENU full = LoadMenuA(nullptr, "fullmenu");
  ASSERT_NE(full, nullptr);
  // Equality of the whole text also fixes the order, the ampersands, the tabs and the places of
  // the separators.
  EXPECT_EQ(Flatten(driver, full),
            std::string("&File\n &Open...\tCtrl+O 20101\n -\n &Test... 20104\n -\n E&xit\tCtrl+Q 20106\n") +
                kEdit +
                "&Help\n About Quillbarrow... 20599\n&Target\n RTF 20301\n TEXT 20302\n Unicode 20303\n"
                "&Message\n Default 20401\n Warning 20402\n Error 20403\n Critical 20404\n");
  // The shorter menu: no Test command, and neither the Target nor the Message popup.
  HMENU main = LoadMenuA(nullptr, "MainMenu");
  EXPECT_EQ(Flatten(driver, main), std::string("&File\n &Open...\tCtrl+O 20101\n -\n E&xit\tCtrl+Q 20106\n") +
                                       kEdit + "&Help\n About Quillbarrow... 20599\n");
}

TEST(WindowResourcesTest, AcceleratorsOfBothMenus) {
  WindowDriver driver;
  HWND window = CreateDialogParamA(nullptr, "MainWindow", nullptr, Quiet, 0);
  for (const char* name : {"FullMenu", "MainMenu"}) {
    SCOPED_TRACE(name);
    HACCEL keys = LoadAcceleratorsA(nullptr, name);
    ASSERT_NE(keys, nullptr);
    struct Key {
      WPARAM key;
      LPARAM modifiers;
      // 0 means that the key must not be translated.
      WORD command;
    };
    // The last rows check that modifiers have to match exactly: O without Ctrl and Delete with
    // Ctrl give no command.
    const Key table[] = {{'O', KF_CONTROL_BIT, 20101},  {'Q', KF_CONTROL_BIT, 20106},
                         {'Z', KF_CONTROL_BIT, 20201},  {'X', KF_CONTROL_BIT, 20204},
                         {'C', KF_CONTROL_BIT, 20205},  {'V', KF_CONTROL_BIT, 20206},
                         {VK_DELETE, 0, 20207},         {'O', 0, 0},
                         {VK_DELETE, KF_CONTROL_BIT, 0}};
    for (const Key& k : table) {
      MSG msg{window, WM_KEYDOWN, k.key, k.modifiers, 0, {0, 0}};
      ASSERT_EQ(TranslateAcceleratorA(window, keys, &msg), k.command ? 1 : 0) << k.key;
      MSG posted{};
      if (k.command) {
        // Taking the message out leaves the queue clear for the next key, whose command would
        // otherwise be found behind this one.
        ASSERT_TRUE(PeekMessageA(&posted, nullptr, 0, 0, PM_REMOVE));
        // The high word 1 marks a command that came from an accelerator; a menu choice would have
        // 0 there.
        EXPECT_EQ(posted.wParam, MAKEWPARAM(k.command, 1));
      }
    }
  }
  DestroyWindow(window);
}

TEST(WindowResourcesTest, IconsAreWholeDrawings) {
  WindowDriver driver;
  for (WORD id : {WORD{100}, WORD{101}, IDI_HAND, IDI_ASTERISK, IDI_EXCLAMATION, IDI_QUESTION}) {
    SCOPED_TRACE(id);
    HICON icon = LoadIconA(nullptr, MAKEINTRESOURCEA(id));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(LoadIconA(nullptr, MAKEINTRESOURCEA(id)), icon);  // shared
    int size = 0;
    const IconTemplate* from = IconOf(icon, &size);
    ASSERT_NE(from, nullptr);
    EXPECT_EQ(size, 32);
    for (auto [rows, side] : {std::pair{from->large, 32}, std::pair{from->small, 16}}) {
      int width = 0, height = 0, colours = 0, perPixel = 0;
      // The drawings are in XPM form: the first string holds width, height, number of colours and
      // characters per pixel.
      ASSERT_EQ(std::sscanf(rows[0], "%d %d %d %d", &width, &height, &colours, &perPixel), 4);
      EXPECT_EQ(width, side);
      EXPECT_EQ(height, side);
      EXPECT_EQ(perPixel, 1);
      bool drawn = false;
      for (int y = 0; y < height; y++) {
        // Pixel rows follow the header and one string per colour; with 3 colours, row 0 is
        // rows[4].
        const char* row = rows[1 + colours + y];
        ASSERT_EQ(std::strlen(row), static_cast<size_t>(width));
        // Spaces count as blank. A row of nothing else has a span equal to its length, so one
        // other character anywhere makes the icon drawn.
        drawn = drawn || std::strspn(row, " ") != std::strlen(row);
      }
      EXPECT_TRUE(drawn);
    }
  }
  // Asking for 16 by 16 must give the same icon resource at its small size, where LoadIconA above
  // gave 32.
  HANDLE small = LoadImageA(nullptr, MAKEINTRESOURCEA(100), IMAGE_ICON, 16, 16, LR_SHARED | LR_DEFAULTSIZE);
  int size = 0;
  EXPECT_EQ(IconOf(static_cast<HICON>(small), &size)->id, 100);
  EXPECT_EQ(size, 16);
  EXPECT_EQ(LoadIconA(nullptr, MAKEINTRESOURCEA(4242)), nullptr);
  EXPECT_NE(LoadIconA(nullptr, "MainWindow"), nullptr);
  // The message window's icon control starts with the question icon.
  HWND message = CreateDialogParamA(nullptr, "MessageWindow", nullptr, Quiet, 0);
  HICON shown = reinterpret_cast<HICON>(SendDlgItemMessageA(message, 5900, STM_GETICON, 0, 0));
  EXPECT_EQ(IconOf(shown, nullptr)->id, IDI_QUESTION);
  DestroyWindow(message);
}

}  // namespace
