// The flattening of a nested story: an engine without exporter walks the
// story as an export would and appends every run to the target story, so that
// a table that cannot stay one reaches its owner as ordinary paragraphs.
#include "engine/OEngine.h"
#include "engine/OEngineExp.h"
#include "foundation/OFail.h"
#include "model/OItemCodes.h"
#include "model/OStory.h"

static const char kUnit[] = "OEngine";

void FlattenNestedStory(CStory* nested, CStory* target, int16_t mode) {
  ParamBlock block;
  InitParamBlock(nullptr, &block);
  block.text = gRunTextBuffer;
  FileRecord intermediate, output;
  intermediate.Clear();
  output.Clear();

  CExportEngine* engine = new CExportEngine(nullptr, nullptr, &intermediate, &output, nullptr, 0, 0, -1, 0, 0,
                                            0, 0, 0, 0, 0, nullptr, nullptr, nullptr);
  try {
    // Every cell end a paragraph end.
    if (mode == 1) engine->tableMode = 2;
    engine->ExportStory(nested, kSpecialStory, -1, nullptr, &block, target, 0);
    ExportNestedRun(&block, engine, target, kParagraphEndItem);
  } catch (...) {
    Dispose(&engine);
    throw;
  }
  Dispose(&engine);
}
