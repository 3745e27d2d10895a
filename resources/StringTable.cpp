// The program's string table: id and text, byte for byte as the program shows
// or writes them. Ids are grouped by subject.
#include "platform/resources.h"

namespace {

constexpr ResourceString kStrings[] = {
    // Status texts of a file record.
    {10115, "Unknown Error"},
    {10116, "Unrecognzied File"},
    // Picker titles.
    {10166, "Please select a folder"},
    {10167, "Please select an application"},
    {10168, "Please select a file or a folder"},
    // Progress.
    {10211, "Checking source index... [%d]"},
    {10212, "Checking source formats... [%d]"},
    {10213, "Checking source text... [%d]"},
    {10216, "Preparing to write converted file... [%d]"},
    // File and folder names.
    {10707, "Quillbarrow.map"},
    {10708, "Quillbarrow.exp"},
    {10709, "Quillbarrow.blk"},
    {10712, "Quillbarrow.tmp"},
    {10723, "Quillbarrow logs"},
    {10725, "Quillbarrow temporary files"},
};

}  // namespace

StringTable ProgramStringTable() { return {kStrings, sizeof kStrings / sizeof kStrings[0]}; }
