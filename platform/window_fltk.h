// Internal to the window system: what the FLTK back end keeps apart from the
// display, so that it can be tested on its own.
#pragma once

#include <string>
#include <vector>

namespace window_fltk {

// The local paths of a text/uri-list drop: file URIs only, percent-decoded;
// comments, other schemes and malformed escapes are left out.
std::vector<std::string> PathsOfUriList(const char* text);

}  // namespace window_fltk
