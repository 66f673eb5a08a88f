// The POSIX side's own path form, for its files only.
#pragma once

#include <string>

// The bytes the system takes for a path.
std::string NativePath(const std::u16string& path);
