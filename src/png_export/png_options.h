// The command line of the PNG export:
//   brindlecap --png [--modern] [--dots 8|9] [--rows 25|50] [--columns N] [-o OUT] [--jobs N]
//                    FILE...
#pragma once

#include <string>
#include <vector>

constexpr int FOLLOW_AUTHOR_CODE_ROWS = 0;  // --rows not given

struct png_options {
    int dots = 9;                        // dots per cell: the card's 9, or 8
    bool dots_chosen = false;            // --dots given: it overrules what a picture asks
    int rows = FOLLOW_AUTHOR_CODE_ROWS;  // 25 or 50 to override the author code
    int columns = 0;                     // a binary text picture's width; 0: SAUCE's, else 160
    std::string output;                  // -o: a file, a folder, or empty (beside each picture)
    unsigned jobs = 0;                   // pictures at once; 0: one per core
    bool modern = false;                 // --modern: the whole picture, in the modern reading
    std::vector<std::string> files;
};

// Reads argv[1..argc) (a leading "--png" is skipped). False with a one-line
// problem on a mistake.
bool parse_png_options(int argc, char** argv, png_options& options, std::string& problem);

// The usage line printed after a mistake.
extern const char PNG_USAGE[];
