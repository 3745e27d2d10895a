// Drives the headless window system as a person would: reads the controls
// and menus, queues input (clicks, ticks, selections, keys, the close box,
// menu commands, drops), answers modal dialogs from scripts by template and
// records them. One driver at a time; it resets the window system on both ends.
// It keeps the windows headless unless asked for the display.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/window.h"

class WindowDriver {
 public:
  using Script = std::function<void(WindowDriver&, HWND dialog)>;
  using Step = std::function<void(WindowDriver&)>;

  // Headless, with the test clock; on the display (when one is open, see
  // tests/support/Xvfb.h) the clock is the real one and modal dialogs wait
  // for the display's input unless scripted.
  enum class Mode { kHeadless, kDisplay };
  explicit WindowDriver(Mode mode = Mode::kHeadless);
  ~WindowDriver();
  WindowDriver(const WindowDriver&) = delete;
  WindowDriver& operator=(const WindowDriver&) = delete;

  // --- Reading.
  std::string Text(HWND dialog, int id) const;
  bool Checked(HWND dialog, int id) const;
  bool Enabled(HWND dialog, int id) const;
  bool Visible(HWND dialog, int id) const;
  std::vector<std::string> Items(HWND dialog, int id) const;  // combo, tab or list rows
  int Selection(HWND dialog, int id) const;                   // -1 for none
  int Progress(HWND dialog, int id) const;
  struct MenuEntry {
    std::string text;
    UINT id;
    UINT state;  // MF_GRAYED, MF_CHECKED, MF_SEPARATOR, MF_POPUP
    int depth;
  };
  // The menu's items, depth first.
  std::vector<MenuEntry> Menu(HMENU menu) const;
  const std::vector<ModalDialogRecord>& Modals() const { return modals_; }
  // The program's message windows shown so far (template "MessageWindow"), as
  // the person saw them once each was set up.
  struct Message {
    std::string caption;
    std::string text;
    std::string detail;
    HICON icon;                // the icon control's
    std::vector<int> buttons;  // the buttons shown, of 5903 to 5905
    INT_PTR answer;
  };
  std::vector<Message> Messages() const;
  // Their texts alone.
  std::vector<std::string> MessageTexts() const;
  // The texts of the confirmation windows shown so far (template "ConfirmWindow").
  std::vector<std::string> Questions() const;
  // Forgets the dialogs shown so far.
  void ForgetShown();
  const std::vector<FLASHWINFO>& Flashes() const { return flashes_; }

  // --- Acting: each queues one input message.
  void Click(HWND dialog, int id);
  void Tick(HWND dialog, int id) { Click(dialog, id); }
  void Choose(HWND dialog, int id, int index);  // combo box or tab
  void Row(HWND dialog, int id, int row);
  void DoubleClick(HWND dialog, int id, int row);
  void Key(HWND window, WPARAM key, LPARAM modifiers = 0);
  void CloseBox(HWND window);
  void MenuCommand(HWND window, WORD command);
  void DropFiles(HWND window, const std::vector<std::string>& paths);
  // Dispatches what is queued (and due) without waiting.
  void Pump();

  // --- Scripts and steps.
  void ScriptDialog(const std::string& templateName, Script script);
  // Scripts a click on the control as the answer of the next dialog of the template.
  void ScriptClick(const std::string& templateName, int id);
  // An unscripted dialog of this template takes its default answer without failing the test.
  void ExpectUnscripted(const std::string& templateName);
  // Every dialog of this template that no script answers is answered by its
  // default push button, quietly, without failing the test.
  void TakeDefaults(const std::string& templateName);
  // Run one by one whenever a loop would wait.
  void AddStep(Step step);
  bool Stalled() const { return stalled_; }

 private:
  static bool OnModal(HWND dialog, const char* templateName);
  static bool OnIdle();
  static void OnStall();

  std::map<std::string, std::vector<Script>> scripts_;
  std::vector<std::string> expected_;
  std::vector<std::string> defaults_;
  // What each modal dialog showed once set up, by its index in modals_.
  struct Looks {
    HICON icon = nullptr;
    std::vector<int> buttons;
  };
  std::map<size_t, Looks> looks_;
  std::vector<Step> steps_;
  std::vector<ModalDialogRecord> modals_;
  std::vector<FLASHWINFO> flashes_;
  bool stalled_ = false;
};
