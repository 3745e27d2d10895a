// The preferences record's layout, its defaults, and its file: loaded and
// checked at start-up, deleted when its size is wrong, written back whole.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/Orvex.h"
#include "engine/OEngineShell.h"
#include "tests/support/TempHome.h"

namespace {

namespace fs = std::filesystem;

// The file's layout, field by field.
static_assert(offsetof(Preferences, messageLevel) == 0);
static_assert(offsetof(Preferences, target) == 2);
static_assert(offsetof(Preferences, saveMode) == 4);
static_assert(offsetof(Preferences, dumpParamBlocks) == 6);
static_assert(offsetof(Preferences, showIntermediateXml) == 8);
static_assert(offsetof(Preferences, showFinalDocument) == 10);
static_assert(offsetof(Preferences, openMode) == 12);
static_assert(offsetof(Preferences, logMode) == 14);
static_assert(offsetof(Preferences, notifyFlags) == 16);
static_assert(offsetof(Preferences, reserved1) == 18);
static_assert(offsetof(Preferences, dontAskDefaultApp) == 20);
static_assert(offsetof(Preferences, dontAskOpenMany) == 22);
static_assert(offsetof(Preferences, dontAskOpenElsewhere) == 24);
static_assert(offsetof(Preferences, nameByDate) == 26);
static_assert(offsetof(Preferences, savedInDeveloperMode) == 28);
static_assert(offsetof(Preferences, saveDisk) == 30);
// A name takes 512 bytes: a 16-bit count and room for 255 units of 16 bits, so 30 + 512 = 542. A
// folder path takes 512 bytes too, which puts the next name at 1054 + 512 = 1566.
static_assert(offsetof(Preferences, saveFolder.name) == 542);
static_assert(offsetof(Preferences, saveFolder.folder) == 1054);
static_assert(offsetof(Preferences, openApplication.name) == 1566);
static_assert(offsetof(Preferences, openApplication.folder) == 2078);
static_assert(offsetof(Preferences, logFolder.name) == 2590);
static_assert(offsetof(Preferences, logFolder.folder) == 3102);
static_assert(offsetof(Preferences, sound.name) == 3614);
static_assert(offsetof(Preferences, sound.folder) == 4126);
static_assert(offsetof(Preferences, tablePolicy) == 4638);
static_assert(offsetof(Preferences, storyPolicy) == 4640);
// The story arrays hold nine 16-bit entries each: 4640 + 18 = 4658, and 4658 + 18 = 4676.
static_assert(offsetof(Preferences, numberStories) == 4658);
static_assert(offsetof(Preferences, reserved2) == 4676);
static_assert(offsetof(Preferences, reserved3) == 4704);
static_assert(offsetof(Preferences, windowRect.saved) == 4756);
static_assert(offsetof(Preferences, windowRect.top) == 4758);
static_assert(offsetof(Preferences, windowRect.left) == 4760);
static_assert(offsetof(Preferences, windowRect.height) == 4762);
static_assert(offsetof(Preferences, windowRect.width) == 4764);
// The record is written to disk as it lies in memory, and loading accepts a file of exactly this
// size, so a changed size turns existing files into ones that are deleted.
static_assert(sizeof(Preferences) == 4768);

// Gives an empty string for a file that cannot be opened as well as for an empty one.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Takes the whole record with its reserved fields and padding. The explicit length keeps the zero
// bytes, at which a plain C string would stop.
std::string Bytes(const Preferences& p) { return std::string(reinterpret_cast<const char*>(&p), sizeof p); }

std::string DefaultBytes() {
  Preferences p;
  SetDefaultPreferences(&p);
  return Bytes(p);
}

// Stores the low byte first, as the record lies in memory on a little-endian machine: 255 becomes
// FF 00 and -1 becomes FF FF. The casts to unsigned keep the sign out of the shift.
void Put16(std::string& bytes, size_t offset, int16_t value) {
  bytes[offset] = char(uint16_t(value) & 0xFF);
  bytes[offset + 1] = char(uint16_t(value) >> 8);
}

class PreferencesFile : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(home.Join(".config"));
    // A pattern that is neither zero nor a default, so that a test cannot pass on values left by
    // an earlier one.
    std::memset(static_cast<void*>(&gPreferences), 0x5A, sizeof gPreferences);
  }
  void TearDown() override { SetDefaultPreferences(&gPreferences); }

  fs::path File() const { return home.Join(".config/Quillbarrow.ini"); }
  // The stream is a temporary that closes at the end of the statement, so the bytes are on disk
  // before Load reads them.
  void Write(const std::string& bytes) { std::ofstream(File(), std::ios::binary) << bytes; }
  // Loading starts from the defaults, as start-up gives them.
  void Load() {
    SetDefaultPreferences(&gPreferences);
    LoadPreferences();
  }

  TempHome home;
};

TEST(Preferences, DefaultsAreZeroButTheOpenMode) {
  Preferences p;
  // Starts from all ones, so that any byte SetDefaultPreferences leaves unset differs from the
  // expected zeros.
  std::memset(static_cast<void*>(&p), 0xFF, sizeof p);
  SetDefaultPreferences(&p);
  std::string expected(sizeof p, '\0');
  Put16(expected, 12, 1);
  EXPECT_EQ(Bytes(p), expected);
}

TEST_F(PreferencesFile, AMissingFileKeepsTheDefaultsAndIsMadeOnlyBySaving) {
  Load();
  EXPECT_EQ(Bytes(gPreferences), DefaultBytes());
  EXPECT_FALSE(fs::exists(File()));
  gPreferences.target = 2;
  SavePreferences();
  ASSERT_EQ(fs::file_size(File()), 4768u);
  EXPECT_EQ(ReadFile(File()), Bytes(gPreferences));
}

TEST_F(PreferencesFile, AFileOfAnotherSizeIsDeleted) {
  // Empty, one byte short, one byte over, and exactly two records long, which a check for whole
  // multiples would let through.
  for (size_t size : {size_t(0), size_t(4767), size_t(4769), size_t(9536)}) {
    std::string bytes(size, '\0');
    // Gives target a value other than its default, so that a loader that kept part of a refused
    // file would be noticed. The empty file has no room for it.
    if (size > 2) Put16(bytes, 2, 1);
    Write(bytes);
    Load();
    EXPECT_EQ(Bytes(gPreferences), DefaultBytes()) << size;
    EXPECT_FALSE(fs::exists(File())) << size;
  }
}

TEST_F(PreferencesFile, AWrittenFileIsWrittenAgainByteForByte) {
  // Every field in range, the reserved fields, padding and names' unused
  // units full of bytes that no one reads.
  std::string bytes(4768, '\0');
  for (size_t i = 0; i < bytes.size(); i++) bytes[i] = char(i * 7 + 3);
  // These fields are checked on loading, and the pattern would fail the check: bytes 2 and 3 hold
  // 0x11 and 0x18, a target of 6161.
  const std::pair<size_t, int16_t> inRange[] = {{2, 2}, {4, 1}, {12, 0}, {14, 2}};
  for (const auto& [offset, value] : inRange) Put16(bytes, offset, value);
  for (size_t name : {30u, 542u, 1566u, 2590u, 3614u}) Put16(bytes, name, 255);
  // Ends each path within its 512 bytes. The last byte of each is not zero here, so a loader that
  // wrote an end there without need would break the comparison.
  for (size_t path : {1054u, 2078u, 3102u, 4126u}) bytes[path + 100] = 0;
  Write(bytes);
  Load();
  EXPECT_EQ(Bytes(gPreferences), bytes);
  // Removed so that the next comparison reads what SavePreferences wrote, not the file the test
  // made.
  fs::remove(File());
  SavePreferences();
  EXPECT_EQ(ReadFile(File()), bytes);
}

TEST_F(PreferencesFile, DamagedValuesAreBroughtInRange) {
  // A mode out of range falls back to its default, 0 or, for openMode, 1. A name's count becomes
  // 255 instead, even when negative, so that it stays within the name's units. The last two cases
  // are limits that must pass unchanged.
  struct Case {
    const char* what;
    size_t offset;
    int16_t stored;
    int16_t loaded;
  } cases[] = {
      {"target above the exporters", 2, 3, 0},
      {"negative target", 2, -1, 0},
      {"saveMode", 4, 3, 0},
      {"openMode", 12, 7, 1},
      {"negative openMode", 12, -2, 1},
      {"logMode", 14, 3, 0},
      {"saveDisk count", 30, 256, 255},
      {"saveFolder count", 542, -1, 255},
      {"openApplication count", 1566, 300, 255},
      {"logFolder count", 2590, 1000, 255},
      {"sound count", 3614, 256, 255},
      {"saveMode at its last value", 4, 2, 2},
      {"count at its greatest", 542, 255, 255},
  };
  for (const Case& c : cases) {
    std::string bytes(4768, '\0');
    // Keeps openMode at its default in the cases that test another field; the next line overwrites
    // it in the two that test openMode.
    Put16(bytes, 12, 1);
    Put16(bytes, c.offset, c.stored);
    Write(bytes);
    Load();
    std::string loaded = Bytes(gPreferences);
    // The bytes go through uint8_t because a plain char may be signed: FF 00 must give 255, not
    // -1.
    int16_t value = int16_t(uint8_t(loaded[c.offset]) | (uint8_t(loaded[c.offset + 1]) << 8));
    EXPECT_EQ(value, c.loaded) << c.what;
    // Nothing else changes.
    Put16(loaded, c.offset, c.stored);
    // With the stored value put back, the record must equal the file byte for byte, which shows
    // that the repair touched this field alone.
    EXPECT_EQ(loaded, bytes) << c.what;
  }
}

TEST_F(PreferencesFile, APathWithoutItsEndEndsWithinItsBytes) {
  for (size_t path : {1054u, 2078u, 3102u, 4126u}) {
    std::string bytes(4768, '\0');
    Put16(bytes, 12, 1);
    // Fills all 512 bytes, leaving no terminator. The loader must give up the last one for it, so
    // 511 characters remain.
    std::memset(bytes.data() + path, 'p', 512);
    Write(bytes);
    Load();
    std::string loaded = Bytes(gPreferences);
    EXPECT_EQ(loaded[path + 511], '\0') << path;
    EXPECT_EQ(loaded.substr(path, 511), std::string(511, 'p')) << path;
  }
}

TEST_F(PreferencesFile, ASaveThatCannotWriteLeavesThePlaceAsItWas) {
  // A folder under the file's name can be neither read as preferences nor replaced by a plain
  // file.
  fs::create_directories(File());
  SavePreferences();
  EXPECT_TRUE(fs::is_directory(File()));
  Load();
  EXPECT_EQ(Bytes(gPreferences), DefaultBytes());
}

// A preferences file that is a link (to a file kept with the user's other
// settings) is read through; a save says why it does not write through it,
// and the link and what it points to stay as they were, whatever its size.
TEST_F(PreferencesFile, ALinkIsReadThroughAndLeftAsItIs) {
  const fs::path kept = home.Join("dotfiles/Quillbarrow.ini");
  fs::create_directories(kept.parent_path());
  // The link dangles until the loop first writes the file it points to.
  fs::create_symlink(kept, File());
  // 4768 bytes load through the link. 100 bytes are refused as a wrong size, yet here the file is
  // not deleted as a plain one would be.
  for (size_t size : {size_t(4768), size_t(100)}) {
    std::string bytes(size, '\0');
    Put16(bytes, 12, 1);
    Put16(bytes, 2, 2);
    std::ofstream(kept, std::ios::binary) << bytes;
    Load();
    EXPECT_EQ(gPreferences.target, size == 4768 ? 2 : 0) << size;
    // Differs from the 2 in the kept file, so a save that went through the link would change its
    // bytes.
    gPreferences.target = 1;
    testing::internal::CaptureStderr();
    SavePreferences();
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(File().string() + " is a link"), std::string::npos) << said;
    EXPECT_TRUE(fs::is_symlink(File())) << size;
    EXPECT_EQ(ReadFile(kept), bytes) << size;
  }
}

TEST(ExportOptions, EveryBatchStartsFromTheSameSwitches) {
  // Both passes spoil all three switches first, so a value that SetExportOptions set only once
  // would fail the second pass.
  for (int batch = 0; batch < 2; batch++) {
    gExportOptions.scalePercent = 17;
    gExportOptions.flags = 0x80;
    gExportOptions.kindMask = 0x0001;
    SetExportOptions();
    EXPECT_EQ(gExportOptions.scalePercent, 100);
    EXPECT_EQ(gExportOptions.flags, 0x07);
    EXPECT_EQ(gExportOptions.kindMask, 0x00FF);
  }
}

// The engines read each setting through their interface: every answer is the
// field of the live record (or the batch's switches) that it names.
TEST(EngineSettings, EachAnswerIsTheFieldItNames) {
  // The test overwrites both globals. It uses EXPECT alone, which does not leave the test on
  // failure, so the restore at the end is still reached.
  const Preferences saved = gPreferences;
  const ExportOptions savedOptions = gExportOptions;
  std::memset(&gPreferences, 0, sizeof gPreferences);
  // Each field gets a number of its own, so an answer taken from the wrong field shows. Some lie
  // outside what loading would accept, which does not matter here because no file is read.
  gPreferences.dumpParamBlocks = 3;
  gPreferences.showIntermediateXml = 5;
  gPreferences.openMode = 2;
  gPreferences.nameByDate = 7;
  gPreferences.tablePolicy = 11;
  for (int16_t k = 0; k < kStoryKindCount; k++) {
    gPreferences.storyPolicy[k] = int16_t(20 + k);
    gPreferences.numberStories[k] = int16_t(40 + k);
  }
  CToUniName(&gPreferences.openApplication.name, "Viewer");
  std::strcpy(gPreferences.openApplication.folder, "/opt/viewer/");
  // None of these is what SetExportOptions would set, so the answer must come from the live
  // switches.
  gExportOptions = {50, 0x02, 0x0010};

  CEngineShell* shell = EngineShell();
  EXPECT_EQ(shell->DumpParamBlocks(), 3);
  EXPECT_EQ(shell->ShowIntermediateXml(), 5);
  EXPECT_EQ(shell->OpenMode(), 2);
  EXPECT_EQ(shell->NameByDate(), 7);
  EXPECT_EQ(shell->TablePolicy(), 11);
  for (int16_t k = 0; k < kStoryKindCount; k++) {
    EXPECT_EQ(shell->StoryPolicy(k), 20 + k) << k;
    EXPECT_EQ(shell->NumberStories(k), 40 + k) << k;
  }
  // A kind past the record's arrays reads nothing of it.
  EXPECT_EQ(shell->StoryPolicy(kStoryKindCount), 0);
  // The other side of the range: a negative kind must not read the fields that lie before the
  // array.
  EXPECT_EQ(shell->NumberStories(-1), 0);
  UniName application;
  char folder[512];
  // Fills buffers that the caller owns; folder has the 512 bytes of the record's own path.
  shell->OpenApplication(&application, folder);
  char name[256];
  UniNameToC(&application, name);
  EXPECT_STREQ(name, "Viewer");
  EXPECT_STREQ(folder, "/opt/viewer/");
  ExportOptions options = shell->BatchExportOptions();
  EXPECT_EQ(options.scalePercent, 50);
  EXPECT_EQ(options.flags, 0x02);
  EXPECT_EQ(options.kindMask, 0x0010);

  gPreferences = saved;
  gExportOptions = savedOptions;
}

}  // namespace
