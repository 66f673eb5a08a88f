// The command lines' writer of several reals at once, for the store's line
// builder (exchange/ScriptLine.h): not installed, as it is made for the
// counts of fields that the command lines have.
#pragma once

#include "MyFunc.h"

// The bytes of two to eight reals in turn, each as FloatChars writes it, one
// blank between each two, at out with room for kFloatCharsMax + 1 bytes a
// value: a command line's fields in one call. Returns the end. Made for 2, 3,
// 4, 6, 7 and 8 values (util/number_write.cpp).
template <typename... TReals>
char* FloatFieldsChars(char* out, double first, TReals... rest);
