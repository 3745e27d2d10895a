// What the exporter base adds to the shared request course: its output file
// is opened for writing, and a story is refused unless an exporter takes it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/OEngine.h"
#include "tests/support/RecordingTranslator.h"
#include "tests/support/TempHome.h"
#include "translators/OExporter.h"

using enum ExportRequest;

namespace {

TEST(ExporterTest, TheOutputFileIsOpenedForWritingWithTheDescriptorsCodes) {
  TempHome home;
  std::string path = home.Join("out.rtf");
  std::fclose(std::fopen(path.c_str(), "wb"));
  TranslatorDescriptor descriptor = TestDescriptor("Out");
  descriptor.fileMode1 = 1;
  descriptor.fileMode2 = 1;
  descriptor.kinds[0] = {0, MakeTypeCode('R', 'T', 'F', ' '), MakeTypeCode('M', 'S', 'W', 'D'), "", "rtf"};
  CExporter exporter(&descriptor);
  ParamBlock block;
  InitParamBlock(nullptr, &block);
  UniName name;
  CToUniName(&name, "out.rtf");
  block.file.InitFromName(&name, (home.Path() + "/").c_str());
  block.request = int16_t(kBeginDocument);
  ASSERT_EQ(exporter.HandleCall(&block), 0);
  EXPECT_EQ(block.request, kRequestDone);
  ASSERT_NE(exporter.file, nullptr);
  EXPECT_EQ(exporter.paramBlock, &block);
  EXPECT_EQ(exporter.file->type, MakeTypeCode('R', 'T', 'F', ' '));
  EXPECT_EQ(exporter.file->creator, MakeTypeCode('M', 'S', 'W', 'D'));
  EXPECT_EQ(exporter.file->dataFork, 1);
  EXPECT_EQ(exporter.file->resourceFork, 1);
  EXPECT_EQ(exporter.file->access, GENERIC_READ | GENERIC_WRITE);
  EXPECT_EQ(exporter.file->Write("{\\rtf1}", 7, 1, 0), 0);
  // A second document replaces the file object.
  block.request = int16_t(kBeginDocument);
  ASSERT_EQ(exporter.HandleCall(&block), 0);
  ASSERT_NE(exporter.file, nullptr);
  Dispose(&exporter.file);
  FILE* written = std::fopen(path.c_str(), "rb");
  char bytes[8] = {};
  ASSERT_EQ(std::fread(bytes, 1, 7, written), 7u);
  std::fclose(written);
  EXPECT_STREQ(bytes, "{\\rtf1}");
}

TEST(ExporterTest, BeginRequestsOfTakenKindsAreAnswered) {
  // The recording exporter takes the kinds the script names, as an exporter
  // that overrides a begin operation does.
  Recording().Reset();
  Recording().takeStories = 0x01 | 0x20;
  TranslatorDescriptor descriptor = TestDescriptor("Stories");
  CRecordingExporter exporter(&descriptor);
  ParamBlock block;
  InitParamBlock(nullptr, &block);
  for (int16_t kind = 1; kind <= 8; kind++) {
    block.request = kind;
    EXPECT_EQ(exporter.HandleCall(&block), 0);
    EXPECT_EQ(block.request, (kind == 1 || kind == 6) ? kRequestDone : kind) << kind;
  }
}

}  // namespace
