// A writer over an export driver's block, writing to the output file, with a
// small document colour table and two fonts, for tests of what one writer
// operation writes.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/OEngine.h"
#include "foundation/OFile.h"
#include "tests/support/ExportDriver.h"
#include "translators/OL_RTF_exp.h"

// Colour numbers of the fixture's colour table.
constexpr int kBlackNumber = 1;
constexpr int kWhiteNumber = 2;
constexpr int kRedNumber = 3;
constexpr int kBlueNumber = 4;
constexpr ColorRGB kRed = {0xFFFF, 0, 0};
constexpr ColorRGB kBlue = {0, 0, 0xFFFF};
// In no table.
constexpr ColorRGB kGrey = {0x8080, 0x8080, 0x8080};

class RtfWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    output = driver.NewOutputFile("rtf");
    writer = new CRTFFile(driver.Block(), output);
    writer->target = kRTFOutput;
    for (const ColorRGB& color : {kBlackColor, kWhiteColor, kRed, kBlue}) AddColor(&color, Block());
    times = AddNamedFont("Times New Roman", 1);
    arial = AddNamedFont("Arial", 2);
    RenumberFonts(Block());
  }
  void TearDown() override {
    Dispose(&writer);
    Dispose(&output);
  }

  ParamBlock* Block() { return driver.Block(); }
  // The output as written so far, gathered bytes too.
  std::string Output() {
    output->Flush();
    return driver.Output();
  }

  // Appends a font of that name and family; its id.
  int16_t AddNamedFont(const char* name, int16_t family) {
    Font font = {};
    font.fontFamily = family;
    std::snprintf(font.fontPCName, sizeof font.fontPCName, "%s", name);
    return AddFont(&font, Block());
  }

  ExportDriver driver{0};
  CFile* output = nullptr;
  CRTFFile* writer = nullptr;
  int16_t times = 0;  // font number 0
  int16_t arial = 0;  // font number 1
};
