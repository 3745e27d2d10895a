// The build's step after the display module links: records the digest of its
// loadable bytes in its digest section, which the window system compares
// before it loads the module.
#include <cstdio>

#include "platform/window_display.h"

int main(int argc, char** argv) {
  if (argc != 2 || !window_display::RecordModuleDigest(argv[1])) {
    std::fprintf(stderr, "the digest of the display module %s could not be recorded\n",
                 argc > 1 ? argv[1] : "");
    return 1;
  }
  return 0;
}
