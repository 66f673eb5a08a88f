// The Esc key state with its test seam; EscKeyHeld is the platform's answer.
#include "Platform.h"

bool EscKeyHeld();

namespace {
TEscProbe gEscProbe = nullptr;
}

void SetEscProbe(TEscProbe probe) { gEscProbe = probe; }

bool EscDown() { return gEscProbe ? gEscProbe() : EscKeyHeld(); }
