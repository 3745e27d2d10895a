// The Win32 names this program uses, implemented by our own platform layer.
// Units include this header, never a system one, for these names.
#pragma once

#include "platform/kernel.h"
#include "platform/registry.h"
#include "platform/resources.h"
#include "platform/shell.h"
#include "platform/types.h"
#include "platform/window.h"
