// The program's entry point: hands the process's arguments to the platform
// layer and runs WinMain, whose result is the exit status, unless a signal
// stopped a batch: the program then ends by that signal.
#include <malloc.h>

#include "app/Orvex.h"
#include "foundation/OXmlMemory.h"

int main(int argc, char** argv) {
  // Before anything can ask the XML library for memory.
  InstallXmlMemory();
  // A batch lets go of each file's trees and buffers at its end and builds
  // the next file's at once: what is freed stays with the process for them,
  // rather than going back to the system after every file and coming back
  // as fresh pages. Blocks past the threshold are still mapped on their own
  // and given back when freed.
  mallopt(M_MMAP_THRESHOLD, 16 << 20);
  mallopt(M_TRIM_THRESHOLD, 16 << 20);
  mallopt(M_TOP_PAD, 1 << 20);
  OpenClosedStandardStreams();
  SetProcessArguments(argc, argv);
  IgnoreWriteSignals();
  int status = WinMain(GetModuleHandleA(nullptr), nullptr, GetCommandTailA(), SW_SHOWNORMAL);
  // A batch that a signal stopped ends the program by that signal.
  EndByStopSignal();
  return status;
}
