// The program's menus and accelerator tables.
#include "platform/window.h"

MenuResourceTable ProgramMenuResources() { return {}; }
