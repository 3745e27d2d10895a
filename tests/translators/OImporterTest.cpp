// The importer and exporter bases as the engines see them: every request code
// reaches its operation and gets the base's answer; failures become statuses.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/OEngine.h"
#include "tests/support/RecordingTranslator.h"
#include "tests/support/TempHome.h"
#include "translators/OExporter.h"
#include "translators/OImporter.h"

namespace {

typedef std::vector<std::string> Ops;

// One row of a one-row table, opened; the block names an existing file.
class BaseFixture {
 public:
  explicit BaseFixture(TranslatorFactory factory)
      : fImporter(factory == NewRecordingImporter), fTranslator(nullptr) {
    Recording().Reset();
    fDescriptor = TestDescriptor("Base");
    fDescriptor.fileMode1 = 1;
    fDescriptor.kinds[0].type = MakeTypeCode('T', 'E', 'S', 'T');
    fTable[0] = {factory, nullptr, &fDescriptor};
    fTable[1] = {nullptr, nullptr, nullptr};
    if (fImporter)
      fTranslator = new CImporterTable(fTable);
    else
      fTranslator = new CExporterTable(fTable);
    std::string path = fHome.Join("document.bin");
    FILE* file = std::fopen(path.c_str(), "wb");
    std::fputs("content", file);
    std::fclose(file);
    InitParamBlock(nullptr, &fBlock);
    UniName name;
    CToUniName(&name, "document.bin");
    fFolder = fHome.Path() + "/";
    fBlock.file.InitFromName(&name, fFolder.c_str());
    fCheck = fBlock.file;
    fBlock.checkFile = &fCheck;
    int32_t index = 0;
    TranslatorDescriptor* descriptor = nullptr;
    EXPECT_EQ(fTranslator->Open(&index, &descriptor, nullptr, nullptr), 0);
  }
  ~BaseFixture() {
    fTranslator->Close();
    Dispose(&fTranslator);
  }

  // The code as the engine of the row's direction sends it.
  int16_t Send(int16_t code) {
    if (fImporter)
      return static_cast<CImporterTable*>(fTranslator)->SendRequest(ImportRequest(code), &fBlock);
    return static_cast<CExporterTable*>(fTranslator)->SendRequest(ExportRequest(code), &fBlock);
  }

  CBaseTranslator* Instance() { return fTable[0].instance; }
  const RecordedRequest& Last() { return Recording().requests.back(); }

  TempHome fHome;
  std::string fFolder;
  TranslatorDescriptor fDescriptor;
  TranslatorEntry fTable[2];
  bool fImporter;
  CTranslator* fTranslator;
  ParamBlock fBlock;
  FileRecord fCheck;
};

struct RequestRow {
  int16_t code;
  Ops importerOps;
  int16_t importerReply;
  Ops exporterOps;
  int16_t exporterReply;
};

const Ops kStartOps = {"HandleStart", "StartHook1", "StartHook2", "StartHook3"};
const Ops kCheckOps = {"HandleCheckFile", "CheckFile"};

Ops D(const char* operation) { return {"Dispatch", operation}; }

const RequestRow kRequestRows[] = {
    {0, D("BeginDocument"), kRequestDone, D("BeginDocument"), kRequestDone},
    {1, D("BeginHeaderStory"), 1, D("BeginHeaderStory"), 1},
    {2, D("BeginFooterStory"), 2, D("BeginFooterStory"), 2},
    {3, D("BeginFieldStory"), 3, D("BeginFieldStory"), 3},
    {4, D("BeginCommentStory"), 4, D("BeginCommentStory"), 4},
    {5, {"Dispatch"}, 5, D("BeginBookMarkStory"), 5},
    {6, D("BeginFootnoteStory"), 6, D("BeginFootnoteStory"), 6},
    {7, D("BeginEndnoteStory"), 7, D("BeginEndnoteStory"), 7},
    {8, D("BeginGraphicStory"), 8, D("BeginGraphicStory"), 8},
    {9, D("BeginMainStory"), kRequestDone, D("BeginMainStory"), kRequestDone},
    {10, D("BeginTableStory"), kRequestDone, D("BeginTableStory"), kRequestDone},
    {11, D("ReadNextChunk"), kRequestDone, D("WriteRun"), kRequestDone},
    {12, D("EndMainStory"), kRequestDone, D("EndHeaderStory"), kRequestDone},
    {13, D("EndHeaderStory"), kRequestDone, D("EndFooterStory"), kRequestDone},
    {14, D("EndFooterStory"), kRequestDone, D("EndFieldStory"), kRequestDone},
    {15, D("EndFieldStory"), kRequestDone, D("EndCommentStory"), kRequestDone},
    {16, D("EndCommentStory"), kRequestDone, D("EndBookMarkStory"), kRequestDone},
    {17, D("EndBookMarkStory"), kRequestDone, D("EndFootnoteStory"), kRequestDone},
    {18, D("EndFootnoteStory"), kRequestDone, D("EndEndnoteStory"), kRequestDone},
    {19, D("EndEndnoteStory"), kRequestDone, D("EndGraphicStory"), kRequestDone},
    {20, D("EndGraphicStory"), kRequestDone, D("EndMainStory"), kRequestDone},
    {21, D("EndDocument"), kRequestDone, D("EndDocument"), kRequestDone},
    {22, kStartOps, 22, kStartOps, 22},
    {23, kCheckOps, 23, kCheckOps, 23},
    {24, {"Dispatch"}, 24, {"Dispatch"}, 24},
};

TEST(BaseRequestTest, EveryCodeReachesItsOperation) {
  for (bool importer : {true, false}) {
    BaseFixture fixture(importer ? NewRecordingImporter : NewRecordingExporter);
    for (const RequestRow& row : kRequestRows) {
      SCOPED_TRACE(std::string(importer ? "importer " : "exporter ") + std::to_string(row.code));
      fixture.fBlock.textLength = 99;
      EXPECT_EQ(fixture.Send(row.code), 0);
      EXPECT_EQ(fixture.Last().request, row.code);
      EXPECT_EQ(fixture.Last().operations, importer ? row.importerOps : row.exporterOps);
      EXPECT_EQ(fixture.Last().reply, importer ? row.importerReply : row.exporterReply);
      // The importer ends a table story and a story at once; the exporter leaves the length alone.
      bool emptied = importer && (row.code == int16_t(ImportRequest::kBeginTableStory) ||
                                  row.code == int16_t(ImportRequest::kNextRun));
      EXPECT_EQ(fixture.Last().textLength, emptied ? 0 : 99);
      // The file made at kBeginDocument stays for the later requests.
      EXPECT_TRUE(fixture.Last().fileHeld);
    }
  }
}

TEST(BaseRequestTest, BeginDocumentGivesTheBlockItsDefaults) {
  Form form;
  Rule rule;
  Page page;
  InitForm(&form);
  InitRule(&rule);
  InitPage(&page, 2);
  for (TranslatorFactory factory : {NewRecordingImporter, NewRecordingExporter}) {
    BaseFixture fixture(factory);
    std::memset(static_cast<void*>(&fixture.fBlock.form), 0x33, sizeof fixture.fBlock.form);
    std::memset(static_cast<void*>(&fixture.fBlock.rule), 0x33, sizeof fixture.fBlock.rule);
    std::memset(static_cast<void*>(&fixture.fBlock.page), 0x33, sizeof fixture.fBlock.page);
    ASSERT_EQ(fixture.Send(int16_t(ImportRequest::kBeginDocument)), 0);
    EXPECT_EQ(std::memcmp(&fixture.fBlock.form, &form, sizeof form), 0);
    EXPECT_EQ(std::memcmp(&fixture.fBlock.rule, &rule, sizeof rule), 0);
    EXPECT_EQ(std::memcmp(&fixture.fBlock.page, &page, sizeof page), 0);
  }
}

struct FailureRow {
  const char* failIn;
  int16_t code;  // the request that meets the failure, after kBeginDocument
  bool fileKept;
};

TEST(BaseRequestTest, AFailureBecomesTheStatus) {
  const FailureRow rows[] = {
      {"ReadNextChunk", int16_t(ImportRequest::kNextRun), false},
      {"EndDocument", int16_t(ImportRequest::kEndDocument), false},
      {"Dispatch", int16_t(ImportRequest::kBeginMainStory), false},
      {"StartHook2", int16_t(ImportRequest::kStart), true},
      {"CheckFile", int16_t(ImportRequest::kCheckFile), true},
  };
  for (bool importer : {true, false}) {
    for (const FailureRow& row : rows) {
      SCOPED_TRACE(std::string(importer ? "importer " : "exporter ") + row.failIn);
      BaseFixture fixture(importer ? NewRecordingImporter : NewRecordingExporter);
      ASSERT_EQ(fixture.Send(int16_t(ImportRequest::kBeginDocument)), 0);
      // The exporter's operation for kNextRun is WriteRun.
      bool run = !importer && row.code == int16_t(ImportRequest::kNextRun);
      Recording().failIn = run ? "WriteRun" : row.failIn;
      Recording().failCode = 777;
      EXPECT_EQ(fixture.Send(row.code), 777);
      EXPECT_EQ(fixture.Last().fileHeld, row.fileKept);
      // The translator stays open and answers the next request.
      Recording().failIn.clear();
      EXPECT_EQ(fixture.Send(int16_t(ImportRequest::kEndDocument)), 0);
    }
  }
}

TEST(BaseRequestTest, AFailingBeginDocumentReleasesTheFile) {
  for (TranslatorFactory factory : {NewRecordingImporter, NewRecordingExporter}) {
    BaseFixture fixture(factory);
    Recording().failIn = "BeginDocument";
    Recording().failCode = kInvalid;
    EXPECT_EQ(fixture.Send(int16_t(ImportRequest::kBeginDocument)), kInvalid);
    EXPECT_FALSE(fixture.Last().fileHeld);
  }
}

TEST(BaseRequestTest, AMissingFileIsTheStatusOfBeginDocument) {
  for (TranslatorFactory factory : {NewRecordingImporter, NewRecordingExporter}) {
    BaseFixture fixture(factory);
    UniName name;
    CToUniName(&name, "missing.bin");
    fixture.fBlock.file.InitFromName(&name, fixture.fFolder.c_str());
    fixture.fBlock.request = 99;
    EXPECT_EQ(fixture.Send(int16_t(ImportRequest::kBeginDocument)), int16_t(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(fixture.Last().fileHeld);
    // Neither dispatched nor answered.
    EXPECT_TRUE(fixture.Last().operations.empty());
    EXPECT_EQ(fixture.Last().reply, int16_t(ImportRequest::kBeginDocument));
  }
}

TEST(BaseRequestTest, ACheckWithoutARecordIsRefused) {
  for (TranslatorFactory factory : {NewRecordingImporter, NewRecordingExporter}) {
    BaseFixture fixture(factory);
    fixture.fBlock.checkFile = nullptr;
    EXPECT_EQ(fixture.Send(int16_t(ImportRequest::kCheckFile)), kInvalid);
  }
}

TEST(BaseRequestTest, TheImportersFileIsReadOnlyWithTheDescriptorsCodes) {
  BaseFixture fixture(NewRecordingImporter);
  ASSERT_EQ(fixture.Send(int16_t(ImportRequest::kBeginDocument)), 0);
  CFile* file = static_cast<CImporter*>(fixture.Instance())->file;
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->type, MakeTypeCode('T', 'E', 'S', 'T'));
  EXPECT_EQ(file->dataFork, 1);
  EXPECT_EQ(file->resourceFork, 0);
  EXPECT_EQ(file->access, GENERIC_READ);
  char bytes[8] = {};
  EXPECT_EQ(file->Read(bytes, 7, 0, 0), 0);
  EXPECT_STREQ(bytes, "content");
  EXPECT_NE(file->Write("x", 1, 0, 0), 0);
}

}  // namespace
