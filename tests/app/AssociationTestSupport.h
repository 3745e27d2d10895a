// Runs the server object in install or remove mode, which must end with the
// quiet kSilentAbort.
#pragma once

#include <gtest/gtest.h>

#include "app/ODDEServer.h"
#include "foundation/OFail.h"

inline void RunServerMode(int32_t mode) {
  try {
    CDDEServer server(mode);
    ADD_FAILURE() << "mode " << mode << " returned";
  } catch (const CFail& fail) {
    EXPECT_EQ(fail.fCode, kSilentAbort);
  }
}
