/*
 * Matches names against DOS patterns with letter case ignored, by a glob pass with one remembered
 * star and, when that fails, a second pass without a trailing ".*" on a name holding no dot.
 */
#include "console/wildcard.h"

#include <cstring>

#include "console/letters.h"

namespace {

bool same_letter(char pattern, char name)
{
    return upper_case(static_cast<unsigned char>(pattern)) ==
           upper_case(static_cast<unsigned char>(name));
}

// Glob matching with one remembered star: linear in practice, no recursion.
bool glob_match(const char* pattern, const char* name)
{
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name != '\0') {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern != '\0' && (*pattern == '?' || same_letter(*pattern, *name))) {
            ++pattern;
            ++name;
        } else if (star != nullptr) {
            // On a mismatch after a star, the star takes one more name character and matching
            // restarts just after it.
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    return *pattern == '\0';
}

}  // namespace

bool dos_wildcard_match(const char* pattern, const char* name)
{
    if (glob_match(pattern, name)) return true;
    size_t length = std::strlen(pattern);
    if (length >= 2 && pattern[length - 2] == '.' && pattern[length - 1] == '*' &&
        std::strchr(name, '.') == nullptr) {
        std::string stem(pattern, length - 2);
        return glob_match(stem.c_str(), name);
    }
    return false;
}

bool has_wildcards(const std::string& pattern)
{
    return pattern.find_first_of("*?") != std::string::npos;
}
