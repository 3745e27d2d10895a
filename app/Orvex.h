// The application shell: the records a batch of conversions carries from the
// batch driver into the import and export halves.
#pragma once

#include <cstdint>

// The parameters of one batch. The batch driver fills one; the task works on
// its own copy. The batch's other parameters (registries, file lists, log,
// destination, callbacks, counters) join the record with the task and the
// batch driver.
struct TaskParams {
  int16_t paper;  // paper of the batch's ParamBlocks: 1 A4, else Letter; the driver sets 2
};
