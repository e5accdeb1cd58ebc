/*
 * Folds only ASCII a-z to upper case and compares strings under that folding, byte by byte.
 */
#include "console/letters.h"

int upper_case(int character)
{
    return character >= 'a' && character <= 'z' ? character - 'a' + 'A' : character;
}

int compare_ignoring_case(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        int difference =
            upper_case(static_cast<unsigned char>(*a)) - upper_case(static_cast<unsigned char>(*b));
        // A zero difference at a's terminator means both strings ended together.
        if (difference != 0 || *a == '\0') return difference;
    }
}
