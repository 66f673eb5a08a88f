// The write seam's answers, for the platform's file writers only.
#pragma once

#include <cstdint>

#include "Platform.h"

// Whether a test has set a write probe: the writers then write one byte at a
// time and ask before each.
bool WriteProbeSet();
// Whether the probe makes this step fail; false while none is set.
bool WriteStepFails(TWriteStep step, uint64_t offset = 0);
