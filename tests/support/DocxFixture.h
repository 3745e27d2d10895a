// Packs .docx packages for tests with minizip's zip interface: a fixture kept
// unpacked under tests/fixtures/docx/NAME/, or members given in memory (for
// broken packages). The packages go into a private temporary folder that is
// removed with the object.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DocxMember {
  enum Method { kStored, kDeflated };

  std::string name;   // the member's name in the zip, exactly as given
  std::string bytes;  // its contents, possibly empty
  Method method = kDeflated;
  bool badCrc = false;  // the zip directory records a CRC that does not match the bytes
};

class DocxFixture {
 public:
  DocxFixture();
  ~DocxFixture();
  DocxFixture(const DocxFixture&) = delete;
  DocxFixture& operator=(const DocxFixture&) = delete;

  // The temporary folder the packages are written into.
  const std::string& Folder() const { return fFolder; }

  // Every file below FOLDER as a member named by its path relative to FOLDER
  // ('/' between names): "[Content_Types].xml" first, the others in byte order.
  static std::vector<DocxMember> ReadFolder(const std::string& folder,
                                            DocxMember::Method method = DocxMember::kDeflated);

  // Writes the members, in their order, into FILENAME in the temporary folder
  // and returns the package's path. Throws std::runtime_error when zip fails.
  std::string Pack(const std::string& fileName, const std::vector<DocxMember>& members);

  // Packs the folder into FILENAME in the temporary folder.
  std::string PackFolder(const std::string& folder, const std::string& fileName);

  // The bytes of a package's member (names compared exactly); empty when the
  // package or the member cannot be read.
  static std::string ReadMember(const std::string& package, const char* member);

  // A PNG of width x height pixels as a picture member: its signature and
  // header chunk, then zeros up to size bytes, so that a large picture zips
  // to little.
  static std::string PngOfZeros(uint32_t width, uint32_t height, size_t size);
  // A compound file of one allocation sector and one directory sector, whose
  // directory holds the root and the entries named (a storage where the name
  // ends with '/', else a stream of no size), at most three: what a password
  // makes of a package, or a Word 97-2003 document, in small.
  static std::string CompoundFile(const std::vector<std::string>& names);
  // A grey baseline JPEG of width x height pixels whose JFIF header gives
  // dotsPerInch both ways (0: no JFIF header), with a few scan bytes.
  static std::string JpegOfGrey(uint16_t width, uint16_t height, uint16_t dotsPerInch);
  // The bytes that the first \pict group of an RTF text holds in
  // hexadecimal, with "{\pict" to the space before them as header; empty
  // when there is no group.
  static std::string PictureBytes(const std::string& rtf, std::string* header = nullptr);

#ifdef QB_SOURCE_DIR
  // The unpacked fixture tests/fixtures/docx/NAME of the source tree.
  static std::string FixtureFolder(const std::string& name) {
    return std::string(QB_SOURCE_DIR) + "/tests/fixtures/docx/" + name;
  }
  // Packs tests/fixtures/docx/NAME into NAME.docx and returns its path.
  std::string PackFixture(const std::string& name) { return PackFolder(FixtureFolder(name), name + ".docx"); }
#endif

 private:
  std::string fFolder;
};
