// Wildcard matching.
#include "foundation/OWildcard.h"

namespace {

// Reads one class member at p (a character, or '\' and the character after
// it); false at the end of the pattern.
bool ReadMember(const char*& p, signed char* c) {
  if (*p == '\\') p++;
  if (!*p) return false;
  *c = static_cast<signed char>(*p++);
  return true;
}

}  // namespace

// Walks pattern and text in step, one text byte per pattern item; at the first '*' the rest of
// both goes to WildcardMatchStar, whose result is final.
int16_t WildcardMatch(const char* p, const char* t) {
  while (*p) {
    if (!*t) return (p[0] == '*' && p[1] == 0) ? kWildcardMatch : kWildcardPatternLeft;
    if (*p == '*') return WildcardMatchStar(p, t);
    signed char tc = static_cast<signed char>(*t);
    if (*p == '?') {
      p++;
    } else if (*p == '[') {
      p++;
      bool negated = false;
      if (*p == '!' || *p == '^') {
        negated = true;
        p++;
      }
      // A class needs at least one member, so a literal ']' has to be escaped, even in first
      // place.
      if (*p == ']') return kWildcardBadPattern;
      bool member = false;
      while (*p != ']') {
        signed char first, last;
        if (!ReadMember(p, &first)) return kWildcardBadPattern;
        last = first;
        if (*p == '-') {
          p++;
          if (!*p || *p == ']') return kWildcardBadPattern;
          if (!ReadMember(p, &last)) return kWildcardBadPattern;
        }
        // Ends may come in either order: "[c-a]" accepts the same bytes as "[a-c]".
        signed char lo = first < last ? first : last, hi = first < last ? last : first;
        if (tc >= lo && tc <= hi) {
          member = true;
          break;
        }
        if (!*p) return kWildcardBadPattern;
      }
      if (negated == member) return kWildcardClassRejected;
      // A hit leaves the loop above early, so the remaining members are skipped here; an escaped
      // ']' does not close the class.
      while (*p != ']') {
        if (!*p) return kWildcardBadPattern;
        if (*p == '\\') {
          p++;
          if (!*p) return kWildcardBadPattern;
        }
        p++;
      }
      p++;
    } else {
      if (*p == '\\') {
        p++;
        if (!*p) return kWildcardBadPattern;
      }
      if (*p != *t) return kWildcardLiteralDiffers;
      p++;
    }
    t++;
  }
  return *t ? kWildcardTextLeft : kWildcardMatch;
}

int16_t WildcardMatchStar(const char* p, const char* t) {
  // A run such as "*?*" folds into one star, with each '?' still using up one byte of text.
  while (*p == '*' || *p == '?') {
    if (*p == '?') {
      if (!*t) return kWildcardPatternLeft;
      t++;
    }
    p++;
  }
  if (!*p) return kWildcardMatch;
  char c = *p;
  if (c == '\\') {
    c = p[1];
    if (!c) return kWildcardBadPattern;
  }
  int16_t result = 0;  // no attempt yet
  for (const char* s = t;; s++) {
    // Recursion starts only where the first literal fits, or at every position for a class. "*ab"
    // on "aab" fails at the first 'a' and matches from the second.
    if (*s == c || *p == '[') result = WildcardMatch(p, s);
    if (!*s) result = kWildcardPatternLeft;
    // Running out of text is final too, since later starts leave even less; other mismatches move
    // on one byte.
    if (result == kWildcardMatch || result == kWildcardPatternLeft || result == kWildcardBadPattern)
      return result;
  }
}
