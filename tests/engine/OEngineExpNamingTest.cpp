// The output's name: the stem of the source's name or a date stamp, the
// exporter's extension, a counter while the name is taken.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/engine/OEngineExpTestSupport.h"
#include "tests/support/RecordingShell.h"
#include "tests/support/TempHome.h"

namespace {

namespace fs = std::filesystem;
using exporttest::TestEngine;

// Checks MakeOutputName against a real temporary folder, where a file or a folder of the same name
// makes a name taken. Exporter builds a descriptor with just its name and first extension set,
// NewBareEngine an engine without records or task, and Named joins them: the source's name goes in
// through a UniName and the answer comes back in the same one. The two failure tests call the
// engine directly, because they have to catch the CFail and dispose of the engine afterwards.
TranslatorDescriptor Exporter(const char* name, const char* extension) {
  TranslatorDescriptor descriptor{};
  std::strcpy(descriptor.name, name);
  std::strcpy(descriptor.kinds[0].extension, extension);
  return descriptor;
}

TestEngine* NewBareEngine() {
  return new TestEngine(nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, -1, 0, 0, 0, 0, 0, 0, 0, nullptr,
                        nullptr, nullptr);
}

// The return type copies the characters into a std::string before the local UniName goes, so
// callers may keep the result.
std::string Named(const char* source, TranslatorDescriptor* descriptor, const std::string& folder,
                  int16_t unique) {
  TestEngine* engine = NewBareEngine();
  UniName name;
  CToUniName(&name, source);
  engine->MakeOutputName(descriptor, &name, folder.c_str(), unique);
  Dispose(&engine);
  return UniNameToC(&name, nullptr);
}

// The files and folders are made before the call. With unique 0 no counter is tried, and a taken
// name is answered as it is.
struct NamingCase {
  const char* source;
  const char* exporter;  // "rtf" or "txt"
  std::vector<std::string> files;
  std::vector<std::string> folders;
  int16_t unique;
  const char* expected;
};

TEST(MakeOutputName, StemExtensionAndCounter) {
  // In the third case two files and then a folder block the names up to Report2.rtf, which leaves
  // Report3.rtf. Just the last extension is cut, so my.report.docx keeps "my.report". The last
  // expected name is split into two literals because a 1 straight after \xa9 would be read as part
  // of the hex escape.
  const NamingCase cases[] = {
      {"Report.docx", "rtf", {}, {}, 1, "Report.rtf"},
      {"Report.docx", "rtf", {"Report.rtf", "Report1.rtf"}, {}, 1, "Report2.rtf"},
      {"Report.docx", "rtf", {"Report.rtf", "Report1.rtf"}, {"Report2.rtf"}, 1, "Report3.rtf"},
      {"Report.docx", "rtf", {"Report.rtf"}, {}, 0, "Report.rtf"},
      {"my.report.docx", "rtf", {}, {}, 1, "my.report.rtf"},
      {"README", "txt", {}, {}, 1, "README.txt"},
      {".docx", "rtf", {}, {}, 1, ".rtf"},
      {"\xc3\xa9t\xc3\xa9.docx",
       "txt",
       {"\xc3\xa9t\xc3\xa9.txt"},
       {},
       1,
       "\xc3\xa9t\xc3\xa9"
       "1.txt"},
  };
  for (const NamingCase& c : cases) {
    TempHome home;
    fs::create_directories(home.Join("out"));
    for (const std::string& f : c.files) std::ofstream(home.Join("out/" + f)) << "x";
    for (const std::string& d : c.folders) fs::create_directories(home.Join("out/" + d));
    TranslatorDescriptor descriptor = Exporter("E", c.exporter);
    EXPECT_EQ(Named(c.source, &descriptor, home.Join("out/"), c.unique), c.expected) << c.source;
    // Naming makes nothing.
    size_t entries = std::distance(fs::directory_iterator(home.Join("out")), fs::directory_iterator());
    EXPECT_EQ(entries, c.files.size() + c.folders.size()) << c.source;
  }
}

TEST(MakeOutputName, ALongStemIsShortenedAtACharacterUntilTheNameFits) {
  TempHome home;
  // Names are appended to this string directly, so Join("") has to end in a separator.
  const std::string folder = home.Join("");
  TranslatorDescriptor rtf = Exporter("RTF", "rtf");
  // A 253-character stem (and ".d", the longest a name holds): it keeps 251
  // characters so that ".rtf" fits.
  std::string stem(253, 'a');
  EXPECT_EQ(Named((stem + ".d").c_str(), &rtf, folder, 1), std::string(251, 'a') + ".rtf");
  // With that name taken the counter takes its room from the stem.
  std::ofstream(folder + std::string(251, 'a') + ".rtf") << "x";
  // 250 characters, the counter's 1 and the 4 of ".rtf" make 255 again.
  EXPECT_EQ(Named((stem + ".d").c_str(), &rtf, folder, 1), std::string(250, 'a') + "1.rtf");

  // Two-byte characters are never split: 125 of them and ".rtf" make 254 bytes.
  std::string wide;
  for (int i = 0; i < 200; i++) wide += "\xc3\xa9";
  std::string expected;
  // A 126th character would bring the name to 256 bytes, one more than the 255 reached above.
  for (int i = 0; i < 125; i++) expected += "\xc3\xa9";
  EXPECT_EQ(Named((wide + ".docx").c_str(), &rtf, folder, 1), expected + ".rtf");
}

TEST(MakeOutputName, ByDateTheStemIsTheStamp) {
  TempHome home;
  TranslatorDescriptor rtf = Exporter("RTF", "rtf");
  RecordingShell shell;
  shell.settings.nameByDate = 1;
  std::string name = Named("Report.docx", &rtf, home.Join(""), 1);
  // The clock is not fixed, so the form is checked and not the moment. The match covers the whole
  // name, so neither "Report" nor a counter may appear in it.
  EXPECT_TRUE(std::regex_match(name, std::regex(R"(\d{4}-(0[1-9]|1[0-2])-\d{2}-[0-5]\d\.rtf)"))) << name;
}

TEST(MakeOutputName, TheEmptyNameIsRefusedWithoutAProbe) {
  TempHome home;
  // The source ".docx" has an empty stem. With "rtf" that still gives ".rtf", but without an
  // extension nothing is left.
  TranslatorDescriptor none = Exporter("None", "");
  TestEngine* engine = NewBareEngine();
  UniName name;
  CToUniName(&name, ".docx");
  try {
    engine->MakeOutputName(&none, &name, home.Join("").c_str(), 1);
    ADD_FAILURE() << "the empty name was accepted";
  } catch (const CFail& fail) {
    EXPECT_EQ(fail.fCode, int16_t(ERROR_INVALID_NAME));
  }
  Dispose(&engine);
}

TEST(MakeOutputName, EveryCounterTakenFailsWithAlreadyExists) {
  TempHome home;
  const std::string folder = home.Join("");
  std::ofstream(folder + "R.rtf") << "";
  // 32767 is the largest int16_t, so each counter from 1 up to that limit is taken.
  for (int i = 1; i <= 32767; i++) std::ofstream(folder + "R" + std::to_string(i) + ".rtf");
  TranslatorDescriptor rtf = Exporter("RTF", "rtf");
  TestEngine* engine = NewBareEngine();
  UniName name;
  CToUniName(&name, "R.docx");
  try {
    engine->MakeOutputName(&rtf, &name, folder.c_str(), 1);
    ADD_FAILURE() << "a taken name was answered";
  } catch (const CFail& fail) {
    EXPECT_EQ(fail.fCode, kAlreadyExists);
  }
  Dispose(&engine);
  // One free counter is found.
  fs::remove(folder + "R32767.rtf");
  // The last counter must still be tried: a search that stopped at 32766 would fail here.
  EXPECT_EQ(Named("R.docx", &rtf, folder, 1), "R32767.rtf");
}

}  // namespace
