// The program's entry point: hands the process's arguments to the platform
// layer and runs WinMain, whose result is the exit status.
#include "app/Orvex.h"

int main(int argc, char** argv) {
  SetProcessArguments(argc, argv);
  return WinMain(GetModuleHandleA(nullptr), nullptr, GetCommandTailA(), SW_SHOWNORMAL);
}
