// The document writer of the import engine: the document through the importer
// into the intermediate tree. Until it is built every file read through the
// intermediate document ends with kInvalid.
#include "engine/OEngineImp.h"

#include "foundation/OFail.h"

static const char kUnit[] = "OEngineImp";

int16_t CImportEngine::WriteDocument() { Throw(kInvalid, __LINE__, kUnit); }

int16_t CImportEngine::ImportStory(int16_t, int32_t, ParamBlock*) { Throw(kInvalid, __LINE__, kUnit); }
