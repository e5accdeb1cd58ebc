/*
 * Builds a string from a printf-like format, copying ordinary characters as they are. At each '%'
 * it hands over to append_conversion, which takes one argument if needed and returns where copying
 * goes on.
 */
#include "console/format.h"

#include <string>

namespace {

// Consumes one conversion after a '%' and returns where the format goes on.
const char* append_conversion(std::string& text, const char* spec, va_list& arguments)
{
    switch (*spec) {
    case 's': {
        const char* value = va_arg(arguments, const char*);
        // A null "%s" argument adds nothing.
        text += value != nullptr ? value : "";
        return spec + 1;
    }
    case 'u': text += std::to_string(va_arg(arguments, unsigned)); return spec + 1;
    case 'd': text += std::to_string(va_arg(arguments, int)); return spec + 1;
    case 'c':
        text += static_cast<char>(static_cast<unsigned char>(va_arg(arguments, int)));
        return spec + 1;
    case 'l':
        if (spec[1] == 'u') {
            text += std::to_string(va_arg(arguments, unsigned long));
            return spec + 2;
        }
        break;
    case '%': text += '%'; return spec + 1;
    default: break;
    }
    // Not a format this console knows: shown as written.
    text += '%';
    // Returning spec, not spec + 1, leaves the unknown character for the caller to copy. For
    // "%lx", the 'l' case breaks, '%' is added, and 'l' and 'x' follow as plain text; a trailing
    // '%' stops at the '\0'.
    return spec;
}

}  // namespace

std::string format_dos_text(const char* format, va_list arguments)
{
    va_list own;
    // The loop walks its own copy, so taking arguments does not move the caller's list.
    va_copy(own, arguments);
    std::string text;
    const char* at = format;
    while (*at != '\0') {
        if (*at == '%') {
            at = append_conversion(text, at + 1, own);
        } else {
            text += *at++;
        }
    }
    va_end(own);
    return text;
}
