// The About window: what closes it, the bold product name and its font's
// end, the version line, and a fresh window each time.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "app/OAboutWindow.h"
#include "tests/support/WindowDriver.h"

namespace {

// Opens the About window through ShowAbout, which returns only when the dialog has ended, so each
// test scripts the dialog beforehand. The script acts on the controls from inside the dialog; the
// recorded modals then show how it was answered and what it displayed. The last test calls the
// date formatting directly, without a window.
constexpr int kOk = 5306, kName = 5301, kVersion = 5302;

HFONT FontOf(HWND dialog, int id) {
  return reinterpret_cast<HFONT>(SendDlgItemMessageA(dialog, id, WM_GETFONT, 0, 0));
}

// GetObjectA fails on a deleted font, and the result is then -1. This is how a test learns that a
// font is gone.
LONG WeightOf(HFONT font) {
  LOGFONTA logical{};
  return GetObjectA(font, sizeof logical, &logical) == sizeof logical ? logical.lfWeight : -1;
}

struct Closer {
  const char* what;
  void (*act)(WindowDriver&, HWND);
  INT_PTR answer;
};

const Closer kClosers[] = {
    {"OK", [](WindowDriver& d, HWND w) { d.Click(w, kOk); }, kOk},
    {"Enter", [](WindowDriver& d, HWND w) { d.Key(w, VK_RETURN); }, kOk},
    {"close box", [](WindowDriver& d, HWND w) { d.CloseBox(w); }, 0},
    {"Alt+F4", [](WindowDriver& d, HWND w) { d.Key(w, VK_F4, KF_ALT_BIT); }, 0},
};

TEST(AboutWindow, OkEnterTheCloseBoxAndAltF4CloseIt) {
  for (const Closer& row : kClosers) {
    SCOPED_TRACE(row.what);
    WindowDriver driver;
    driver.ScriptDialog("AboutWindow", [&row](WindowDriver& d, HWND dialog) {
      // The global stays null even while the dialog is up, not just after it.
      EXPECT_EQ(gAboutWindow, nullptr);
      row.act(d, dialog);
    });
    ShowAbout();
    EXPECT_EQ(gAboutWindow, nullptr);
    ASSERT_EQ(driver.Modals().size(), 1u);
    EXPECT_EQ(driver.Modals()[0].answer, row.answer);
    EXPECT_FALSE(driver.Stalled());
  }
}

TEST(AboutWindow, EscapeDoesNotCloseIt) {
  WindowDriver driver;
  driver.ScriptDialog("AboutWindow", [](WindowDriver& d, HWND dialog) {
    d.Key(dialog, VK_ESCAPE);
    // A separate step, so that Escape has been handled before the check. The click on OK then ends
    // the dialog, or ShowAbout would not return.
    d.AddStep([dialog](WindowDriver& d) {
      EXPECT_TRUE(IsWindowVisible(dialog));
      d.Click(dialog, kOk);
    });
  });
  ShowAbout();
  ASSERT_EQ(driver.Modals().size(), 1u);
  EXPECT_EQ(driver.Modals()[0].answer, kOk);
}

TEST(AboutWindow, TheNameIsBoldAndItsFontGoesWithTheDialog) {
  WindowDriver driver;
  HFONT bold = nullptr;
  driver.ScriptDialog("AboutWindow", [&bold](WindowDriver& d, HWND dialog) {
    bold = FontOf(dialog, kName);
    // 700 is the weight of bold and 400 that of normal text.
    EXPECT_EQ(WeightOf(bold), 700);
    EXPECT_EQ(WeightOf(FontOf(dialog, kVersion)), 400);
    d.Click(dialog, kOk);
  });
  ShowAbout();
  ASSERT_NE(bold, nullptr);
  EXPECT_EQ(WeightOf(bold), -1) << "the bold font outlived its dialog";
}

TEST(AboutWindow, TheVersionLineCarriesTheBuildDateAndEachShowingIsFresh) {
  WindowDriver driver;
  for (int showing = 0; showing < 2; showing++) {
    driver.ScriptDialog("AboutWindow", [](WindowDriver& d, HWND dialog) {
      EXPECT_TRUE(std::regex_match(d.Text(dialog, kVersion),
                                   std::regex("Version 1\\.3 of [A-Z][a-z]{2} [1-9][0-9]? [0-9]{4}")))
          << d.Text(dialog, kVersion);
      d.Click(dialog, kOk);
    });
    ShowAbout();
    EXPECT_EQ(gAboutWindow, nullptr);
  }
  ASSERT_EQ(driver.Modals().size(), 2u);
  for (const ModalDialogRecord& record : driver.Modals()) {
    EXPECT_EQ(record.caption, "About Quillbarrow");
    ASSERT_EQ(record.texts.size(), 3u);
    // Finding the text at position 0 makes this a test of the beginning only.
    EXPECT_EQ(record.texts[1].rfind("Version 1.3 of ", 0), 0u);
  }
}

TEST(AboutWindow, TheBuildDateDropsThePaddingOfADayBelowTen) {
  char out[kBuildDateRoom];
  // The compiler's date pads a day below ten with a second space; the other date has none to drop.
  EXPECT_STREQ(FormatBuildDate("May  7 2007", out), "May 7 2007");
  EXPECT_STREQ(FormatBuildDate("Dec 18 2026", out), "Dec 18 2026");
}

}  // namespace
