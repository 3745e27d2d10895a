// The program's string table: id and text, byte for byte as the program shows
// or writes them. Ids are grouped by subject.
#include "platform/resources.h"

namespace {

constexpr ResourceString kStrings[] = {
    // Log lines of the export.
    {10057, "<- Writing '%s' (%s)\n"},
    {10058, "<- Execution required %f secs\n\n"},
    // Questions about an output in the way.
    {10113, "Are you sure you want to overwrite the file '%s'?"},
    {10114, "Are you sure you want to overwrite the folder '%s'?"},
    // Status texts of a file record.
    {10115, "Unknown Error"},
    {10116, "Unrecognzied File"},
    // Picker titles.
    {10166, "Please select a folder"},
    {10167, "Please select an application"},
    {10168, "Please select a file or a folder"},
    // Progress.
    {10205, "Writing:"},
    {10209, "%s\n(%s)"},
    {10216, "Preparing to write converted file... [%d]"},
    {10217, "Writing converted file... %d%%"},
    // File and folder names.
    {10707, "Quillbarrow.map"},
    {10708, "Quillbarrow.exp"},
    {10709, "Quillbarrow.blk"},
    {10712, "Quillbarrow.tmp"},
    {10723, "Quillbarrow logs"},
    {10724, "Quillbarrow converted files"},
    {10725, "Quillbarrow temporary files"},
};

}  // namespace

StringTable ProgramStringTable() { return {kStrings, sizeof kStrings / sizeof kStrings[0]}; }
