// A .docx (or a Word 2003 file) read by its importer and its stories handed
// to an exporter (the RTF one unless another row is named) as the engines hand
// them on: the stories of the kinds asked for, then the main story. Importer
// tests use it to read what reaches the RTF, the TEXT or the Unicode text.
#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "model/OItemCodes.h"
#include "model/OPicture.h"
#include "model/OStory.h"
#include "tests/support/ExportDriver.h"
#include "tests/support/ImportDriver.h"
#include "tests/support/RtfReader.h"
#include "tests/wordml/WordMLTestSupport.h"

class RtfPlay {
 public:
  static constexpr int32_t kRtfTarget = 0;
  static constexpr int32_t kTextTarget = 1;
  static constexpr int32_t kUnicodeTarget = 2;

  // itemsAlone: each item that a story keeps as an object run goes as a run of
  // its own, as the stories hand them on; otherwise each chunk is one run.
  explicit RtfPlay(int32_t target = kRtfTarget, bool itemsAlone = false)
      : driver(target), fItemsAlone(itemsAlone) {}
  ~RtfPlay() {
    for (CPicture* picture : pictures) Dispose(&picture);
  }
  RtfPlay(const RtfPlay&) = delete;
  RtfPlay& operator=(const RtfPlay&) = delete;

  // Reads the package: the main story, then every story of each kind in
  // turn. The import's status is imported.Status().
  void Import(const std::string& path, const std::vector<int16_t>& kinds) {
    Import(NewDocxImporter(), path, kinds);
  }
  // The same with the importer given (a Word 2003 one), which it disposes of.
  void Import(CImporter* importer, const std::string& path, const std::vector<int16_t>& kinds) {
    if (imported.BeginDocument(importer, path) == 0) {
      ExportStory main;
      if (imported.BeginStory(importer, kMainStory)) {
        imported.ReadStory(importer, kMainStory);
        main = Exported(imported.stories.back());
      }
      for (int16_t kind : kinds)
        while (imported.BeginStory(importer, kind)) {
          imported.ReadStory(importer, kind);
          driver.AddStory(Exported(imported.stories.back()));
        }
      imported.Send(importer, ImportRequest::kEndDocument, 0);
      driver.AddStory(main);
    }
    Dispose(&importer);
  }

  ImportDriver imported;
  ExportDriver driver;

 private:
  // The story just read, as the export driver plays it. The importer's
  // pictures are the current story's and go with it: each run takes a copy.
  ExportStory Exported(const ImportStory& story) {
    ExportStory exported;
    exported.kind = story.kind;
    exported.storyType = story.storyType;
    exported.storyMark = story.storyMark;
    exported.storyName = story.storyName;
    for (const ImportChunk& chunk : story.chunks) {
      std::vector<std::u16string> pieces(1);
      for (char16_t unit : chunk.units) {
        const bool alone = fItemsAlone && IsObjectRunItem(unit);
        if (alone && !pieces.back().empty()) pieces.emplace_back();
        pieces.back() += unit;
        if (alone) pieces.emplace_back();
      }
      if (pieces.size() > 1 && pieces.back().empty()) pieces.pop_back();
      for (const std::u16string& piece : pieces) {
        ExportRun run(piece);
        DuplicateForm(&run.form, chunk.form.get());
        if (run.form.picData) pictures.push_back(run.form.picData);
        run.rule = *chunk.rule;
        run.page = *chunk.page;
        exported.runs.push_back(run);
      }
    }
    return exported;
  }

  std::vector<CPicture*> pictures;
  bool fItemsAlone;
};

// The comment words of an RTF in the order they stand: each range mark,
// identifier, author, reference and date with its text, and each "chatn" and
// "annotation" by name.
inline std::vector<std::string> CommentMarks(const RtfReader& reader) {
  std::vector<std::pair<size_t, std::string>> marks;
  for (const RtfGroup& group : reader.Groups()) {
    for (const char* name : {"atrfstart", "atrfend", "atnid", "atnauthor", "atnref", "atndate"})
      if (group.destination == name) marks.push_back({group.begin, group.destination + " " + group.text});
    if (group.destination == "annotation") marks.push_back({group.begin, "annotation"});
  }
  for (const RtfWord& word : reader.Words())
    if (word.name == "chatn") marks.push_back({word.offset, "chatn"});
  std::sort(marks.begin(), marks.end());
  std::vector<std::string> sequence;
  for (const auto& mark : marks) sequence.push_back(mark.second);
  return sequence;
}

// The comment words of the "comment-authors" fixtures (the package and its
// Word 2003 twin): two comments by Alice and Bob, 2024-03-05 10:20 and
// 2024-03-06 08:05 as a reader's packed dates.
inline const std::vector<std::string> kCommentAuthorsMarks{
    "atrfstart 3", "atrfend 3",         "atnid AL",    "atnauthor Alice",  "chatn",    "annotation",
    "atnref 3",    "atndate 130230932", "atrfstart 7", "atrfend 7",        "atnid BB", "atnauthor Bob",
    "chatn",       "annotation",        "atnref 7",    "atndate 130232837"};
