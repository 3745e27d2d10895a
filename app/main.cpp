// The program's entry point: hands the process's arguments to the platform
// layer and runs WinMain, whose result is the exit status, unless a signal
// stopped a batch: the program then ends by that signal.
#include "app/Orvex.h"
#include "foundation/OHeap.h"
#include "foundation/OXmlMemory.h"

int main(int argc, char** argv) {
  // Before anything can ask the XML library for memory.
  InstallXmlMemory();
  // Before the heap serves anything large.
  SettleProgramHeap();
  OpenClosedStandardStreams();
  SetProcessArguments(argc, argv);
  IgnoreWriteSignals();
  int status = WinMain(GetModuleHandleA(nullptr), nullptr, GetCommandTailA(), SW_SHOWNORMAL);
  // A batch that a signal stopped ends the program by that signal.
  EndByStopSignal();
  return status;
}
