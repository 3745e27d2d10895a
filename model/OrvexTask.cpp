// The batch's records.
#include "model/OrvexTask.h"

#include <cstring>

// Both records must be non-null and must not overlap, as memcpy requires.
void CopyTaskParams(TaskParams* dst, const TaskParams* src) { std::memcpy(dst, src, sizeof *dst); }
