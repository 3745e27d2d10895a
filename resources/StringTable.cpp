// The program's string table: id and text, byte for byte as the program shows
// or writes them. Ids are grouped by subject.
#include "platform/resources.h"

namespace {

constexpr ResourceString kStrings[] = {
    // The tabs of the Preferences window.
    {1001, "Conversion"},
    {1002, "File Location"},
    {1003, "Open"},
    {1004, "Logs"},
    {1005, "Notification"},
    // The open-with line without an associated application.
    {10001, "undetermined"},
    // Batch log lines.
    {10051, "%s - conversion Started..."},
    {10055, "-> Reading '%s' (%s)\n"},
    {10056, "-> Execution required %f secs\n\n"},
    {10057, "<- Writing '%s' (%s)\n"},
    {10058, "<- Execution required %f secs\n\n"},
    {10061, "# The file '%s' could not be converted (%d %d@%s)\n"},
    {10062, "# No appropriate convertor was found for the file '%s'\n"},
    {10063, "# The batch was stopped by %s\n"},
    {10064, "# The part '%s' could not be read (%d %s)\n"},
    {10065, "# The path of '%s' is too long\n"},
    {10066, "# The folder '%s' could not be read (%d)\n"},
    {10067, "# Too many files were open to read '%s'\n"},
    {10068, "# The folder '%s' could not be converted (%d %d@%s)\n"},
    {10069, "# The %s '%s' of the part '%s' is named by no reference\n"},
    {10070, "# The temporary folder went while '%s' was converted and could not be made again\n"},
    // Failures of a command and of a batch.
    {10102, "Could not complete the last command."},
    {10103, "No files for conversion were found."},
    {10105, "Could not convert the file '%s' because %s."},
    {10107,
     "Could not convert the file '%s' because it is in an unknown format, and Quillbarrow opens only docx "
     "files."},
    {10109,
     "Could not convert the file '%s' because it is inaccessible. It is probably being used by another "
     "application."},
    {10111, "Could not convert the file '%s'."},
    {10112, "Could not convert the file '%s' because its path is too long."},
    {10118, "Could not convert the file '%s' because too many files are open."},
    {10173, "Could not convert the file '%s' because it cannot be found."},
    {10119, "Could not convert the folder '%s' because it cannot be read."},
    {10134, "Could not convert the folder '%s' because its path is too long."},
    {10135, "Could not convert the folder '%s'."},
    // Questions about an output in the way.
    {10113, "Are you sure you want to overwrite the file '%s'?"},
    {10114, "Are you sure you want to overwrite the folder '%s'?"},
    // Status texts of a file record.
    {10115, "Unknown Error"},
    {10116, "Unrecognzied File"},
    // Reasons why a file is not converted, and the kinds they name.
    {10121, "it is %s, and Quillbarrow opens only docx files"},
    {10122, "we only deal with docx file and this is a file of the old format of Word"},
    {10123,
     "this docx file was created with a beta version of Word 2007 and represents an early draft of the docx "
     "format. Quillbarrow opens only files conforming to the officially released docx format"},
    {10174, "it is encrypted or protected by a password"},
    {10175, "its temporary folder went during the conversion and could not be made again"},
    {10124, "a disk image"},
    {10125, "an application file"},
    {10126, "an acrobat file"},
    {10127, "a powerpoint file"},
    {10128, "a powerpoint file"},
    {10129, "a stuffit archive"},
    {10130, "an excel file"},
    {10131, "an excel file"},
    {10132, "a word perfect file"},
    {10133, "a zip archive"},
    // Questions.
    {10136, "Would you like to set Quillbarrow as the default application for handling docx files?"},
    {10138,
     "You are trying to convert and open %d files.\nTo convert the files without opening them, use the Open "
     "preference. Convert and open?"},
    {10139, "The file '%s' cannot be converted by Quillbarrow. Would you like to open it with %s?"},
    // End of a batch: the sources that could not be converted, after the summary.
    {10140, "One file could not be converted."},
    {10141, "%d files could not be converted."},
    {10142, "One file could not be converted; the log '%s' says why."},
    // A batch of several sources none of which could be converted, before the sentence above.
    {10137, "No file was converted."},
    // The About window's version line, with the build date.
    {10143, "Version 1.3 of %s"},
    // End of a batch; a batch stopped by the person, then one run to its end.
    {10144, "The conversion was stopped. One file was converted to %s format.\n\n%s."},
    {10145, "The conversion was stopped. %d files were converted to %s format.\n\n%s."},
    {10146, "%d files could not be converted; the log '%s' says why."},
    {10147, "One file was converted to %s format.\n\n%s."},
    {10148, "%d files were converted to %s format.\n\n%s."},
    {10149, "It was saved in the same folder as that of the original docx file"},
    {10150, "They were saved in the same folders as that of the original docx files"},
    {10151,
     "It could not be saved in the same folder as that of the original docx file, because that folder is not "
     "writable.\n\nIt was saved in the folder '%s' in your 'Documents' folder"},
    {10152,
     "They could not be saved in the same folders as that of the original docx filess, because that "
     "folders are not writable.\n\nThey were saved in the folder '%s' in your 'Documents' folder"},
    {10153, "It was saved in the disk '%s'"},
    {10154, "They were saved in the disk '%s'"},
    {10155, "It was saved in the folder '%s'"},
    {10156, "They were saved in the folder '%s'"},
    {10157, "The disk '%s' is either missing or locked. Please select another folder."},
    {10158, "The folder '%s' is either missing or locked. Please select another folder."},
    {10159,
     "One file could not be saved in the same folder as that of the original docx file, because this "
     "folder is not writable.\n\nIt was saved in the folder '%s' in your 'Documents' folder."},
    {10160,
     "%d files could not be saved in the same folders as that of the original docx files, because "
     "those folders are not writable.\n\nThey were saved in the folder '%s' in your 'Documents' folder."},
    {10161, "Convert Failed..."},
    {10162, "Canceling..."},
    {10163, "Convert Succeeded..."},
    {10164, "Convert Stopped..."},
    // The caption of the developer menu's Test.
    {10165, "Test what?"},
    // Picker titles.
    {10166, "Please select a folder"},
    {10167, "Please select an application"},
    {10168, "Please select a file or a folder"},
    // Button names.
    {10171, "Yes"},
    {10172, "No"},
    // Progress.
    {10201, "Preparing to convert:"},
    {10202, "Files remaining to be converted:"},
    {10203, "Loading:"},
    {10204, "Reading:"},
    {10205, "Writing:"},
    {10207, "%s"},
    {10208, "%s\n(%s)"},
    {10209, "%s\n(%s)"},
    {10211, "Checking source index... [%d]"},
    {10212, "Checking source formats... [%d]"},
    {10213, "Checking source text... [%d]"},
    {10214, "Reading source data... %d%%"},
    {10215, "Verifying data integrity..."},
    {10216, "Preparing to write converted file... [%d]"},
    {10217, "Writing converted file... %d%%"},
    // Markers around what the export puts inline, and labels in place of references.
    {10317, "\r\r--- table start ---\r"},
    {10318, "--- table end ---\r\r"},
    {10331, "\r\r--- graphic start ---\r"},
    {10332, "--- graphic end ---\r\r"},
    {10333, "\r\r--- field start ---\r"},
    {10334, "--- field end ---\r\r"},
    {10349, "\r\r--- footnote start ---\r"},
    {10350, "--- footnote end ---\r\r"},
    {10351, "\r\r--- endnote start ---\r"},
    {10352, "--- endnote end ---\r\r"},
    {10401, "%d. "},
    {10413, "kCommentCharString"},
    {10416, "kGraphicCharString"},
    {10417, "kFieldCharString"},
    {10425, " (footnote: %d) "},
    {10426, " (endnote: %d) "},
    {10428, "kStartTableString"},
    {10429, "kEndTableString"},
    // The main window's description line.
    {10501, "Your file will be saved in %s format in %s."},
    {10502, "the same folder as that of the original docx file"},
    {10503, "the disk '%s'"},
    {10504, "the folder '%s'"},
    {10505, "a folder you'll choose during conversion"},
    {10506, " It will then be opened by %s."},
    {10507, "the default application"},
    {10508, "'%s'"},
    // Entries of the Preferences window's lists.
    {10601, "Same folder as the original files"},
    {10602, "A specific folder..."},
    {10603, "Choose while converting"},
    {10611, "Default application"},
    {10612, "A specific application..."},
    {10621, "Default location"},
    {10622, "A specific folder..."},
    // File and folder names.
    {10702, "Quillbarrow.ini"},
    {10704, "Quillbarrow.lst"},
    {10705, "Quillbarrow.foo"},
    {10707, "Quillbarrow.map"},
    {10708, "Quillbarrow.exp"},
    {10709, "Quillbarrow.blk"},
    {10712, "Quillbarrow.tmp"},
    {10721, "Help"},
    {10722, "Sounds"},
    {10723, "Quillbarrow logs"},
    {10724, "Quillbarrow converted files"},
    {10725, "Quillbarrow temporary files"},
};

}  // namespace

StringTable ProgramStringTable() { return {kStrings, sizeof kStrings / sizeof kStrings[0]}; }
