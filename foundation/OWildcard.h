// Wildcard matching of a file name against a pattern with '?', '*', character
// classes ("[a-c]", "[!x]", "[^x]") and '\' escapes, telling why a name does
// not match. Bytes compare exactly: matching is case-sensitive.
#pragma once

#include <cstdint>

constexpr int16_t kWildcardMatch = 1;
constexpr int16_t kWildcardTextLeft = 2;     // the pattern ended while text remained
constexpr int16_t kWildcardPatternLeft = 3;  // the text ended while pattern remained
constexpr int16_t kWildcardClassRejected = 4;
constexpr int16_t kWildcardLiteralDiffers = 5;
constexpr int16_t kWildcardBadPattern = 6;

int16_t WildcardMatch(const char* pattern, const char* text);
// The part of a pattern that begins at a '*'.
int16_t WildcardMatchStar(const char* pattern, const char* text);
