// The DOS wildcards, as every volume's directory search matches a name
// against the last part of a specification.
#pragma once

#include <string>

// * for any run of characters, ? for any one, letter case ignored; as on
// DOS, "NAME.*" also finds "NAME" with no extension at all.
bool dos_wildcard_match(const char* pattern, const char* name);

// Whether a pattern holds a wildcard at all: a name without one is looked
// up where it stands rather than searched for.
bool has_wildcards(const std::string& pattern);
