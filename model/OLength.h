// Length texts of VML (12.5pt, 1in, 2.54cm, -4mm, 32768f, 50%, 0.5), alone, as a
// "name:value" item of a style or as comma-separated pairs, converted to twips,
// EMUs or 16.16 fixed point for shape text; and rotation angles.
//
// Converted texts are new 20-byte heap blocks that the caller releases with
// FreeAndNull. Numbers are read exactly up to 18 significant digits; longer
// ones keep their 18 leading digits, and every result is held to the signed
// 32-bit range.
#pragma once

#include <cstddef>
#include <cstdint>

// Length kinds; any other kind takes every number unchanged.
constexpr int16_t kLengthTwips = 1;
constexpr int16_t kLengthEmu = 2;
constexpr int16_t kLengthFixed = 3;

// The value of "name:value;..." or of the bare value, in the kind. Returns the
// value as decimal text, or null (value unset) when no block can be had.
char* ConvertLength(const char* text, int16_t kind, int32_t* value);

// ConvertLength of the first length bytes of a text, taken as a text of its own.
char* ConvertLengthPart(const char* begin, size_t length, int16_t kind, int32_t* value);

// The value in twips (0 when no block can be had).
int32_t LengthToTwips(const char* text);
char* LengthToEmuText(const char* text);
char* LengthToEmu(const char* text, int32_t* value);
char* LengthToFixedText(const char* text);
char* LengthToFixed(const char* text, int32_t* value);

// The length of the text in the kind as the property "{\sp{\sn name}{\sv value}}";
// nothing when no block can be had for it.
void AppendLengthProperty(char** propertyText, const char* name, const char* text, int16_t kind);
// The same for the first length bytes of a text.
void AppendLengthPartProperty(char** propertyText, const char* name, const char* begin, size_t length,
                              int16_t kind);

// Splits "a,b" at its first comma and converts both halves in the kind (an
// empty half gives "0"). Returns 1 with two new texts, 0 otherwise.
int16_t SplitLengthPair(const char* text, char** first, char** second, int32_t* firstValue,
                        int32_t* secondValue, int16_t kind);

// The pair as the properties name + "X" and name + "Y"; a zero half writes nothing.
void ConvertPointPair(const char* text, char** propertyText, const char* name, int16_t kind);
void ConvertShadowOrigin(const char* text, char** propertyText);

// The whole degrees of the text behind "rotation:" as 16.16 degrees in out, or
// an empty text for no rotation. Returns out.
char* ConvertRotation(const char* value, char* out, size_t size);
