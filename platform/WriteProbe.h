// The write seam's answers and the loop that feeds a writer, for the
// platform's file writers only.
#pragma once

#include <cstdint>
#include <functional>
#include <new>
#include <string_view>

#include "Platform.h"

// Whether a test has set a write probe: the writers then write one byte at a
// time and ask before each.
bool WriteProbeSet();
// Whether the probe makes this step fail; false while none is set.
bool WriteStepFails(TWriteStep step, uint64_t offset = 0);

// Hands the pieces of `next` to a writer of a file (Append, Finish, Abandon:
// the whole-or-none one, or one in place) until it hands over none or a step
// fails; running out of memory while producing them abandons the file.
template <typename TWriter>
TWriteResult WritePieces(TWriter& file, const std::function<std::string_view()>& next) {
  try {
    for (std::string_view piece = next(); !piece.empty(); piece = next())
      if (!file.Append(piece)) break;
  } catch (const std::bad_alloc&) {
    return file.Abandon();
  }
  return file.Finish();
}
