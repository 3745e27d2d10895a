// The floor of the benchmark: what converting the given .docx files must do at
// least, namely inflate every member of each package and parse every XML
// member. Prints the members and bytes it read; exits 1 when a file is no
// package.
#include <libxml/parser.h>
#include <unzip.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

bool IsXmlMember(const char* name) {
  size_t n = std::strlen(name);
  return (n >= 4 && std::strcmp(name + n - 4, ".xml") == 0) ||
         (n >= 5 && std::strcmp(name + n - 5, ".rels") == 0);
}

// Inflates and parses the members of one package; false when it cannot be read.
bool ReadPackage(const char* path, long* members, long* bytes) {
  unzFile zip = unzOpen64(path);
  if (!zip) return false;
  std::vector<char> data;
  char name[1024];
  bool ok = true;
  for (int more = unzGoToFirstFile(zip); more == UNZ_OK; more = unzGoToNextFile(zip)) {
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK ||
        unzOpenCurrentFile(zip) != UNZ_OK) {
      ok = false;
      break;
    }
    data.resize(size_t(info.uncompressed_size) + 1);
    size_t done = 0;
    int n;
    char chunk[65536];
    while ((n = unzReadCurrentFile(zip, chunk, sizeof chunk)) > 0) {
      if (done + size_t(n) > data.size()) data.resize(done + size_t(n));
      std::memcpy(data.data() + done, chunk, size_t(n));
      done += size_t(n);
    }
    unzCloseCurrentFile(zip);
    if (n < 0) {
      ok = false;
      break;
    }
    (*members)++;
    *bytes += long(done);
    if (IsXmlMember(name) && done > 0) {
      xmlDocPtr doc = xmlReadMemory(data.data(), int(done), name, nullptr, XML_PARSE_NONET | XML_PARSE_HUGE);
      if (doc) xmlFreeDoc(doc);
    }
  }
  unzClose(zip);
  return ok;
}

void Quiet(void*, const char*, ...) {}

}  // namespace

int main(int argc, char** argv) {
  xmlSetGenericErrorFunc(nullptr, Quiet);
  long members = 0, bytes = 0;
  int status = 0;
  for (int i = 1; i < argc; i++) {
    if (!ReadPackage(argv[i], &members, &bytes)) {
      std::fprintf(stderr, "bench_floor: %s is not a package\n", argv[i]);
      status = 1;
    }
  }
  std::printf("%d files, %ld members, %ld bytes\n", argc - 1, members, bytes);
  xmlCleanupParser();
  return status;
}
