// DOS wildcard matching over a pattern and a name split from one input at
// its first NUL. Beside finding no crash or hang, it checks what any
// matcher must hold: a name matches itself, and "*" matches every name.
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "console/wildcard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string input(reinterpret_cast<const char*>(data), size);
    size_t split = input.find('\0');
    std::string pattern = input.substr(0, split);
    std::string name = split == std::string::npos ? std::string() : input.substr(split + 1);
    name = name.substr(0, name.find('\0'));

    dos_wildcard_match(pattern.c_str(), name.c_str());
    if (!dos_wildcard_match("*", name.c_str())) abort();
    bool plain = name.find_first_of("*?") == std::string::npos;
    if (plain && !dos_wildcard_match(name.c_str(), name.c_str())) abort();
    return 0;
}
