// The formats the DOS console and standard output understand.
#pragma once

#include <cstdarg>
#include <string>

// "%s", "%u", "%lu", "%d" and "%c" (low byte of its argument); "%%" gives
// "%"; any other character stands for itself.
std::string format_dos_text(const char* format, va_list arguments);
