// The file and folder picker on a display: FLTK's file chooser as the
// picker's back end, run by our own loop rather than FLTK's, so that timers
// and descriptors keep running while the person picks. Its OK button, its
// name field's Enter and its list follow the picker's mode: with files
// shown, it opens with an empty name field that has the keys, a file or a
// folder is an answer, but a folder only by OK (Return on a folder, typed
// or selected, enters it); with folders only, files are not listed and
// only a folder is an answer, Return taking it. A double click on a folder,
// or Return on "../", enters it and leaves the name field empty with the
// keys. A line above the list names the folder it lists. A name typed
// without a leading slash is in the folder shown. The keyboard works it
// all: Tab and the arrows move between the fields and along the list, which
// the focus marks; Return takes the name or the row. It opens centred over
// its owner.
#include <FL/Fl_Box.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_File_Browser.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_File_Input.H>
#include <FL/Fl_Menu_.H>
#include <FL/Fl_Return_Button.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/shell.h"
#include "platform/window.h"
#include "platform/window_fltk.h"
#include "platform/window_model.h"

namespace {

// Wakes the loop now and then to see whether the chooser has closed.
constexpr UINT kLookEvery = 50;

// The chooser's widgets that take part in the answer, with FLTK's own
// callbacks for what is left to them.
struct Widgets {
  Fl_Window* window = nullptr;
  Fl_File_Browser* list = nullptr;
  Fl_File_Input* name = nullptr;
  Fl_Return_Button* ok = nullptr;
  Fl_Choice* show = nullptr;     // the kinds of files listed
  Fl_Box* folderLine = nullptr;  // ours: the folder listed
  std::string folderShown;
  Fl_Callback* listCallback = nullptr;
  void* listData = nullptr;
  Fl_Callback* nameCallback = nullptr;
  void* nameData = nullptr;
};

std::unique_ptr<Fl_File_Chooser> gChooser;
Widgets gWidgets;
bool gFilesToo = false;
bool gTaken = false;
std::string gPath;
UINT_PTR gLook = 0;
HWND gOwner = nullptr;
bool gPlacedInOwnFrame = false;

// The folder the chooser shows, empty for none.
std::string ShownFolder() {
  const char* folder = gChooser->directory();
  return folder ? folder : "";
}

// A name in the chooser's folder, or a full path, as a full path without
// doubled or trailing slashes.
std::string FullPath(const char* name) {
  if (!name || !name[0]) return "";
  std::string path = name;
  if (path[0] != kPathSeparator) path = ShownFolder() + kPathSeparator + path;
  std::string clean;
  for (char c : path)
    if (c != kPathSeparator || clean.empty() || clean.back() != kPathSeparator) clean += c;
  while (clean.size() > 1 && clean.back() == kPathSeparator) clean.pop_back();
  return clean;
}

std::string TypedPath() { return FullPath(gWidgets.name->value()); }

bool IsFolder(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A folder, or with files shown an existing file too.
bool IsAnswer(const std::string& path) {
  struct stat st;
  if (path.empty() || stat(path.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) || (gFilesToo && S_ISREG(st.st_mode));
}

// The line names the folder listed; a path too long for it shows its end.
void UpdateFolderLine() {
  Fl_Box* line = gWidgets.folderLine;
  std::string folder = FullPath(gChooser->directory());
  if (!line || folder == gWidgets.folderShown) return;
  gWidgets.folderShown = folder;
  std::string label;
  for (char c : folder) {
    if (c == '@') label += c;  // a symbol's mark in a label
    label += c;
  }
  line->copy_label(label.c_str());
  fl_font(line->labelfont(), line->labelsize());
  bool fits = fl_width(folder.c_str()) + 8 <= line->w();
  line->align(FL_ALIGN_INSIDE | FL_ALIGN_CLIP | (fits ? FL_ALIGN_LEFT : FL_ALIGN_RIGHT));
  line->redraw();
}

void UpdateOk() {
  if (IsAnswer(TypedPath()))
    gWidgets.ok->activate();
  else
    gWidgets.ok->deactivate();
  UpdateFolderLine();
}

// The chooser's images (its new-folder button's icon) at the screen's
// resolution, copies of FLTK's own that go with the chooser.
std::vector<std::unique_ptr<Fl_Image>> gScaledImages;

Fl_Image* ScaledImage(Fl_Image* image) {
  gScaledImages.emplace_back(image->copy(ScaledPixels(image->w()), ScaledPixels(image->h())));
  return gScaledImages.back().get();
}

// Every widget's place, size, text and image at the screen's resolution, as
// the program's own windows have them: the chooser's layout is at 96 dpi.
void ScaleToScreen(Fl_Window* window) {
  if (ScreenResolution() == 96) return;
  auto scaled = [](int pixels) { return static_cast<int>(ScaledPixels(pixels)); };
  struct Place {
    Fl_Widget* widget;
    int x, y, w, h;
  };
  std::vector<Place> places;  // parents before their children
  auto collect = [&](auto& self, Fl_Group* group) -> void {
    for (int i = 0; i < group->children(); i++) {
      Fl_Widget* child = group->child(i);
      places.push_back({child, child->x(), child->y(), child->w(), child->h()});
      if (Fl_Group* inner = child->as_group()) self(self, inner);
    }
  };
  collect(collect, window);
  window->size(scaled(window->w()), scaled(window->h()));
  // A group that moves moves its children: each is placed after its parent.
  for (const Place& at : places) {
    at.widget->resize(scaled(at.x), scaled(at.y), scaled(at.w), scaled(at.h));
    at.widget->labelsize(scaled(at.widget->labelsize()));
    if (Fl_Image* image = at.widget->image()) at.widget->image(ScaledImage(image));
    if (auto* input = dynamic_cast<Fl_Input_*>(at.widget)) input->textsize(scaled(input->textsize()));
    if (auto* browser = dynamic_cast<Fl_Browser*>(at.widget)) browser->textsize(scaled(browser->textsize()));
    if (auto* menu = dynamic_cast<Fl_Menu_*>(at.widget)) menu->textsize(scaled(menu->textsize()));
  }
  if (auto* files = dynamic_cast<Fl_File_Browser*>(gWidgets.list)) files->textsize(files->textsize());
  for (const Place& at : places)
    if (Fl_Group* group = at.widget->as_group()) group->init_sizes();
  window->init_sizes();
}

// The label type of the chooser's preview: FLTK draws a folder there (a
// symbol label) at a size it sets for 96 dpi, each time the preview changes;
// that one is drawn at the screen's resolution, a text as FLTK sized it.
// After the window layer's own label type.
constexpr Fl_Labeltype kPreviewLabel = static_cast<Fl_Labeltype>(FL_FREE_LABELTYPE + 1);

Fl_Label PreviewLabel(const Fl_Label* label) {
  Fl_Label shown = *label;
  shown.type = FL_NORMAL_LABEL;
  if (label->value && label->value[0] == '@' && label->value[1] != '@')
    shown.size = ScaledPixels(label->size);
  return shown;
}

void DrawPreviewLabel(const Fl_Label* label, int x, int y, int w, int h, Fl_Align align) {
  PreviewLabel(label).draw(x, y, w, h, align);
}

void MeasurePreviewLabel(const Fl_Label* label, int& w, int& h) { PreviewLabel(label).measure(w, h); }

// The preview is the box beside the list, in the same group.
void ScalePreview() {
  Fl_Group* around = gWidgets.list->parent();
  if (ScreenResolution() == 96 || !around || around == gWidgets.window) return;
  Fl::set_labeltype(kPreviewLabel, DrawPreviewLabel, MeasurePreviewLabel);
  for (int i = 0; i < around->children(); i++)
    if (auto* box = dynamic_cast<Fl_Box*>(around->child(i))) box->labeltype(kPreviewLabel);
}

// Makes room above the list (and the preview beside it) for the folder line.
void AddFolderLine() {
  const int kLineHeight = ScaledPixels(22), kGap = ScaledPixels(3);
  Fl_Widget* below = gWidgets.list->parent() == gWidgets.window ? gWidgets.list : gWidgets.list->parent();
  Fl_Group* around = below->parent();
  if (!around || below->h() <= 3 * kLineHeight) return;
  int x = below->x(), y = below->y(), w = below->w(), h = below->h();
  below->resize(x, y + kLineHeight + kGap, w, h - kLineHeight - kGap);
  Fl_Box* line = new Fl_Box(FL_THIN_DOWN_BOX, x, y, w, kLineHeight, nullptr);
  line->labelsize(gWidgets.name->textsize());
  around->insert(*line, below);
  around->init_sizes();
  gWidgets.folderLine = line;
}

// Shows a folder entered from the list or the name field: the name field
// is emptied and takes the keys, so that the next Return takes only what
// the person names or selects there.
void Entered(const char* folder) {
  if (folder) gChooser->directory(folder);
  gWidgets.name->value("");
  gWidgets.name->take_focus();
  UpdateOk();
}

// Takes the path and closes the chooser, unless it is no answer.
void Take(const std::string& path) {
  if (!IsAnswer(path)) {
    fl_beep();
    return;
  }
  gPath = path;
  gTaken = true;
  gWidgets.window->hide();
}

void OnOk(Fl_Widget*, void*) { Take(TypedPath()); }

void OnName(Fl_Widget* widget, void*) {
  bool enter = Fl::event() == FL_KEYBOARD && (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter);
  if (enter) {
    if (gFilesToo && IsFolder(TypedPath()))
      Entered(TypedPath().c_str());
    else
      Take(TypedPath());
    return;
  }
  // FLTK's own handling completes a full path and follows it into folders,
  // but would make a bare name one in the working folder. A bare name that
  // ends in a slash and names a folder in the one shown goes into it, as a
  // full one does.
  std::string typed = gWidgets.name->value() ? gWidgets.name->value() : "";
  if (!typed.empty() && typed[0] == kPathSeparator) {
    gWidgets.nameCallback(widget, gWidgets.nameData);
  } else if (!typed.empty() && typed.back() == kPathSeparator && IsFolder(FullPath(typed.c_str()))) {
    Entered(FullPath(typed.c_str()).c_str());
  }
  UpdateOk();
}

// Centred over the owner's window, its frame and title bar within the
// screen's work area: the frame the window manager reports round the
// chooser, else round the owner, else the window layer's own. True when the
// chooser's own frame was known.
bool PlaceOver(HWND owner) {
  Fl_Window* window = gWidgets.window;
  RECT over{};
  if (!owner || !GetWindowRect(owner, &over)) return false;
  int left = kFrameWidth, right = kFrameWidth, top = kFrameWidth + kCaptionHeight, bottom = kFrameWidth;
  bool own = window->shown() && window_fltk::FrameExtents(fl_xid(window), &left, &right, &top, &bottom);
  if (!own) window_fltk::FrameExtents(DisplayWindowId(owner), &left, &right, &top, &bottom);
  int x = (over.left + over.right - window->w()) / 2, y = (over.top + over.bottom - window->h()) / 2;
  int wx, wy, ww, wh;
  Fl::screen_work_area(wx, wy, ww, wh, x, y);
  x = std::max(wx + left, std::min(x, wx + ww - right - window->w()));
  y = std::max(wy + top, std::min(y, wy + wh - bottom - window->h()));
  window->position(x, y);
  return own;
}

void OnList(Fl_Widget* widget, void*) {
  // A double click on a file answers with it; FLTK's own handling fills the
  // name field from a selected row, and enters a folder on a double click.
  if (Fl::event_clicks() && gWidgets.list->value() > 0) {
    std::string path = FullPath(gWidgets.list->text(gWidgets.list->value()));
    if (!IsFolder(path)) {
      Take(path);
      return;
    }
  }
  std::string before = ShownFolder();
  gWidgets.listCallback(widget, gWidgets.listData);
  if (before != ShownFolder()) Entered(nullptr);
  UpdateOk();
}

// The list's row after (or before) the selected one, selected as a click
// selects it; from the name field the focus goes to the list.
void StepList(int step) {
  Fl_File_Browser* list = gWidgets.list;
  if (list->size() == 0) return;
  int row = list->value();
  row = row <= 0 ? (step > 0 ? 1 : list->size()) : std::clamp(row + step, 1, list->size());
  list->take_focus();
  list->value(row);
  list->make_visible(row);
  // Only a single click: a double one would enter the folder.
  int clicks = Fl::e_clicks;
  Fl::e_clicks = 0;
  OnList(list, nullptr);
  Fl::e_clicks = clicks;
}

// The keys FLTK's chooser leaves undone: Up and Down from the name field, or
// along the list, step the list's selection; Return on the list takes its
// row, as OK takes the name its selection wrote, and on "../" goes up; with
// files shown it enters a folder's row.
bool ChooserKey(int key) {
  Fl_Widget* focus = Fl::focus();
  bool inName = focus == gWidgets.name, inList = focus == gWidgets.list;
  if ((key == FL_Down || key == FL_Up) && (inName || inList)) {
    StepList(key == FL_Down ? 1 : -1);
    return true;
  }
  if ((key == FL_Enter || key == FL_KP_Enter) && inList && gWidgets.list->value() > 0) {
    const char* row = gWidgets.list->text(gWidgets.list->value());
    if (row && std::strcmp(row, "../") == 0) {
      // The row of the folder above goes up to it.
      std::string folder = FullPath(gChooser->directory());
      size_t slash = folder.rfind(kPathSeparator);
      folder =
          slash == 0 || slash == std::string::npos ? std::string(1, kPathSeparator) : folder.substr(0, slash);
      Entered(folder.c_str());
      return true;
    }
    if (gFilesToo && IsFolder(FullPath(row)))
      Entered(FullPath(row).c_str());
    else
      Take(FullPath(row));
    return true;
  }
  return false;
}

// Finds the chooser's widgets among the window's descendants.
void Collect(Fl_Group* group) {
  for (int i = 0; i < group->children(); i++) {
    Fl_Widget* child = group->child(i);
    if (auto* list = dynamic_cast<Fl_File_Browser*>(child)) gWidgets.list = list;
    if (auto* name = dynamic_cast<Fl_File_Input*>(child)) gWidgets.name = name;
    if (auto* ok = dynamic_cast<Fl_Return_Button*>(child)) gWidgets.ok = ok;
    if (auto* show = dynamic_cast<Fl_Choice*>(child)) gWidgets.show = show;
    if (Fl_Group* inner = child->as_group()) Collect(inner);
  }
}

bool Open(const PickerRequest& request) {
  window_fltk::Exchange exchange;
  gFilesToo = (request.flags & BIF_BROWSEINCLUDEFILES) != 0;
  gTaken = false;
  gPath.clear();
  // The folder type lets a folder be the answer; with files shown its list
  // holds the files too.
  gChooser = std::make_unique<Fl_File_Chooser>(request.startFolder.c_str(), "*", Fl_File_Chooser::DIRECTORY,
                                               request.title.c_str());
  gWidgets = Widgets{};
  gWidgets.window = gChooser->showHiddenButton->window();
  Collect(gWidgets.window);
  if (!gWidgets.list || !gWidgets.name || !gWidgets.ok) {
    gChooser.reset();
    return false;
  }
  gWidgets.list->filetype(gFilesToo ? Fl_File_Browser::FILES : Fl_File_Browser::DIRECTORIES);
  gWidgets.listCallback = gWidgets.list->callback();
  gWidgets.listData = gWidgets.list->user_data();
  gWidgets.list->callback(OnList);
  gWidgets.nameCallback = gWidgets.name->callback();
  gWidgets.nameData = gWidgets.name->user_data();
  gWidgets.name->callback(OnName);
  gWidgets.ok->callback(OnOk);
  ScaleToScreen(gWidgets.window);
  // FLTK draws its check buttons' marks, and its drop-down list's button and
  // arrow, at their 96-dpi size.
  if (ScreenResolution() != 96) {
    window_fltk::CheckBoxInPlaceOf(gChooser->previewButton);
    window_fltk::CheckBoxInPlaceOf(gChooser->showHiddenButton);
    if (gWidgets.show) window_fltk::DropDownInPlaceOf(gWidgets.show);
  }
  ScalePreview();
  AddFolderLine();
  PlaceOver(request.owner);
  // The program's own windows draw their focus themselves; the chooser
  // shows FLTK's while it is open.
  Fl::visible_focus(1);
  window_fltk::ShowOwnedWindow(gWidgets.window, request.owner, true, ChooserKey);
  gChooser->show();  // lists the folder, and places the window under the pointer
  gOwner = request.owner;
  gPlacedInOwnFrame = PlaceOver(request.owner);
  // With files shown nothing is named at first: Return alone takes nothing,
  // and what is typed is the whole name.
  // With folders only the field holds the folder, selected, so that what is
  // typed replaces it.
  if (gFilesToo) {
    gWidgets.name->value("");
    gWidgets.name->take_focus();
  } else {
    gWidgets.name->take_focus();
    gWidgets.name->position(gWidgets.name->size(), 0);
  }
  UpdateOk();
  gLook = SetTimer(nullptr, 0, kLookEvery, nullptr);
  return true;
}

bool Answered(bool* cancelled, std::string* path) {
  window_fltk::Exchange exchange;
  // Placed again once the window manager tells the chooser's own frame.
  if (gChooser->shown() && !gPlacedInOwnFrame) gPlacedInOwnFrame = PlaceOver(gOwner);
  if (gChooser->shown()) {
    UpdateFolderLine();  // FLTK's own handling may have gone to another folder
    return false;
  }
  *cancelled = !gTaken;
  *path = gTaken ? gPath : "";
  return true;
}

void Close() {
  window_fltk::Exchange exchange;
  KillTimer(nullptr, gLook);
  gLook = 0;
  window_fltk::HideOwnedWindow(gWidgets.window);
  Fl::visible_focus(0);
  // The marks FLTK drew meanwhile on the program's windows go: each shows
  // only its own.
  for (Fl_Window* window = Fl::first_window(); window; window = Fl::next_window(window))
    if (window != gWidgets.window) window->redraw();
  gChooser->hide();
  gChooser.reset();
  gScaledImages.clear();
  gWidgets = Widgets{};
}

}  // namespace

const PickerBackEnd window_fltk::kPicker = {Open, Answered, Close};
