// A story through both halves: what the story import stores from the
// importer's chunks (text, character, paragraph and section runs, pictures,
// table stories and their anchors) reaches the exporter run for run with the
// same formats.
#include "engine/OEngineImp.h"
#include "tests/engine/OEngineExpStoryTestSupport.h"
#include "tests/support/ScriptedImporter.h"

namespace storytest {
namespace {

using Lines = std::vector<std::string>;

// A chunk of the scripted main story in the given formats.
ScriptedChunk Chunk(const std::u16string& text, int16_t size, int16_t justification, int16_t width,
                    int16_t cell = 0, int16_t lastCell = 0, CPicture* picture = nullptr) {
  ScriptedChunk chunk{text};
  chunk.cellOfRow = cell;
  chunk.format = [=](ParamBlock* block) {
    block->form.txtSize = size;
    block->rule.justification = justification;
    block->rule.lastCellOfRow = lastCell;
    block->page.pageWidth = width;
    block->form.picData = picture;
  };
  return chunk;
}

using RoundTrip = StoryExportTest;

TEST_F(RoundTrip, WhatTheStoryImportStoredReachesTheExporter) {
  CPicture picture;
  picture.GetRect()->top = 44;
  Script().Reset();
  Script().stories = {ScriptedStory(
      ImportRequest::kBeginMainStory,
      {Chunk(u"Hello ", 20, 0, 12240), Chunk(u"world\r", 24, 1, 12240),
       Chunk(u"\x01", 24, 1, 12240, 0, 0, &picture), Chunk(u"\r", 24, 1, 12240), Chunk(u"a", 10, 2, 12240, 1),
       Chunk(u"\x10", 10, 2, 12240, 1), Chunk(u"b", 11, 2, 12240, 1), Chunk(u"\x10", 11, 2, 12240, 1, 1),
       Chunk(u"after\r", 30, 0, 9000)})};

  ScriptedRegistry importers;
  CImporterTable importer(importers.rows);
  FileRecord source{}, intermediate{};
  CImportEngine import(nullptr, &importer, &source, &intermediate, &task, -1, 0, 0, 0, 0, nullptr, nullptr);
  int32_t index = 0;
  ASSERT_EQ(importer.Open(&index, &import.descriptor, nullptr, nullptr), 0);
  import.sheetStream = &document.sheet;
  ParamBlock importBlock;
  InitParamBlock(&task, &importBlock);
  importBlock.mainStoryLength = 100;
  EXPECT_EQ(import.ImportStory(kMainStory, -1, &importBlock), 1);
  FreeParamBlock(&importBlock);
  import.sheetStream = nullptr;
  importer.Close();
  Script().Reset();

  gTrace.Reset();
  gTrace.showFormats = true;
  OpenEngine(kRtfShape);
  EXPECT_EQ(ExportMain(), 1);
  EXPECT_EQ(gTrace.lines, (Lines{
                              "begin 9",
                              "  run Hello  [size 20 just 0 width 12240]",
                              "  run world<13> [size 24 just 1 width 12240]",
                              "  run <1> +picture 44 [size 24 just 1 width 12240]",
                              "  run <13> [size 24 just 1 width 12240]",
                              // The table story in place of its anchor.
                              "  run a [size 10 just 2 width 12240]",
                              "  run <16> [size 10 just 2 width 12240]",
                              "  run b [size 11 just 2 width 12240]",
                              "  run <16> [size 11 just 2 width 12240]",
                              // No paragraph stands for the anchor: the one after
                              // the table follows it, and its mark ends the story.
                              "  run after<13> [size 30 just 0 width 9000]",
                              "end 20",
                          }));
}

}  // namespace
}  // namespace storytest
