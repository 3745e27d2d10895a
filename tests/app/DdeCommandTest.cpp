// The grammar of an "open" execute command, as a table.
#include <gtest/gtest.h>

#include <string>

#include "app/ODDEServer.h"

namespace {

struct Row {
  const char* label;
  // Held as a std::string so that a row can carry a zero byte; such rows give the length
  // explicitly, since a plain literal would end at the zero.
  std::string data;
  const char* path;  // null: nothing is opened
};

TEST(DdeCommand, GrammarTable) {
  // 601 bytes in all, but no component is over 200, so only the total length can get it refused.
  const std::string longPath =
      "/" + std::string(200, 'p') + "/" + std::string(200, 'p') + "/" + std::string(198, 'p');
  // No component is over 255 bytes, so this row tests the limit on the whole path alone.
  const std::string edgePath = "/" + std::string(255, 'q') + "/" + std::string(254, 'r');  // 511 bytes
  // The whole path is only 303 bytes, so the refusal must come from the length of the name.
  const std::string longName = "/d/" + std::string(300, 'n');
  const std::string edgeName = "/d/" + std::string(255, 'n');
  // Rows borrow the c_str() of edgePath and edgeName, so those strings must outlive the table
  // unmodified.
  const Row rows[] = {
      {"plain", "[Open(\"/a/p.docx\")]", "/a/p.docx"},
      {"small letters", "[open(\"p\")]", "p"},
      {"capitals", "[OPEN(\"p\")]", "p"},
      {"trailing text", "[Open(\"p\")] and more", "p"},
      {"two commands, the first", "[Open(\"p\")][Open(\"q\")]", "p"},
      {"no zero byte, data ends at ]", "[Open(\"p\")]", "p"},
      {"zero byte inside ends the text", std::string("[Open(\"p\")]\0junk", 16), "p"},
      {"path of 511 bytes", "[Open(\"" + edgePath + "\")]", edgePath.c_str()},
      {"name of 255 bytes", "[Open(\"" + edgeName + "\")]", edgeName.c_str()},
      {"no quotes", "[Open(p)]", nullptr},
      {"empty path", "[Open(\"\")]", nullptr},
      {"other word", "[Print(\"p\")]", nullptr},
      {"no bracket", "Open(\"p\")]", nullptr},
      {"blank before the word", "[ Open(\"p\")]", nullptr},
      {"blank after the word", "[Open (\"p\")]", nullptr},
      {"quote inside", "[Open(\"p\"q\")]", nullptr},
      {"no closing bracket", "[Open(\"p\")", nullptr},
      {"cut inside the path", "[Open(\"p", nullptr},
      {"zero byte inside the path", std::string("[Open(\"p\0\")]", 12), nullptr},
      {"600-byte path", "[Open(\"" + longPath + "\")]", nullptr},
      {"300-byte name", "[Open(\"" + longName + "\")]", nullptr},
      {"empty", "", nullptr},
  };
  for (const Row& row : rows) {
    // Refilled for each row, so a path left by an earlier row cannot pass for this one's.
    char path[kMaxOpenPath + 1] = "unchanged";
    bool opened = ParseOpenCommand(reinterpret_cast<const uint8_t*>(row.data.data()), row.data.size(), path);
    EXPECT_EQ(opened, row.path != nullptr) << row.label;
    if (row.path && opened) {
      EXPECT_STREQ(path, row.path) << row.label;
    }
  }
}

}  // namespace
