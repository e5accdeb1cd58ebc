// The command line of the PNG export:
//   brindlecap --png [--modern] [--dots 8|9] [--rows 25|50] [--columns N] [--aspect] [-o OUT]
//                    [--jobs N] [--force] FILE...
#pragma once

#include <string>
#include <vector>

constexpr int FOLLOW_AUTHOR_CODE_ROWS = 0;  // --rows not given
constexpr int FOLLOW_SAUCE_DOTS = 0;        // --dots not given

struct png_options {
    int dots = FOLLOW_SAUCE_DOTS;  // dots per cell: 8 or 9, else as the picture asks (9 by default)
    bool aspect = false;           // --aspect: a picture SAUCE asks to stretch is drawn 4:3
    int rows = FOLLOW_AUTHOR_CODE_ROWS;  // 25 or 50 to override the author code
    int columns = 0;                     // a binary text picture's width; 0: SAUCE's, else 160
    std::string output;                  // -o: a file, a folder, or empty (beside each picture)
    unsigned jobs = 0;                   // pictures at once; 0: one per core
    bool modern = false;                 // --modern: the whole picture, in the modern reading
    bool force = false;                  // --force: a pack's image may replace a file there
    std::vector<std::string> files;
};

// Reads argv[1..argc) (a leading "--png" is skipped). False with a one-line
// problem on a mistake.
bool parse_png_options(int argc, char** argv, png_options& options, std::string& problem);

// The usage line printed after a mistake.
extern const char PNG_USAGE[];
