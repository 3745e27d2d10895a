// The program's dialog templates, as tables of controls in dialog units.
#include "platform/window.h"

DialogTemplateTable ProgramDialogTemplates() { return {nullptr, 0}; }
