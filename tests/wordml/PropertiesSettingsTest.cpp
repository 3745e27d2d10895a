// The properties and settings of a .docx package: "docProps/app.xml",
// "docProps/core.xml", "word/settings.xml" and "word/webSettings.xml" as the
// document start reads them into the head, the expected main-story length,
// the note formats and the theme languages.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/OFail.h"
#include "model/OStory.h"
#include "tests/wordml/WordMLTestSupport.h"

using enum ImportRequest;

namespace {

// Binds w alone. A case that uses another prefix has to declare it in its own markup, as the x:
// cases below do.
constexpr char kSettingsNamespaces[] =
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";

// Wraps the content in a settings root as it stands, without escaping, so callers pass finished
// XML. Cases about the root itself, such as one with a default namespace, write out the whole part
// instead.
std::string SettingsPart(const std::string& content) {
  return std::string("<?xml version=\"1.0\"?><w:settings ") + kSettingsNamespaces + ">" + content +
         "</w:settings>";
}

// The extended-properties namespace is the default one here, so an unprefixed Characters element
// in the content belongs to it. Cases about other roots, prefixes or namespaces bypass this
// helper.
std::string AppPart(const std::string& content) {
  return "<?xml version=\"1.0\"?><Properties "
         "xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\">" +
         content + "</Properties>";
}

// There is no default namespace here, so an unprefixed title in the content belongs to no
// namespace unless it declares one itself, as the "no prefix" case does.
std::string CorePart(const std::string& content) {
  return "<?xml version=\"1.0\"?><cp:coreProperties "
         "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
         "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\">" +
         content + "</cp:coreProperties>";
}

// The head fields that the settings part writes.
struct SettingsHead {
  // The zeros are what the head holds when no setting applies, so a case expecting {} says that
  // its markup changes none of these fields.
  int16_t mirrorMargins = 0;
  // A set of bits, by the sums the cases expect: 1 for aligning borders and edges, 4 for not
  // surrounding the header, 8 for not surrounding the footer. All three together give 13.
  int16_t borderOptions = 0;
  int16_t trackRevisions = 0;
  int16_t defaultTabWidth = 0;
  // Becomes 2, not 1, when even and odd headers are on.
  int16_t headers = 0;
  int16_t doNotShadeFormData = 0;
  int16_t characterSpacingControl = 0;
};

// One row of the settings table. The name serves only to label a failure; the head lists the
// expected values of all seven fields, including those that must stay zero.
struct SettingsCase {
  const char* name;
  std::string part;  // the whole settings part
  SettingsHead head;
};

// The head is taken by value and returned changed, so calls can be nested to expect several fields
// at once: With(With(&SettingsHead::mirrorMargins, 1), &SettingsHead::trackRevisions, 1) sets two
// fields and leaves the others at zero.
SettingsHead With(SettingsHead head, int16_t SettingsHead::*field, int16_t value) {
  head.*field = value;
  return head;
}
SettingsHead With(int16_t SettingsHead::*field, int16_t value) { return With(SettingsHead(), field, value); }

// Holds one import at its document start. Begin packs a small .docx, replaces the driver and
// importer of any earlier call, and sends only the begin request; tests then read the results from
// the driver's block or the importer's settings. Because each Begin starts afresh, a test can call
// it in a loop without one case's values reaching the next.
class PropertiesSettingsTest : public WordMLTest {
 protected:
  // Begins a package of a one-paragraph document and the members given.
  int16_t Begin(const std::vector<DocxMember>& extra) {
    // A single paragraph is body enough, since these tests look at what the document start reads
    // from the parts beside it.
    std::vector<DocxMember> members = {
        {"word/document.xml", BodyDocument("<w:p><w:r><w:t>x</w:t></w:r></w:p>")}};
    members.insert(members.end(), extra.begin(), extra.end());
    path = packages.Pack("settings.docx", members);
    // The old importer goes before its driver. On a test's first call there is neither, and both
    // steps are given null.
    Dispose(&importer);
    driver.reset();  // the global package object goes with the driver that made it
    // Assigning straight over the old driver would build the new one before destroying the old,
    // and the old one's destruction would then take the global package object with it. The reset
    // above prevents that overlap.
    driver = std::make_unique<ImportDriver>();
    importer = NewDocxImporter();
    // The tests take 0 as success. The importer stays open afterwards so that its settings can be
    // read; TearDown ends the document.
    return driver->BeginDocument(importer, path);
  }
  void TearDown() override {
    // The end request needs a live importer, so it is sent before Dispose, and is skipped when a
    // test has none left. The driver is a member and outlives both steps.
    if (importer) driver->Send(importer, kEndDocument, 0);
    Dispose(&importer);
    WordMLTest::TearDown();
  }

  // Refers into the current driver's block, so the reference must not be kept across a Begin,
  // which destroys that driver. The tests call it anew for each check.
  Head& head() { return driver->Block().head; }

  // Kept after Begin so that a test can import the same package a second time, as the note format
  // test does.
  std::string path;
  std::unique_ptr<ImportDriver> driver;
  // A raw pointer the fixture owns: whatever NewDocxImporter returned is released through Dispose,
  // here or in the test itself.
  CWinWord2007Importer* importer = nullptr;
};

TEST_F(PropertiesSettingsTest, EachSettingActsAsItsElementSays) {
  // The rows pin down how values are read. Names and values match without regard to case or
  // hyphens (Mirror-Margins, COMPRESS-Punctuation). A flag without w:val is on, while "2" leaves
  // it off. Of repeated elements the last wins, but a border element that is off does not clear a
  // bit set earlier. Tab widths are twips, so 0.5in gives 720, and 70000 is held to 32767.
  // Elements count only directly under the root and by namespace, whatever their prefix.
  const std::vector<SettingsCase> cases = {
      {"none", SettingsPart(""), {}},
      {"mirrorMargins", SettingsPart("<w:mirrorMargins/>"), With(&SettingsHead::mirrorMargins, 1)},
      {"mirrorMargins true", SettingsPart("<w:mirrorMargins w:val=\"true\"/>"),
       With(&SettingsHead::mirrorMargins, 1)},
      {"mirrorMargins false", SettingsPart("<w:mirrorMargins w:val=\"false\"/>"), {}},
      {"mirrorMargins 0", SettingsPart("<w:mirrorMargins w:val=\"0\"/>"), {}},
      {"Mirror-Margins", SettingsPart("<w:Mirror-Margins/>"), With(&SettingsHead::mirrorMargins, 1)},
      {"border bits accumulate",
       SettingsPart("<w:bordersDoNotSurroundHeader/><w:bordersDontSurroundFooter/><w:alignBordersAndEdges/>"),
       With(&SettingsHead::borderOptions, 13)},
      {"both header spellings", SettingsPart("<w:bordersDontSurroundHeader/><w:bordersDoNotSurroundHeader/>"),
       With(&SettingsHead::borderOptions, 4)},
      {"align and footer", SettingsPart("<w:alignBordersAndEdges/><w:bordersDoNotSurroundFooter/>"),
       With(&SettingsHead::borderOptions, 9)},
      {"border false",
       SettingsPart("<w:alignBordersAndEdges w:val=\"off\"/><w:bordersDontSurroundFooter w:val=\"0\"/>"),
       {}},
      {"border false keeps an earlier bit",
       SettingsPart("<w:bordersDontSurroundHeader/><w:bordersDoNotSurroundHeader w:val=\"false\"/>"),
       With(&SettingsHead::borderOptions, 4)},
      {"trackRevisions", SettingsPart("<w:trackRevisions/>"), With(&SettingsHead::trackRevisions, 1)},
      {"trackRevisions ON", SettingsPart("<w:trackRevisions w:val=\"ON\"/>"),
       With(&SettingsHead::trackRevisions, 1)},
      {"trackRevisions false", SettingsPart("<w:trackRevisions w:val=\"false\"/>"), {}},
      {"trackRevisions 2", SettingsPart("<w:trackRevisions w:val=\"2\"/>"), {}},
      {"trackRevisions last wins", SettingsPart("<w:trackRevisions/><w:trackRevisions w:val=\"no\"/>"), {}},
      {"defaultTabStop 720", SettingsPart("<w:defaultTabStop w:val=\"720\"/>"),
       With(&SettingsHead::defaultTabWidth, 720)},
      {"defaultTabStop 70000", SettingsPart("<w:defaultTabStop w:val=\"70000\"/>"),
       With(&SettingsHead::defaultTabWidth, 32767)},
      {"defaultTabStop 0.5in", SettingsPart("<w:defaultTabStop w:val=\"0.5in\"/>"),
       With(&SettingsHead::defaultTabWidth, 720)},
      {"defaultTabStop negative", SettingsPart("<w:defaultTabStop w:val=\"-360\"/>"),
       With(&SettingsHead::defaultTabWidth, -360)},
      {"defaultTabStop without val", SettingsPart("<w:defaultTabStop w:val=\"720\"/><w:defaultTabStop/>"),
       With(&SettingsHead::defaultTabWidth, 720)},
      {"defaultTabStop later wins",
       SettingsPart("<w:defaultTabStop w:val=\"720\"/><w:defaultTabStop w:val=\"360\"/>"),
       With(&SettingsHead::defaultTabWidth, 360)},
      {"evenAndOddHeaders", SettingsPart("<w:evenAndOddHeaders/>"), With(&SettingsHead::headers, 2)},
      {"evenAndOddHeaders 0", SettingsPart("<w:evenAndOddHeaders w:val=\"0\"/>"), {}},
      {"doNotShadeFormData", SettingsPart("<w:doNotShadeFormData w:val=\"1\"/>"),
       With(&SettingsHead::doNotShadeFormData, 1)},
      {"doNotShadeFormData false", SettingsPart("<w:doNotShadeFormData w:val=\"false\"/>"), {}},
      {"compressPunctuation", SettingsPart("<w:characterSpacingControl w:val=\"COMPRESS-Punctuation\"/>"),
       With(&SettingsHead::characterSpacingControl, 1)},
      {"compressPunctuationAndJapaneseKana",
       SettingsPart("<w:characterSpacingControl w:val=\"compressPunctuationAndJapaneseKana\"/>"),
       With(&SettingsHead::characterSpacingControl, 1)},
      {"doNotCompress", SettingsPart("<w:characterSpacingControl w:val=\"doNotCompress\"/>"), {}},
      {"characterSpacingControl without val", SettingsPart("<w:characterSpacingControl/>"), {}},
      {"inside compat", SettingsPart("<w:compat><w:mirrorMargins/><w:trackRevisions/></w:compat>"), {}},
      {"default namespace",
       "<settings xmlns=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><mirrorMargins/>"
       "<trackRevisions/></settings>",
       With(With(&SettingsHead::mirrorMargins, 1), &SettingsHead::trackRevisions, 1)},
      {"other prefix",
       "<x:settings "
       "xmlns:x=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><x:mirrorMargins/>"
       "<x:trackRevisions/></x:settings>",
       With(With(&SettingsHead::mirrorMargins, 1), &SettingsHead::trackRevisions, 1)},
      {"other prefix inside",
       SettingsPart(
           "<x:mirrorMargins xmlns:x=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"/>"),
       With(&SettingsHead::mirrorMargins, 1)},
      {"the prefix w on another namespace",
       "<w:settings xmlns:w=\"urn:not-word\"><w:mirrorMargins/><w:trackRevisions/></w:settings>",
       {}},
      {"another namespace inside", SettingsPart("<x:mirrorMargins xmlns:x=\"urn:not-word\"/>"), {}},
  };
  for (const SettingsCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Begin({{"word/settings.xml", c.part}}), 0);
    // All seven fields are compared in every case, so a setting that lands in the wrong field
    // fails as surely as one that is missed.
    EXPECT_EQ(head().mirrorMargins, c.head.mirrorMargins);
    EXPECT_EQ(head().borderOptions, c.head.borderOptions);
    EXPECT_EQ(head().trackRevisions, c.head.trackRevisions);
    EXPECT_EQ(head().defaultTabWidth, c.head.defaultTabWidth);
    EXPECT_EQ(head().headers, c.head.headers);
    EXPECT_EQ(head().doNotShadeFormData, c.head.doNotShadeFormData);
    EXPECT_EQ(head().characterSpacingControl, c.head.characterSpacingControl);
    // Settings that are ignored or out of range must pass silently too.
    EXPECT_TRUE(Alerts().empty());
  }
}

TEST_F(PropertiesSettingsTest, ThemeLanguagesAreReplacedAttributeByAttributeAndDefaulted) {
  // Only the East Asian language is given, so the other two must come out as their defaults.
  ASSERT_EQ(Begin({{"word/settings.xml", SettingsPart("<w:themeFontLang w:eastAsia=\"ko-KR\"/>")}}), 0);
  EXPECT_STREQ(importer->fSettings.fThemeLang, "en-US");
  EXPECT_STREQ(importer->fSettings.fThemeLangEastAsia, "ko-KR");
  EXPECT_STREQ(importer->fSettings.fThemeLangBidi, "he-IL");

  // The second element replaces what it gives; the replaced copies are freed.
  ASSERT_EQ(Begin({{"word/settings.xml",
                    SettingsPart("<w:themeFontLang w:val=\"de-DE\" w:eastAsia=\"zh-CN\" w:bidi=\"ar-SA\"/>"
                                 "<w:themeFontLang w:val=\"fr-FR\" w:bidi=\"fa-IR\"/>")}}),
            0);
  EXPECT_STREQ(importer->fSettings.fThemeLang, "fr-FR");
  // The second element has no w:eastAsia, so the value from the first one survives while the other
  // two are replaced.
  EXPECT_STREQ(importer->fSettings.fThemeLangEastAsia, "zh-CN");
  EXPECT_STREQ(importer->fSettings.fThemeLangBidi, "fa-IR");

  // An over-long value reads as absent.
  ASSERT_EQ(Begin({{"word/settings.xml",
                    SettingsPart("<w:themeFontLang w:val=\"" + std::string(3000, 'x') + "\"/>")}}),
            0);
  // The 3,000 characters are dropped whole rather than cut short, which leaves the default.
  EXPECT_STREQ(importer->fSettings.fThemeLang, "en-US");
}

TEST_F(PropertiesSettingsTest, NoteFormatsReachTheChunksPage) {
  ASSERT_EQ(
      Begin({{"word/settings.xml",
              SettingsPart("<w:footnotePr><w:numFmt w:val=\"upper-roman\"/><w:numStart w:val=\"3\"/>"
                           "</w:footnotePr><w:endnotePr><w:numFmt w:val=\"decimal\"/></w:endnotePr>")}}),
      0);
  // The note formats are checked twice: here in the importer's settings after the document start,
  // and below in the page attached to the first chunk of a full import.
  EXPECT_EQ(importer->fSettings.fFootnoteFormat.hasNotes, 1);
  // The number expected for upper-roman; the endnotes' decimal is 1. The hyphen in the value does
  // not hinder the match.
  EXPECT_EQ(importer->fSettings.fFootnoteFormat.format, 6);
  EXPECT_EQ(importer->fSettings.fFootnoteFormat.startAt, 3);
  EXPECT_EQ(importer->fSettings.fEndnoteFormat.format, 1);
  Dispose(&importer);

  ImportDriver drain;
  CWinWord2007Importer* fresh = NewDocxImporter();
  // Drain runs a whole import of the package Begin left at path and collects its stories. The
  // driver keeps these, so they can still be read after the importer is disposed of.
  ASSERT_EQ(drain.Drain(fresh, path), 0);
  Dispose(&fresh);
  // These two must be assertions that stop the test, since the next line indexes the first story
  // and its first chunk.
  ASSERT_FALSE(drain.stories.empty());
  ASSERT_FALSE(drain.stories[0].chunks.empty());
  const Page& page = *drain.stories[0].chunks[0].page;
  EXPECT_EQ(page.footnote.hasNotes, 1);
  EXPECT_EQ(page.footnote.format, 6);
  EXPECT_EQ(page.footnote.startAt, 3);
  EXPECT_EQ(page.endnote.hasNotes, 1);
  EXPECT_EQ(page.endnote.format, 1);
}

// The expected length is an estimate with headroom: Characters times 1.4, or CharactersWithSpaces
// times 1.2, with the fraction dropped. So 7 gives 9 (from 9.8) or 8 (from 8.4).
TEST_F(PropertiesSettingsTest, ExpectedLengthComesFromTheCharacterCounts) {
  struct LengthCase {
    const char* name;
    std::string part;
    int32_t length;
  };
  // When both counts are present the later one decides, 1200 × 1.2 = 1440, unless it is zero,
  // which leaves the earlier result. Digits are read up to the first other character, but a
  // leading blank gives 0, as does a negative count. 1,600,000,000 × 1.4 would pass the 32-bit
  // maximum and is held to it.
  const std::vector<LengthCase> cases = {
      {"later wins",
       AppPart("<Characters>1000</Characters><CharactersWithSpaces>1200</CharactersWithSpaces>"), 1440},
      {"characters alone", AppPart("<Characters>1000</Characters>"), 1400},
      {"truncating", AppPart("<Characters>7</Characters>"), 9},
      {"with spaces truncating", AppPart("<CharactersWithSpaces>7</CharactersWithSpaces>"), 8},
      {"zero", AppPart("<Characters>0</Characters>"), 0},
      {"zero keeps an earlier count",
       AppPart("<Characters>1000</Characters><CharactersWithSpaces>0</CharactersWithSpaces>"), 1400},
      {"leading blank", AppPart("<Characters> 1000</Characters>"), 0},
      {"trailing letters", AppPart("<Characters>1000 chars</Characters>"), 1400},
      {"beyond 32-bit products", AppPart("<Characters>60000000</Characters>"), 84000000},
      {"held to the range", AppPart("<Characters>1600000000</Characters>"), 2147483647},
      {"negative", AppPart("<Characters>-10</Characters>"), 0},
      {"prefixed",
       "<ep:Properties "
       "xmlns:ep=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\">"
       "<ep:Characters>1000</ep:Characters></ep:Properties>",
       1400},
      {"another namespace", "<Properties xmlns=\"urn:x\"><Characters>1000</Characters></Properties>", 0},
      {"nested", AppPart("<Pages><Characters>1000</Characters></Pages>"), 0},
      {"other root", "<Props><Characters>1000</Characters></Props>", 0},
  };
  for (const LengthCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh import for each row matters here: a count of zero leaves an earlier length standing,
    // so a reused block could hide a failure.
    ASSERT_EQ(Begin({{"docProps/app.xml", c.part}}), 0);
    EXPECT_EQ(driver->Block().mainStoryLength, c.length);
  }
}

TEST_F(PropertiesSettingsTest, CorePropertiesFillTitleSubjectAndAuthor) {
  struct CoreCase {
    const char* name;
    std::string part;
    std::string title, subject, author;
  };
  // Longer than the head keeps: the "long title" row expects the first 127 characters.
  const std::string longTitle(300, 'T');
  // Text ends up in a single-byte encoding: é becomes the byte E9, and each Greek letter, two
  // bytes in UTF-8, becomes one question mark. Blanks and line breaks are kept. An empty element
  // leaves the earlier text, and a shorter later title must leave nothing of the longer one
  // behind.
  const std::vector<CoreCase> cases = {
      {"all three",
       CorePart("<dc:title>Title</dc:title><dc:subject>Subject</dc:subject><dc:creator>Ann</dc:creator>"),
       "Title", "Subject", "Ann"},
      {"long title", CorePart("<dc:title>" + longTitle + "</dc:title>"), longTitle.substr(0, 127), "", ""},
      {"Greek letters", CorePart("<dc:title>\xCE\xB1\xCE\xB2 caf\xC3\xA9</dc:title>"), "?? caf\xE9", "", ""},
      {"empty keeps the earlier", CorePart("<dc:title>First</dc:title><dc:title></dc:title>"), "First", "",
       ""},
      {"later wins", CorePart("<dc:title>A long first title</dc:title><dc:title>Short</dc:title>"), "Short",
       "", ""},
      {"blanks kept", CorePart("<dc:subject>  two\nlines </dc:subject>"), "", "  two\nlines ", ""},
      {"no prefix", CorePart("<title xmlns=\"http://purl.org/dc/elements/1.1/\">Kept</title>"), "Kept", "",
       ""},
      {"other prefix", CorePart("<x:title xmlns:x=\"http://purl.org/dc/elements/1.1/\">Kept</x:title>"),
       "Kept", "", ""},
      {"dc prefix on another namespace", CorePart("<dc:title xmlns:dc=\"urn:x\">Lost</dc:title>"), "", "",
       ""},
      {"nested", CorePart("<cp:keywords><dc:title>Lost</dc:title></cp:keywords>"), "", "", ""},
      {"root in another namespace",
       "<coreProperties xmlns=\"urn:x\" "
       "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>Lost</dc:title>"
       "</coreProperties>",
       "", "", ""},
  };
  for (const CoreCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Begin({{"docProps/core.xml", c.part}}), 0);
    // Converting to a string reads up to the terminating null, so this also checks that the text
    // ends where it should, even when cut to length.
    EXPECT_EQ(std::string(head().originalTitle), c.title);
    EXPECT_EQ(std::string(head().originalSubject), c.subject);
    EXPECT_EQ(std::string(head().originalAuthor), c.author);
  }
}

TEST_F(PropertiesSettingsTest, AMalformedPartIsPassedOverWithoutAMessageAndTheOthersAreStillRead) {
  const std::vector<std::string> names = {"docProps/app.xml", "docProps/core.xml", "word/settings.xml",
                                          "word/webSettings.xml"};
  // Parallel to names: the part at each index belongs to the name at the same index. The web
  // settings have no value checked below; breaking them shows that the other three are still read.
  const std::vector<std::string> parts = {AppPart("<Characters>1000</Characters>"),
                                          CorePart("<dc:title>Title</dc:title>"),
                                          SettingsPart("<w:trackRevisions/>"), "<w:webSettings/>"};
  // Each round breaks one part and leaves the other three sound, so a failure to recover shows up
  // as a missing value from a neighbouring part.
  for (size_t broken = 0; broken < names.size(); broken++) {
    SCOPED_TRACE(names[broken]);
    std::vector<DocxMember> members;
    for (size_t i = 0; i < names.size(); i++)
      members.push_back({names[i], i == broken ? "<root><unclosed></root>" : parts[i]});
    // Clears what earlier rounds may have left, so that the check below speaks for this import
    // alone.
    ForgetAlerts();
    ASSERT_EQ(Begin(members), 0);
    // The message is evaluated only when the expectation fails, and then there is at least one
    // alert to index.
    EXPECT_TRUE(Alerts().empty()) << Alerts()[0];
    // 1400 is the 1000 characters of the sound part times 1.4. A broken part must give the same
    // result as an absent one.
    EXPECT_EQ(driver->Block().mainStoryLength, broken == 0 ? 0 : 1400);
    EXPECT_EQ(std::string(head().originalTitle), broken == 1 ? "" : "Title");
    EXPECT_EQ(head().trackRevisions, broken == 2 ? 0 : 1);
  }
}

TEST_F(PropertiesSettingsTest, APackageWithoutPropertiesOrSettingsKeepsTheDefaults) {
  ASSERT_EQ(Begin({}), 0);
  EXPECT_EQ(driver->Block().mainStoryLength, 0);
  EXPECT_STREQ(head().originalTitle, "");
  EXPECT_EQ(head().trackRevisions, 0);
  // Compares the whole struct byte for byte, so a departure in any field is caught, not just in
  // those the other tests name.
  EXPECT_EQ(std::memcmp(&importer->fSettings.fFootnoteFormat, &kDefaultFootnoteFormat, sizeof(NoteFormat)),
            0);
  EXPECT_EQ(std::memcmp(&importer->fSettings.fEndnoteFormat, &kDefaultEndnoteFormat, sizeof(NoteFormat)), 0);
  EXPECT_STREQ(importer->fSettings.fThemeLang, "en-US");
  EXPECT_STREQ(importer->fSettings.fThemeLangEastAsia, "jp-JA");
  EXPECT_STREQ(importer->fSettings.fThemeLangBidi, "he-IL");
}

TEST_F(PropertiesSettingsTest, CorpusDocumentsGiveTheirPropertiesAndSettings) {
  namespace fs = std::filesystem;
  fs::path folder = fs::path(QB_SOURCE_DIR) / ".." / "shared" / "corpus";
  // The corpus lies outside the source tree and may be absent, in which case the test is skipped
  // rather than failed.
  if (!fs::is_directory(folder)) GTEST_SKIP() << "no corpus beside the source tree";
  // Does what the fixture's Begin does, in the same order, but opens an existing corpus file
  // instead of packing one.
  auto begin = [&](const char* name) {
    Dispose(&importer);
    driver.reset();  // the global package object goes with the driver that made it
    driver = std::make_unique<ImportDriver>();
    importer = NewDocxImporter();
    return driver->BeginDocument(importer, (folder / name).string());
  };
  ASSERT_EQ(begin("pyd-doc-coreprops.docx"), 0);
  EXPECT_STREQ(head().originalTitle, "Title");
  EXPECT_STREQ(head().originalSubject, "Subject");
  EXPECT_STREQ(head().originalAuthor, "Steve Canny");

  ASSERT_EQ(begin("pyd-doc-odd-even-hdrs.docx"), 0);
  EXPECT_EQ(head().headers, 2);
  ASSERT_EQ(begin("mam-utf8-bom.docx"), 0);
  // The document before this one gave 2, so 0 also shows that nothing carries over between
  // imports.
  EXPECT_EQ(head().headers, 0);

  Dispose(&importer);
  ImportDriver drain;
  CWinWord2007Importer* fresh = NewDocxImporter();
  EXPECT_EQ(drain.Drain(fresh, (folder / "pyd-set-no-settings-part.docx").string()), 0);
  EXPECT_EQ(drain.Block().head.defaultTabWidth, 0);
  EXPECT_EQ(drain.Block().head.trackRevisions, 0);
  // The settings belong to the importer, so they are read before it is disposed of; the head and
  // the stories belong to the driver.
  EXPECT_STREQ(fresh->fSettings.fThemeLang, "en-US");
  Dispose(&fresh);
  EXPECT_FALSE(drain.stories.empty());
}

}  // namespace
