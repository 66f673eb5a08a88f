/*
 * Keeps one process-wide write probe that both queries read afresh.
 */
#include "WriteProbe.h"

namespace {
TWriteProbe gWriteProbe = nullptr;
}

// Passing nullptr removes the probe.
void SetWriteProbe(TWriteProbe probe) { gWriteProbe = probe; }

bool WriteProbeSet() { return gWriteProbe != nullptr; }

bool WriteStepFails(TWriteStep step, uint64_t offset) { return gWriteProbe != nullptr && gWriteProbe(step, offset); }
