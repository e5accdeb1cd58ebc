// Letters as DOS compares them: ASCII's a-z against A-Z, every other byte
// as it is. The console library's upper_case, and the letter case that
// names on every volume ignore.
#pragma once

// Changes a-z only.
int upper_case(int character);
// 0 for strings equal but for the case of ASCII letters.
int compare_ignoring_case(const char* a, const char* b);
