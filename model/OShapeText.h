// Shape text: the RTF that a picture or drawing carries beside its bytes. Two
// growing heap texts (the shape text with its control words, the property text
// with the shape's "{\sp{\sn name}{\sv value}}" groups), decimal numbers, a
// shape's bounds, and the safe writing of values that come from a document.
//
// Everything taken from a document goes through the checked writers below:
// text values are escaped (backslash and braces) and written per character,
// numbers are written only when they are numbers, and shape ids are written
// as story names (ShapeIdStoryName). A document can therefore never open or
// close an RTF group of its own inside the shape text.
#pragma once

#include <cstddef>
#include <cstdint>

// Appends the piece to the heap text at *text, growing the block first when the
// text, the piece and the NUL do not fit; *text may move. A null *text starts a
// new block. Raises kNoMemory when the block cannot grow (the text is kept).
// The text's length is kept at the end of its block, so that an append costs
// the piece only; a block that does not hold a kept length is measured once.
void AppendShapeText(char** text, const char* piece);

// The length of a heap shape text: the kept length, or strlen for a block
// that keeps none. 0 for null.
size_t ShapeTextLength(const char* text);

// Cuts the heap shape text to its first length bytes (length not past its
// end) and keeps that length. Every cut of a shape text goes through here.
void TruncateShapeText(char* text, size_t length);

// The signed value as decimal text, at most size - 1 characters and a NUL.
// Returns the buffer.
char* FormatDecimal(int32_t value, char* buffer, size_t size);

// Relative (a shape inside a group): the four relLeft ... relBottom properties
// go to the property text. Otherwise \shpleft ... \shpbottom go to the shape text.
void AppendBounds(char** shapeText, char** propertyText, int16_t relative, int32_t left, int32_t top,
                  int32_t right, int32_t bottom);

// --- Properties and safe values.

// "{\sp{\sn name}{\sv value}}" with the value as decimal.
void AppendNumberProperty(char** text, const char* name, int32_t value);

// "{\sp{\sn name}{\sv 8;count;" followed by list, the elements of an array
// property and its closing braces. The list is a heap block that this frees,
// also when appending fails.
void AppendArrayProperty(char** text, const char* name, int32_t count, char** list);

// 1 when the first length bytes of the text are a whole decimal number: an
// optional '-' and at least one digit, nothing else.
int16_t IsShapeNumber(const char* text, size_t length);

// "{\sp{\sn name}{\sv value}}" with the value copied, when it is a number
// (IsShapeNumber); otherwise nothing is written. Returns 1 when written.
int16_t AppendNumericProperty(char** text, const char* name, const char* value, size_t length);

// The first length bytes of a UTF-8 text as RTF text: printable ASCII as it is,
// '\', '{' and '}' behind a backslash, every other character (non-ASCII, control
// characters) as "\uN?" per character, N the signed 16-bit UTF-16 unit (two
// escapes for a character beyond U+FFFF); a malformed byte counts as U+FFFD.
void AppendEscapedText(char** text, const char* value, size_t length);

// "{\sp{\sn name}{\sv value}}" with the NUL-terminated value escaped.
void AppendTextProperty(char** text, const char* name, const char* value);

// The name of the story that holds a text box, made from its shape's id: the
// one form of the id that both the shape text's text-box reference and the
// story are named by. Letters, digits, '-' and '.' stay as they are; every
// other byte, '_' and 'V' included, becomes '_' and two upper-case hexadecimal
// digits ("Text Box 2" gives "Text_20Box_202"). So no two ids give one name,
// and a name holds nothing that RTF or the reference's end marker "VV9WW"
// would read. 1 when the id is not empty and its name and a NUL fit the room
// bytes at name; otherwise 0, with name empty when there is room for the NUL.
int16_t ShapeIdStoryName(const char* id, char* name, size_t room);
// The reference to a text box's story, " UUTT8SS", the story's name made from
// the id, "VV9WW", appended to the text-box text; nothing when the id gives no
// name that fits a story name.
void AppendTextBoxReference(char** textBoxText, const char* id);
