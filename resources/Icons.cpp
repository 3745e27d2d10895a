// The program's icons and its main picture, our own drawings as XPM rows
// (large 32 x 32 and small 16 x 16), found by id or by name.
#include "platform/window.h"

namespace {

// An XPM picture as an array of strings. The first gives width, height, number of colours and
// characters per pixel, so "32 32 5 1" is followed by 5 colour lines and 32 rows of 32 characters,
// 38 strings in all. A colour line begins with its pixel character, even when that is a space: the
// line "  c None" makes the space transparent, so leading spaces must not be trimmed. The pen
// moves one column left per row, from columns 28 and 29 in row 4 to columns 15 and 16 in row 17,
// counting from 0.
const char* const kApp32[] = {
    "32 32 5 1",
    "  c None",
    "b c #1E5AA8",
    "g c #8C8C8C",
    "k c #202020",
    "w c #FFFFFF",
    "                                ",
    "                                ",
    "     kkkkkkkkkkkkkkk            ",
    "     kwwwwwwwwwwwwwwk           ",
    "     kwwwwwwwwwwwwwwwk      bb  ",
    "     kwwwwwwwwwwwwwwwwk    bb   ",
    "     kwwwwwwwwwwwwwwwwwk  bb    ",
    "     kwwwwwwwwwwwwwwwwwwkbb     ",
    "     kwwwwwwwwwwwwwwwwwwbb      ",
    "     kwwwwwwwwwwwwwwwwwbbwk     ",
    "     kwwggggggggggggggbbwwk     ",
    "     kwwwwwwwwwwwwwwwbbwwwk     ",
    "     kwwwwwwwwwwwwwwbbwwwwk     ",
    "     kwwwwwwwwwwwwwbbwwwwwk     ",
    "     kwwggggggggggbbggwwwwk     ",
    "     kwwwwwwwwwwwbbwwwwwwwk     ",
    "     kwwwwwwwwwwbbwwwwwwwwk     ",
    "     kwwwwwwwwwbbwwwwwwwwwk     ",
    "     kwwggggggggggggggwwwwk     ",
    "     kwwwwwwwwwwwwwwwwwwwwk     ",
    "     kwwwwwwwwwwwwwwwwwwwwk     ",
    "     kwwwwwwwwwwwwwwwwwwwwk     ",
    "     kwwggggggggggggggwwwwk     ",
    "     kwwwwwwwwwwwwwwwwwwwwk     ",
    "     kwwwwwwwwwwwwwwwwwwwwk     ",
    "     kwwwwwwwwwwwwwwwwwwwwk     ",
    "     kwwggggggggggggggwwwwk     ",
    "     kwwwwwwwwwwwwwwwwwwwwk     ",
    "     kwwwwwwwwwwwwwwwwwwwwk     ",
    "     kwwwwwwwwwwwwwwwwwwwwk     ",
    "     kkkkkkkkkkkkkkkkkkkkkk     ",
    "                                ",
};

// The same subject drawn anew for 16 x 16, not scaled down: the pen is one pixel wide, from column
// 15 in row 2 to column 9 in row 8, and three grey lines stand for the large drawing's five.
// Several strings share a source line to save space, 22 in all: 1 header, 5 colours and 16 rows.
// The commas matter, since two literals without one between them join into a single string, which
// would make one row too long and the array one string short.
const char* const kApp16[] = {
    "16 16 5 1",        "  c None",         "b c #1E5AA8",      "g c #8C8C8C",      "k c #202020",
    "w c #FFFFFF",      "                ", "  kkkkkkkkk     ", "  kwwwwwwwwk   b", "  kwwwwwwwwwk b ",
    "  kwwwwwwwwwwb  ", "  kggggggggwbk  ", "  kwwwwwwwwbwk  ", "  kgggggggbwwk  ", "  kwwwwwwbwwwk  ",
    "  kggggggggwwk  ", "  kwwwwwwwwwwk  ", "  kwwwwwwwwwwk  ", "  kwwwwwwwwwwk  ", "  kwwwwwwwwwwk  ",
    "  kwwwwwwwwwwk  ", "  kkkkkkkkkkkk  ",
};

// The page of kApp32 without the pen. Blue is no longer used, so its colour line is gone and the
// header says 4; a colour line removed without changing that number would make the first pixel row
// be read as a colour. The array has 1 + 4 + 32 = 37 strings. The cut corner slopes by one column
// per row: the right edge stands at column 20 in row 3 and at column 26 in row 9, and stays there
// down to the bottom. From row 18 on the rows equal those of kApp32, so a change to the page
// itself has to be made in both.
const char* const kDocument32[] = {
    "32 32 4 1",
    "  c None",
    "g c #8C8C8C",
    "k c #202020",
    "w c #FFFFFF",
    "                                ",
    "                                ",
    "     kkkkkkkkkkkkkkk            ",
    "     kwwwwwwwwwwwwwwk           ",
    "     kwwwwwwwwwwwwwwwk          ",
    "     kwwwwwwwwwwwwwwwwk         ",
    "     kwwwwwwwwwwwwwwwwwk        ",
    "     kwwwwwwwwwwwwwwwwwwk       ",
    "     kwwwwwwwwwwwwwwwwwwwk      ",
    "     kwwwwwwwwwwwwwwwwwwwwk     ",
    "     kwwggggggggggggggwwwwk     ",
    "     kwwwwwwwwwwwwwwwwwwwwk     ",
    "     kwwwwwwwwwwwwwwwwwwwwk     ",
    "     kwwwwwwwwwwwwwwwwwwwwk     ",
    "     kwwggggggggggggggwwwwk     ",
    "     kwwwwwwwwwwwwwwwwwwwwk     ",
    "     kwwwwwwwwwwwwwwwwwwwwk     ",
    "     kwwwwwwwwwwwwwwwwwwwwk     ",
    "     kwwggggggggggggggwwwwk     ",
    "     kwwwwwwwwwwwwwwwwwwwwk     ",
    "     kwwwwwwwwwwwwwwwwwwwwk     ",
    "     kwwwwwwwwwwwwwwwwwwwwk     ",
    "     kwwggggggggggggggwwwwk     ",
    "     kwwwwwwwwwwwwwwwwwwwwk     ",
    "     kwwwwwwwwwwwwwwwwwwwwk     ",
    "     kwwwwwwwwwwwwwwwwwwwwk     ",
    "     kwwggggggggggggggwwwwk     ",
    "     kwwwwwwwwwwwwwwwwwwwwk     ",
    "     kwwwwwwwwwwwwwwwwwwwwk     ",
    "     kwwwwwwwwwwwwwwwwwwwwk     ",
    "     kkkkkkkkkkkkkkkkkkkkkk     ",
    "                                ",
};

// The small page, with the outline of kApp16 and grey lines in rows 5, 7 and 9. Where the pen
// covered the page in kApp16, the white or grey beneath it is filled in here: row 7 has eight grey
// pixels, against seven and a blue one there. The first source line holds the header and the 4
// colours, so the rows begin on the second. The page reaches the last row, with a blank row above
// it only.
const char* const kDocument16[] = {
    "16 16 4 1",        "  c None",         "g c #8C8C8C",      "k c #202020",      "w c #FFFFFF",
    "                ", "  kkkkkkkkk     ", "  kwwwwwwwwk    ", "  kwwwwwwwwwk   ", "  kwwwwwwwwwwk  ",
    "  kggggggggwwk  ", "  kwwwwwwwwwwk  ", "  kggggggggwwk  ", "  kwwwwwwwwwwk  ", "  kggggggggwwk  ",
    "  kwwwwwwwwwwk  ", "  kwwwwwwwwwwk  ", "  kwwwwwwwwwwk  ", "  kwwwwwwwwwwk  ", "  kwwwwwwwwwwk  ",
    "  kkkkkkkkkkkk  ",
};

// A red disc with a dark rim and a white cross. The picture is symmetric both ways: row n equals
// row 31 - n, and column n mirrors column 31 - n, so an edit to one pixel needs up to three more.
// Each stroke of the cross is three pixels wide and moves one column per row. In row 9 the strokes
// cover columns 8 to 10 and 21 to 23; six rows on they overlap in columns 14 to 17, which is why
// rows 15 and 16 show four white pixels and not six. kInformation32 and kQuestion32 use the same
// rim.
const char* const kError32[] = {
    "32 32 4 1",
    "  c None",
    "k c #202020",
    "r c #C62828",
    "w c #FFFFFF",
    "                                ",
    "           kkkkkkkkkk           ",
    "        kkkrrrrrrrrrrkkk        ",
    "       kkrrrrrrrrrrrrrrkk       ",
    "      kkrrrrrrrrrrrrrrrrkk      ",
    "     krrrrrrrrrrrrrrrrrrrrk     ",
    "    krrrrrrrrrrrrrrrrrrrrrrk    ",
    "   kkrrrrrrrrrrrrrrrrrrrrrrkk   ",
    "  kkrrrrrrrrrrrrrrrrrrrrrrrrkk  ",
    "  krrrrrwwwrrrrrrrrrrwwwrrrrrk  ",
    "  krrrrrrwwwrrrrrrrrwwwrrrrrrk  ",
    " krrrrrrrrwwwrrrrrrwwwrrrrrrrrk ",
    " krrrrrrrrrwwwrrrrwwwrrrrrrrrrk ",
    " krrrrrrrrrrwwwrrwwwrrrrrrrrrrk ",
    " krrrrrrrrrrrwwwwwwrrrrrrrrrrrk ",
    " krrrrrrrrrrrrwwwwrrrrrrrrrrrrk ",
    " krrrrrrrrrrrrwwwwrrrrrrrrrrrrk ",
    " krrrrrrrrrrrwwwwwwrrrrrrrrrrrk ",
    " krrrrrrrrrrwwwrrwwwrrrrrrrrrrk ",
    " krrrrrrrrrwwwrrrrwwwrrrrrrrrrk ",
    " krrrrrrrrwwwrrrrrrwwwrrrrrrrrk ",
    "  krrrrrrwwwrrrrrrrrwwwrrrrrrk  ",
    "  krrrrrwwwrrrrrrrrrrwwwrrrrrk  ",
    "  kkrrrrrrrrrrrrrrrrrrrrrrrrkk  ",
    "   kkrrrrrrrrrrrrrrrrrrrrrrkk   ",
    "    krrrrrrrrrrrrrrrrrrrrrrk    ",
    "     krrrrrrrrrrrrrrrrrrrrk     ",
    "      kkrrrrrrrrrrrrrrrrkk      ",
    "       kkrrrrrrrrrrrrrrkk       ",
    "        kkkrrrrrrrrrrkkk        ",
    "           kkkkkkkkkk           ",
    "                                ",
};

// The cross on a disc 14 pixels across, against 30 in the large drawing. It keeps the symmetry,
// here with row n equal to row 15 - n. The strokes are still three pixels wide: columns 3 to 5 and
// 10 to 12 in row 4, touching as columns 5 to 10 in row 6 and overlapping as 6 to 9 in rows 7 and
// 8. The arms start right at the rim, so in rows 4 and 11 no red lies between the rim and the
// white.
const char* const kError16[] = {
    "16 16 4 1",        "  c None",         "k c #202020",      "r c #C62828",      "w c #FFFFFF",
    "                ", "    kkkkkkkk    ", "   kkrrrrrrkk   ", "  kkrrrrrrrrkk  ", " kkwwwrrrrwwwkk ",
    " krrwwwrrwwwrrk ", " krrrwwwwwwrrrk ", " krrrrwwwwrrrrk ", " krrrrwwwwrrrrk ", " krrrwwwwwwrrrk ",
    " krrwwwrrwwwrrk ", " kkwwwrrrrwwwkk ", "  kkrrrrrrrrkk  ", "   kkrrrrrrkk   ", "    kkkkkkkk    ",
    "                ",
};

// The rim of kError32 filled with blue, with a white letter i. The dot takes rows 7 to 10, two
// blue rows part it from the stem, and the stem takes rows 13 to 25, both in columns 14 to 18.
// Five columns cannot be centred in an even width: in row 13 there are 12 blue pixels to the left
// of the stem and 11 to the right. That uneven count is needed to keep the row at 32 characters
// with the rim in place.
const char* const kInformation32[] = {
    "32 32 4 1",
    "  c None",
    "b c #1E5AA8",
    "k c #202020",
    "w c #FFFFFF",
    "                                ",
    "           kkkkkkkkkk           ",
    "        kkkbbbbbbbbbbkkk        ",
    "       kkbbbbbbbbbbbbbbkk       ",
    "      kkbbbbbbbbbbbbbbbbkk      ",
    "     kbbbbbbbbbbbbbbbbbbbbk     ",
    "    kbbbbbbbbbbbbbbbbbbbbbbk    ",
    "   kkbbbbbbbbbwwwwwbbbbbbbbkk   ",
    "  kkbbbbbbbbbbwwwwwbbbbbbbbbkk  ",
    "  kbbbbbbbbbbbwwwwwbbbbbbbbbbk  ",
    "  kbbbbbbbbbbbwwwwwbbbbbbbbbbk  ",
    " kbbbbbbbbbbbbbbbbbbbbbbbbbbbbk ",
    " kbbbbbbbbbbbbbbbbbbbbbbbbbbbbk ",
    " kbbbbbbbbbbbbwwwwwbbbbbbbbbbbk ",
    " kbbbbbbbbbbbbwwwwwbbbbbbbbbbbk ",
    " kbbbbbbbbbbbbwwwwwbbbbbbbbbbbk ",
    " kbbbbbbbbbbbbwwwwwbbbbbbbbbbbk ",
    " kbbbbbbbbbbbbwwwwwbbbbbbbbbbbk ",
    " kbbbbbbbbbbbbwwwwwbbbbbbbbbbbk ",
    " kbbbbbbbbbbbbwwwwwbbbbbbbbbbbk ",
    " kbbbbbbbbbbbbwwwwwbbbbbbbbbbbk ",
    "  kbbbbbbbbbbbwwwwwbbbbbbbbbbk  ",
    "  kbbbbbbbbbbbwwwwwbbbbbbbbbbk  ",
    "  kkbbbbbbbbbbwwwwwbbbbbbbbbkk  ",
    "   kkbbbbbbbbbwwwwwbbbbbbbbkk   ",
    "    kbbbbbbbbbwwwwwbbbbbbbbk    ",
    "     kbbbbbbbbbbbbbbbbbbbbk     ",
    "      kkbbbbbbbbbbbbbbbbkk      ",
    "       kkbbbbbbbbbbbbbbkk       ",
    "        kkkbbbbbbbbbbkkk        ",
    "           kkkkkkkkkk           ",
    "                                ",
};

// The small disc has the rim of kError16. The letter is a single white bar here, in columns 7 to 9
// and rows 3 to 12. The rim narrows at the top and bottom while the bar keeps its columns, so the
// blue on each side shrinks with it: four and three pixels in row 4, three and two in row 3.
const char* const kInformation16[] = {
    "16 16 4 1",        "  c None",         "b c #1E5AA8",      "k c #202020",      "w c #FFFFFF",
    "                ", "    kkkkkkkk    ", "   kkbbbbbbkk   ", "  kkbbbwwwbbkk  ", " kkbbbbwwwbbbkk ",
    " kbbbbbwwwbbbbk ", " kbbbbbwwwbbbbk ", " kbbbbbwwwbbbbk ", " kbbbbbwwwbbbbk ", " kbbbbbwwwbbbbk ",
    " kbbbbbwwwbbbbk ", " kkbbbbwwwbbbkk ", "  kkbbbwwwbbkk  ", "   kkbbbbbbkk   ", "    kkkkkkkk    ",
    "                ",
};

// A yellow triangle with a dark exclamation mark. The mark uses the same character as the outline,
// so the picture needs just 3 colour lines and has 1 + 3 + 32 = 36 strings; recolouring k changes
// outline and mark together. The bar fills columns 15 to 17 in rows 10 to 21, rows 22 and 23 are
// plain yellow, and the dot follows in rows 24 to 26. The outline widens by one column on each
// side about every second row, until the base in row 29 spans columns 1 to 30.
const char* const kWarning32[] = {
    "32 32 3 1",
    "  c None",
    "k c #202020",
    "y c #F2C230",
    "                                ",
    "                                ",
    "                                ",
    "               kk               ",
    "               kk               ",
    "              kkkk              ",
    "              kyyk              ",
    "             kyyyyk             ",
    "             kyyyyk             ",
    "            kyyyyyyk            ",
    "            kyykkkyk            ",
    "           kyyykkkyyk           ",
    "          kkyyykkkyykk          ",
    "          kyyyykkkyyyk          ",
    "         kkyyyykkkyyykk         ",
    "         kyyyyykkkyyyyk         ",
    "        kyyyyyykkkyyyyyk        ",
    "        kyyyyyykkkyyyyyk        ",
    "       kyyyyyyykkkyyyyyyk       ",
    "       kyyyyyyykkkyyyyyyk       ",
    "      kyyyyyyyykkkyyyyyyyk      ",
    "      kyyyyyyyykkkyyyyyyyk      ",
    "     kyyyyyyyyyyyyyyyyyyyyk     ",
    "    kkyyyyyyyyyyyyyyyyyyyykk    ",
    "    kyyyyyyyyyykkkyyyyyyyyyk    ",
    "   kkyyyyyyyyyykkkyyyyyyyyykk   ",
    "   kyyyyyyyyyyykkkyyyyyyyyyyk   ",
    "  kyyyyyyyyyyyyyyyyyyyyyyyyyyk  ",
    "  kyyyyyyyyyyyyyyyyyyyyyyyyyyk  ",
    " kkkkkkkkkkkkkkkkkkkkkkkkkkkkkk ",
    "                                ",
    "                                ",
};

// With 3 colours the header takes four strings, so the fifth literal on the first source line is
// already pixel row 0; anyone counting rows by source line has to allow for that. The mark is two
// pixels wide, columns 7 and 8, and so sits exactly in the middle of the even width. Its bar takes
// rows 6 to 10, row 11 is the yellow gap, and the dot takes rows 12 and 13 just above the base.
const char* const kWarning16[] = {
    "16 16 3 1",        "  c None",         "k c #202020",      "y c #F2C230",      "                ",
    "                ", "       kk       ", "       kk       ", "      kkkk      ", "      kkkk      ",
    "     kykkyk     ", "     kykkyk     ", "    kyykkyyk    ", "    kyykkyyk    ", "   kyyykkyyyk   ",
    "  kkyyyyyyyykk  ", "  kyyyykkyyyyk  ", " kkyyyykkyyyykk ", " kkkkkkkkkkkkkk ", "                ",
};

// The blue disc again, with a white question mark. The arch opens in rows 6 and 7 and runs down
// both sides, and its right side turns in at rows 15 and 16 to meet a stem in columns 15 to 17.
// The stem ends in row 21, row 22 is plain blue, and the dot fills rows 23 to 26 in the same three
// columns. The dialogs that name icon "#32514" mean this picture or its small form, by way of
// IDI_QUESTION in kIcons.
const char* const kQuestion32[] = {
    "32 32 4 1",
    "  c None",
    "b c #1E5AA8",
    "k c #202020",
    "w c #FFFFFF",
    "                                ",
    "           kkkkkkkkkk           ",
    "        kkkbbbbbbbbbbkkk        ",
    "       kkbbbbbbbbbbbbbbkk       ",
    "      kkbbbbbbbbbbbbbbbbkk      ",
    "     kbbbbbbbbbbbbbbbbbbbbk     ",
    "    kbbbbbbwwwwwwwwwwbbbbbbk    ",
    "   kkbbbbbwwwwwwwwwwwwbbbbbkk   ",
    "  kkbbbbbbwwwbbbbbbwwwbbbbbbkk  ",
    "  kbbbbbbwwwbbbbbbbbwwwbbbbbbk  ",
    "  kbbbbbbwwbbbbbbbbbbwwbbbbbbk  ",
    " kbbbbbbbwwbbbbbbbbbbwwbbbbbbbk ",
    " kbbbbbbbwwbbbbbbbbbbwwbbbbbbbk ",
    " kbbbbbbbwwwbbbbbbbbwwwbbbbbbbk ",
    " kbbbbbbbbwwbbbbbbbwwwbbbbbbbbk ",
    " kbbbbbbbbbbbbbwwwwwwwbbbbbbbbk ",
    " kbbbbbbbbbbbbbwwwwwwbbbbbbbbbk ",
    " kbbbbbbbbbbbbbwwwbbbbbbbbbbbbk ",
    " kbbbbbbbbbbbbbwwwbbbbbbbbbbbbk ",
    " kbbbbbbbbbbbbbwwwbbbbbbbbbbbbk ",
    " kbbbbbbbbbbbbbwwwbbbbbbbbbbbbk ",
    "  kbbbbbbbbbbbbwwwbbbbbbbbbbbk  ",
    "  kbbbbbbbbbbbbbbbbbbbbbbbbbbk  ",
    "  kkbbbbbbbbbbbwwwbbbbbbbbbbkk  ",
    "   kkbbbbbbbbbbwwwbbbbbbbbbkk   ",
    "    kbbbbbbbbbbwwwbbbbbbbbbk    ",
    "     kbbbbbbbbbwwwbbbbbbbbk     ",
    "      kkbbbbbbbbbbbbbbbbkk      ",
    "       kkbbbbbbbbbbbbbbkk       ",
    "        kkkbbbbbbbbbbkkk        ",
    "           kkkkkkkkkk           ",
    "                                ",
};

// The small question mark has strokes two to three pixels wide. Its stem stands in columns 7 and 8
// from row 9 to row 13, exactly in the middle of the even width, so those rows read the same from
// both sides. The rim matches kError16 and kInformation16, which keeps the three round icons alike
// in outline at this size as well.
const char* const kQuestion16[] = {
    "16 16 4 1",        "  c None",         "b c #1E5AA8",      "k c #202020",      "w c #FFFFFF",
    "                ", "    kkkkkkkk    ", "   kkbbbbbbkk   ", "  kkbwwwwwwbkk  ", " kkbwwwwwwwwbkk ",
    " kbbwwwbbwwwbbk ", " kbbwwbbbwwwbbk ", " kbbwwbwwwwwbbk ", " kbbbbbwwwwbbbk ", " kbbbbbwwbbbbbk ",
    " kbbbbbwwbbbbbk ", " kkbbbbwwbbbbkk ", "  kkbbbwwbbbkk  ", "   kkbbwwbbkk   ", "    kkkkkkkk    ",
    "                ",
};

// The picture of the main window: a page with grey lines, an arrow, and a page with blue lines on
// the same rows. A row of 195 characters is too long for one source line, so it is split into
// adjacent literals that the compiler joins; the comma comes only after the last piece. Most rows
// split as 104 + 91, but the arrow's shaft row is 90 + 104 + 1, so count the joined row and not
// the pieces. Left to right that is 10 blank, 70 page, 35 gap with the arrow, 70 page, 10 blank.
// The arrow's shaft covers columns 90 to 107.
const char* const kMainPicture[] = {
    "195 130 5 1",
    "  c None",
    "b c #1E5AA8",
    "g c #8C8C8C",
    "k c #202020",
    "w c #FFFFFF",
    "                                                                                                        "
    "                                                                                           ",
    "                                                                                                        "
    "                                                                                           ",
    "                                                                                                        "
    "                                                                                           ",
    "                                                                                                        "
    "                                                                                           ",
    "                                                                                                        "
    "                                                                                           ",
    "                                                                                                        "
    "                                                                                           ",
    "                                                                                                        "
    "                                                                                           ",
    "                                                                                                        "
    "                                                                                           ",
    "                                                                                                        "
    "                                                                                           ",
    "                                                                                                        "
    "                                                                                           ",
    "                                                                                                        "
    "                                                                                           ",
    "                                                                                                        "
    "                                                                                           ",
    "                                                                                                        "
    "                                                                                           ",
    "                                                                                                        "
    "                                                                                           ",
    "                                                                                                        "
    "                                                                                           ",
    "          kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk                        "
    "           kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwggggggggggggggggggggggggggggggggggggggggggggggggggggggwwwwwwwk                        "
    "           kwwwwwwwbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwggggggggggggggggggggggggggggggggggggggggggggggggggggggwwwwwwwk                        "
    "           kwwwwwwwbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwggggggggggggggggggggggggggggggggggggggggggggggggggggggwwwwwwwk                        "
    "           kwwwwwwwbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwggggggggggggggggggggggggggggggggggggggggggggggggggggggwwwwwwwk                      k "
    "           kwwwwwwwbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                       "
    "k           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "k          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    " k         kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "  k        kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          "
    "kkkkkkkkkkkkkkkkkk       kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk         "
    " ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "  k        kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    " k         kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "k          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                       "
    "k           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwggggggggggggggggggggggggggggggggggggggggggggggggggggggwwwwwwwk                      k "
    "           kwwwwwwwbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwggggggggggggggggggggggggggggggggggggggggggggggggggggggwwwwwwwk                        "
    "           kwwwwwwwbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwggggggggggggggggggggggggggggggggggggggggggggggggggggggwwwwwwwk                        "
    "           kwwwwwwwbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwggggggggggggggggggggggggggggggggggggggggggggggggggggggwwwwwwwk                        "
    "           kwwwwwwwbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk                        "
    "           kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk          ",
    "          kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk                        "
    "           kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk          ",
    "                                                                                                        "
    "                                                                                           ",
    "                                                                                                        "
    "                                                                                           ",
    "                                                                                                        "
    "                                                                                           ",
    "                                                                                                        "
    "                                                                                           ",
    "                                                                                                        "
    "                                                                                           ",
    "                                                                                                        "
    "                                                                                           ",
    "                                                                                                        "
    "                                                                                           ",
    "                                                                                                        "
    "                                                                                           ",
    "                                                                                                        "
    "                                                                                           ",
    "                                                                                                        "
    "                                                                                           ",
    "                                                                                                        "
    "                                                                                           ",
    "                                                                                                        "
    "                                                                                           ",
    "                                                                                                        "
    "                                                                                           ",
    "                                                                                                        "
    "                                                                                           ",
    "                                                                                                        "
    "                                                                                           ",
};

// Each row is id, name, large picture and small picture. No sizes are kept here, as they stand in
// each picture's first string. In Win32 IDI_HAND is 32513, IDI_QUESTION 32514, IDI_EXCLAMATION
// 32515 and IDI_ASTERISK 32516, so a dialog text of "#32514" leads to the question mark and "#100"
// to the first row. A new icon needs an id and a name of its own to be found by either. The main
// picture has one size, so the same array stands in both places. At a dialog base unit of 6 by 13
// pixels it fills its control exactly: 130 * 6 / 4 = 195 and 80 * 13 / 8 = 130.
const IconTemplate kIcons[] = {
    {100, "QUILLBARROW", kApp32, kApp16},
    {101, "DOCUMENT", kDocument32, kDocument16},
    {IDI_HAND, "ERROR", kError32, kError16},
    {IDI_ASTERISK, "INFORMATION", kInformation32, kInformation16},
    {IDI_EXCLAMATION, "WARNING", kWarning32, kWarning16},
    {IDI_QUESTION, "QUESTION", kQuestion32, kQuestion16},
    // The bitmap of the main window's picture, by name only.
    {0, "MAINWINDOW", kMainPicture, kMainPicture},
};

}  // namespace

// Returns the address of the static table and its count, now seven, taken from the array so that a
// new row is counted by itself. The table holds pointers to string arrays that are static too, so
// a caller may keep them as long as the program runs and must neither free nor change them.
IconTable ProgramIcons() { return {kIcons, std::size(kIcons)}; }
