// The program's icons, drawn as XPM rows.
#include "platform/window.h"

IconTable ProgramIcons() { return {nullptr, 0}; }
