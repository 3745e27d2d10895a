// The program's dialog templates, as tables of controls in dialog units.
// A static icon's text names its icon resource ("#100" is the ordinal 100); a
// static picture's text names its bitmap.
#include "platform/window.h"

namespace {

// Pop-up, caption, system menu, modal frame, centred, with the dialog font.
constexpr DWORD kModalStyle = 0x80C808C0;
// Ties the hexadecimal constant to the named flags at compile time. The sum is 0x80000000 for the
// pop-up, 0x00C00000 for the caption, 0x00080000 for the system menu, then 0x0800 for DS_CENTER,
// 0x80 for DS_MODALFRAME and 0x40 for DS_SETFONT. A changed digit, or a flag added on one side
// only, stops the build.
static_assert(kModalStyle == (WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SETFONT));
// The templates below pair this face with size 8. Win32 derives dialog units from the dialog's
// font, so another face or size rescales the coordinates and sizes of each control along with its
// text.
constexpr char kFont[] = "MS Sans Serif";
// Visible and nothing else: no tab stop, so the keyboard passes over pictures, group boxes and the
// progress bar. A control created without WS_VISIBLE stays hidden until code shows it.
constexpr DWORD kV = WS_VISIBLE;
// WS_TABSTOP is what lets the Tab key reach the button; the style has to be given for each
// control, as it is not implied by the class.
constexpr DWORD kButton = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
// The default button is the one the Enter key presses while no other push button has the focus, so
// a dialog should hold at most one. The four templates that use this style have one each; the main
// and progress windows have none.
constexpr DWORD kDefault = WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON;
// An automatic check box flips its own mark when clicked, so a click handler must read the state
// and not toggle it, or the two changes would cancel out.
constexpr DWORD kCheck = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
// SS_LEFT wraps its text at the right edge and cuts it at the bottom, so a label's height decides
// how many lines show. WS_GROUP starts a new group at each label, which ends the reach of the
// arrow keys from the controls before it.
constexpr DWORD kLabel = WS_VISIBLE | WS_GROUP | SS_LEFT;
// A drop-down list takes a choice from its entries and no typed text. For such a box the height in
// the template covers the opened list too, which is why the rows below say 60 while the closed box
// takes about one line.
constexpr DWORD kList = WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST;

// Each row is id, class, style, x, y, width, height and text. The group boxes are plain siblings
// of what they frame, so the framing is arithmetic alone: the box 5002 spans 200 to 310 across and
// 65 to 130 down, and its check boxes lie within 205 to 295 and 81 to 120. Moving a box does not
// move its contents. The picture's text must match a name in the icon table.
const DialogItemTemplate kMainWindow[] = {
    {5000, WC_STATICA, kV | SS_BITMAP, 50, 10, 130, 80, "MAINWINDOW"},
    {5001, WC_STATICA, kV | SS_CENTER, 10, 100, 160, 30,
     "Your files will be converted to RTF, and then open by MS Word"},
    {5002, WC_BUTTONA, kV | BS_GROUPBOX, 200, 65, 110, 65, "Available Options:"},
    {5003, WC_BUTTONA, kCheck, 205, 81, 90, 10, "Dump XParamBlocks"},
    {5004, WC_BUTTONA, kCheck, 205, 95, 90, 10, "Show Intermediate XML"},
    {5005, WC_BUTTONA, kCheck, 205, 110, 90, 10, "Show Final Document"},
    {5006, WC_BUTTONA, kV | BS_GROUPBOX, 10, 140, 300, 117, "Recent Files:"},
    {5007, WC_LISTVIEWA, kV | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_NOCOLUMNHEADER, 20,
     155, 280, 70, "Recent Files"},
    {5008, WC_BUTTONA, kButton, 20, 235, 50, 14, "Convert"},
    {5009, WC_BUTTONA, kButton, 140, 235, 50, 14, "Reveal"},
    {5010, WC_BUTTONA, kButton, 250, 235, 50, 14, "Remove"},
};

// The labels start empty and show nothing until text is set by id. Rows are not in id order: 5204,
// the one tab stop, comes last. Label 5203 is 30 units high where its neighbours have 10, which
// leaves room for wrapped text. The progress bar's class belongs to the common controls, which
// must be registered before the dialog is created.
const DialogItemTemplate kProgWindow[] = {
    {5200, WC_STATICA, kLabel, 5, 5, 150, 10, ""},      {5201, WC_STATICA, kLabel, 165, 5, 50, 10, ""},
    {5202, WC_STATICA, kLabel, 5, 20, 50, 10, ""},      {5203, WC_STATICA, kLabel, 65, 20, 155, 30, ""},
    {5205, PROGRESS_CLASSA, kV, 65, 60, 160, 10, ""},   {5206, WC_STATICA, kLabel, 65, 75, 155, 9, ""},
    {5204, WC_BUTTONA, kButton, 5, 60, 50, 14, "Stop"},
};

// The icon text "#32514" is the ordinal that Win32 calls IDI_QUESTION, for which the icon table
// has a drawing. Label 5902 has height 0 and shows nothing until it is given one. Two buttons
// carry the caption "Cancel", so code must tell 5904 and 5905 apart by id.
const DialogItemTemplate kMessageWindow[] = {
    {5900, WC_STATICA, kV | SS_ICON, 7, 8, 21, 20, "#32514"},
    {5901, WC_STATICA, kLabel, 35, 8, 200, 100, ""},
    {5902, WC_STATICA, kLabel, 35, 60, 200, 0, ""},
    {5903, WC_BUTTONA, kDefault, 190, 80, 50, 14, "OK"},
    {5904, WC_BUTTONA, kButton, 130, 80, 50, 14, "Cancel"},
    {5905, WC_BUTTONA, kButton, 30, 80, 50, 14, "Cancel"},
};

// The buttons have ids of their own, not IDOK and IDCANCEL, so a dialog procedure has to compare
// with 6002 and 6003. The Esc key still arrives as IDCANCEL, which matches no control here.
// "Static Text" is what the label shows until its text is set.
const DialogItemTemplate kConfirmWindow[] = {
    {6000, WC_STATICA, kV | SS_ICON, 7, 8, 20, 20, "#32514"},
    {6001, WC_STATICA, kLabel, 35, 8, 150, 25, "Static Text"},
    {6002, WC_BUTTONA, kDefault, 141, 60, 50, 14, "Yes"},
    {6003, WC_BUTTONA, kButton, 86, 60, 50, 14, "No"},
    {6004, WC_BUTTONA, kCheck, 35, 41, 77, 10, "Don't ask me again"},
};

// Five groups of controls share the area inside the tab control, each starting at y 30 with 5121,
// 5122, 5107, 5110 or 5114. They are siblings of the tab control, not its children, and are all
// created visible, so switching a tab has to show one group and hide the others by id. A control
// added to a page must join its group there too. OK and Cancel sit below the tab area, which ends
// at y 85, and belong to no page.
const DialogItemTemplate kPrefWindow[] = {
    {5100, WC_BUTTONA, kDefault, 5, 90, 50, 14, "OK"},
    {5101, WC_BUTTONA, kButton, 60, 90, 50, 14, "Cancel"},
    {5103, WC_TABCONTROLA, kV | WS_TABSTOP | TCS_HOTTRACK, 5, 5, 215, 80, ""},
    {5121, WC_STATICA, kLabel, 10, 30, 40, 10, "Convert to:"},
    {5104, WC_COMBOBOXA, kList, 55, 28, 140, 60, ""},
    {5122, WC_STATICA, kLabel, 10, 30, 50, 10, "Save files in:"},
    {5105, WC_COMBOBOXA, kList, 60, 28, 145, 60, ""},
    {5106, WC_STATICA, kLabel, 10, 45, 190, 25, ""},
    {5107, WC_BUTTONA, kCheck, 10, 30, 195, 10, "Open converted files"},
    {5123, WC_STATICA, kLabel, 10, 47, 40, 10, "Open with:"},
    {5108, WC_COMBOBOXA, kList, 50, 45, 155, 60, ""},
    {5109, WC_STATICA, kLabel, 10, 62, 190, 20, ""},
    {5110, WC_BUTTONA, kCheck, 10, 30, 195, 10, "Keep log files"},
    {5124, WC_STATICA, kLabel, 10, 47, 45, 10, "Save log in:"},
    {5111, WC_COMBOBOXA, kList, 60, 45, 120, 60, ""},
    {5112, WC_STATICA, kLabel, 10, 62, 190, 20, ""},
    {5113, WC_BUTTONA, kButton, 185, 45, 30, 14, "Open"},
    {5114, WC_STATICA, kLabel, 10, 30, 195, 10, "When the conversion is done:"},
    {5115, WC_BUTTONA, kCheck, 10, 47, 60, 10, "Play sound:"},
    {5116, WC_BUTTONA, kCheck, 10, 62, 60, 10, "Display alert"},
    {5117, WC_COMBOBOXA, kList | WS_VSCROLL, 70, 45, 125, 60, ""},
};

// The button stands first although its id is the highest; it is the only tab stop. The icon text
// "#100" is the ordinal of the first entry in the icon table. The bytes E2 84 A2 are the trade
// mark sign in UTF-8, so captions have to be read as UTF-8. The literal ends right after them,
// because a hexadecimal digit following would be taken into the escape.
const DialogItemTemplate kAboutWindow[] = {
    {5306, WC_BUTTONA, kDefault, 160, 5, 50, 14, "OK"},
    {5300, WC_STATICA, kV | SS_ICON, 7, 8, 20, 20, "#100"},
    {5301, WC_STATICA, kV | SS_LEFT, 40, 8, 105, 8, "Quillbarrow\xE2\x84\xA2"},
    {5302, WC_STATICA, kV | SS_LEFT, 40, 18, 105, 8, "version"},
    {5304, WC_STATICA, kV | SS_LEFT, 40, 58, 105, 8, "Made by the Quillbarrow developers"},
};

// Each row is name, caption, style, extended style, x, y, width, height, font, size, controls and
// their count. The count comes from std::size, so a control added to an array needs no change
// here. The main window alone has a minimise box and WS_EX_ACCEPTFILES, which lets files be
// dropped on it, and it is placed at 10, 10. The others have DS_CENTER, so their 0, 0 is not where
// they appear.
const DialogTemplate kTemplates[] = {
    {"MainWindow", "Quillbarrow", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_SETFONT,
     WS_EX_ACCEPTFILES, 10, 10, 180, 140, kFont, 8, kMainWindow, std::size(kMainWindow)},
    {"ProgWindow", "Progress", kModalStyle, 0, 0, 0, 227, 91, kFont, 8, kProgWindow, std::size(kProgWindow)},
    {"MessageWindow", "Message", kModalStyle, 0, 0, 0, 245, 98, kFont, 8, kMessageWindow,
     std::size(kMessageWindow)},
    {"ConfirmWindow", "Confirmation", kModalStyle, 0, 0, 0, 197, 81, kFont, 8, kConfirmWindow,
     std::size(kConfirmWindow)},
    {"PrefWindow", "Preferences", kModalStyle, 0, 0, 0, 227, 110, kFont, 8, kPrefWindow,
     std::size(kPrefWindow)},
    {"AboutWindow", "About Quillbarrow", kModalStyle, 0, 0, 0, 220, 96, kFont, 8, kAboutWindow,
     std::size(kAboutWindow)},
};

}  // namespace

// Hands out a pointer to the static table with its count, now six. Nothing is copied or allocated,
// so the caller frees nothing and the pointers stay good while the program runs.
DialogTemplateTable ProgramDialogTemplates() { return {kTemplates, std::size(kTemplates)}; }
