// The .docx packer of the tests: a fixture folder's files or in-memory members
// zipped with a fixed date, [Content_Types].xml first, or with a wrong CRC.
#include "tests/support/DocxFixture.h"

#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// Builds test packages and small binary files, and reads parts of them back. Pack sends the
// members one by one through WriteMember, in the order given, into a file of the folder that the
// constructor makes and the destructor removes, so a path it returns is good only while the object
// lives; PackFolder feeds it from ReadFolder. Failures there throw through Fail, while ReadMember
// and PictureBytes answer with an empty string. The remaining builders assemble bytes in memory
// and touch no file.
const char kContentTypes[] = "[Content_Types].xml";

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error("DocxFixture: " + what); }

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail("cannot read " + path.string());
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Raw deflate data (no zlib header), as a zip member holds it.
std::string Deflate(const std::string& bytes) {
  z_stream stream{};
  // Negative window bits select raw deflate: a zip member must not carry the zlib header and
  // trailer.
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    Fail("deflateInit2");
  // deflateBound is the worst case for this input, so the single Z_FINISH call below has room to
  // end the stream; the string is then cut to what was written.
  std::string out(deflateBound(&stream, bytes.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  int status = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (status != Z_STREAM_END) Fail("deflate");
  return out;
}

void WriteMember(zipFile zip, const DocxMember& member) {
  zip_fileinfo info{};
  info.tmz_date.tm_year = 2000;  // a fixed date keeps the packages identical from run to run
  info.tmz_date.tm_mday = 1;
  int method = member.method == DocxMember::kDeflated ? Z_DEFLATED : 0;
  int level = member.method == DocxMember::kDeflated ? Z_DEFAULT_COMPRESSION : 0;
  std::string data = member.bytes;
  // A wrong CRC can be recorded only in raw mode, where minizip writes the data as it comes, so
  // the compression is done here. Stored bytes need no change.
  if (member.badCrc && method == Z_DEFLATED) data = Deflate(member.bytes);
  if (zipOpenNewFileInZip2(zip, member.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method, level,
                           member.badCrc ? 1 : 0) != ZIP_OK)
    Fail("cannot add " + member.name);
  if (!data.empty() && zipWriteInFileInZip(zip, data.data(), static_cast<unsigned>(data.size())) != ZIP_OK)
    Fail("cannot write " + member.name);
  int closed;
  if (member.badCrc) {
    uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(member.bytes.data()),
                      static_cast<uInt>(member.bytes.size()));
    // In raw mode the uncompressed size and the CRC come from the caller. XOR with a constant
    // other than zero changes every CRC, so the recorded one cannot match by chance.
    closed = zipCloseFileInZipRaw(zip, member.bytes.size(), crc ^ 0x5A5A5A5AUL);
  } else {
    closed = zipCloseFileInZip(zip);
  }
  if (closed != ZIP_OK) Fail("cannot close " + member.name);
}

}  // namespace

DocxFixture::DocxFixture() {
  std::string pattern = (fs::temp_directory_path() / "qb-docx-XXXXXX").string();
  if (!mkdtemp(pattern.data())) Fail("cannot make a temporary folder");
  fFolder = pattern;
}

DocxFixture::~DocxFixture() {
  std::error_code ignored;
  fs::remove_all(fFolder, ignored);
}

std::vector<DocxMember> DocxFixture::ReadFolder(const std::string& folder, DocxMember::Method method) {
  if (!fs::is_directory(folder)) Fail("no fixture folder " + folder);
  std::vector<DocxMember> members;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    DocxMember member;
    member.name = fs::relative(entry.path(), folder).generic_string();
    member.bytes = ReadFile(entry.path());
    member.method = method;
    members.push_back(std::move(member));
  }
  // Directory iteration has no fixed order; sorting makes it the same on every run. Two names that
  // are both or neither the content types fall through to the plain comparison, which keeps the
  // ordering strict, as std::sort requires.
  std::sort(members.begin(), members.end(), [](const DocxMember& a, const DocxMember& b) {
    bool aFirst = a.name == kContentTypes, bFirst = b.name == kContentTypes;
    if (aFirst != bFirst) return aFirst;
    return a.name < b.name;
  });
  return members;
}

std::string DocxFixture::Pack(const std::string& fileName, const std::vector<DocxMember>& members) {
  if (fileName.empty() || fileName.find('/') != std::string::npos) Fail("bad package name " + fileName);
  std::string path = fFolder + "/" + fileName;
  zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  if (!zip) Fail("cannot create " + path);
  try {
    for (const DocxMember& member : members) WriteMember(zip, member);
  } catch (...) {
    // Closes the archive before passing the exception on, so that its handle is not left open; the
    // partial file goes with the folder.
    zipClose(zip, nullptr);
    throw;
  }
  if (zipClose(zip, nullptr) != ZIP_OK) Fail("cannot finish " + path);
  return path;
}

std::string DocxFixture::PackFolder(const std::string& folder, const std::string& fileName) {
  return Pack(fileName, ReadFolder(folder));
}

std::string DocxFixture::ReadMember(const std::string& package, const char* member) {
  std::string bytes;
  unzFile zip = unzOpen64(package.c_str());
  if (!zip) return bytes;
  if (unzLocateFile(zip, member, 1) == UNZ_OK && unzOpenCurrentFile(zip) == UNZ_OK) {
    char buffer[65536];
    int n;
    while ((n = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0) bytes.append(buffer, size_t(n));
    unzCloseCurrentFile(zip);
  }
  unzClose(zip);
  return bytes;
}

std::string DocxFixture::PngOfZeros(uint32_t width, uint32_t height, size_t size) {
  auto be32 = [](uint32_t v) {
    return std::string{char(v >> 24), char(v >> 16 & 0xFF), char(v >> 8 & 0xFF), char(v & 0xFF)};
  };
  // Signature 8, length 4, type 4, data 13 (two sizes of 4 and 5 more), and 4 zeros where the
  // chunk's CRC stands: 33 bytes in all. The 5 need an explicit length because they hold zeros.
  std::string png = "\x89PNG\r\n\x1A\n" + be32(13) + "IHDR" + be32(width) + be32(height) +
                    std::string("\x08\x02\x00\x00\x00", 5) + be32(0);
  // Only grows: a size below 33 leaves the header whole.
  if (png.size() < size) png.resize(size, '\0');
  return png;
}

std::string DocxFixture::JpegOfGrey(uint16_t width, uint16_t height, uint16_t dotsPerInch) {
  auto be16 = [](uint16_t v) { return std::string{char(v >> 8), char(v & 0xFF)}; };
  std::string jpeg = "\xFF\xD8";
  if (dotsPerInch)
    jpeg += std::string("\xFF\xE0\x00\x10JFIF\x00\x01\x01\x01", 12) + be16(dotsPerInch) + be16(dotsPerInch) +
            std::string("\x00\x00", 2);
  jpeg += std::string("\xFF\xC0\x00\x0B\x08", 5) + be16(height) + be16(width) +
          std::string("\x01\x01\x11\x00", 4);
  jpeg += std::string("\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00", 10) + "\x12\x34\x56\xFF\xD9";
  return jpeg;
}

std::string DocxFixture::PictureBytes(const std::string& rtf, std::string* header) {
  const size_t group = rtf.find("{\\pict");
  if (group == std::string::npos) return "";
  const size_t space = rtf.find(' ', group);
  const size_t end = rtf.find('}', group);
  // A space after the closing brace belongs to later text, so the group holds no data.
  if (space == std::string::npos || end == std::string::npos || space > end) return "";
  if (header) *header = rtf.substr(group, space - group);
  std::string bytes;
  int high = -1;
  // Pairs up lowercase hex digits and skips every other character, such as line breaks. For
  // "{\pict\pngblip 89 5a}" the header is "{\pict\pngblip" and the bytes are 0x89 and 0x5A; high
  // keeps the first digit of a pair, and one left over at the end is dropped.
  for (size_t i = space + 1; i < end; i++) {
    const char c = rtf[i];
    int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (digit < 0) continue;
    if (high < 0) {
      high = digit;
    } else {
      bytes.push_back(char(high << 4 | digit));
      high = -1;
    }
  }
  return bytes;
}

std::string DocxFixture::CompoundFile(const std::vector<std::string>& names) {
  // The header and two sectors of 512 bytes. Sector n starts at 512 * (n + 1): the allocation (0)
  // at 512, the directory (1) at 1024.
  std::string bytes(3 * 512, '\0');
  auto put16 = [&](size_t at, uint16_t value) {
    bytes[at] = char(value & 0xFF);
    bytes[at + 1] = char(value >> 8);
  };
  auto put32 = [&](size_t at, uint32_t value) {
    for (int i = 0; i < 4; i++) bytes[at + i] = char((value >> (8 * i)) & 0xFF);
  };
  const char signature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
  bytes.replace(0, 8, signature, 8);
  put16(24, 0x3E);
  put16(26, 3);
  put16(28, 0xFFFE);
  put16(30, 9);
  put16(32, 6);
  put32(44, 1);           // allocation sectors
  put32(48, 1);           // the directory's first sector
  put32(56, 4096);        // mini stream cutoff
  put32(60, 0xFFFFFFFE);  // no mini allocation
  put32(68, 0xFFFFFFFE);  // no more allocation sectors
  put32(76, 0);           // the allocation's sector
  for (int i = 1; i < 109; i++) put32(76 + 4 * i, 0xFFFFFFFF);
  // Sector 0 holds the allocation: itself, then the directory's one sector.
  put32(512, 0xFFFFFFFD);
  put32(516, 0xFFFFFFFE);
  for (int i = 2; i < 128; i++) put32(512 + 4 * i, 0xFFFFFFFF);
  auto entry = [&](size_t index, const std::string& name, uint8_t type) {
    const size_t at = 1024 + 128 * index;
    // Each byte becomes one UTF-16 unit. The field has 64 bytes with the terminator, so a name may
    // have at most 31 characters before it runs into the length at 64.
    for (size_t i = 0; i < name.size(); i++) put16(at + 2 * i, uint8_t(name[i]));
    put16(at + 64, uint16_t(2 * (name.size() + 1)));
    bytes[at + 66] = char(type);
    put32(at + 68, 0xFFFFFFFF);
    put32(at + 72, 0xFFFFFFFF);
    put32(at + 76, 0xFFFFFFFF);
    put32(at + 116, 0xFFFFFFFE);
  };
  entry(0, "Root Entry", 5);
  // A directory sector of 512 bytes has four entries of 128, and the root takes one.
  for (size_t i = 0; i < names.size() && i < 3; i++) {
    const bool storage = !names[i].empty() && names[i].back() == '/';
    entry(i + 1, storage ? names[i].substr(0, names[i].size() - 1) : names[i], storage ? 1 : 2);
  }
  return bytes;
}
