// Parts of Brindlecap that need large libraries (fonts, PNG, a window) are
// built as programs of their own beside the main binary, so that the terminal
// viewer never loads those libraries and starts as fast as it did without
// them. The main binary hands such a command over to its sibling.
#pragma once

#include <string>

// The path of the program `name` in the folder of the running binary (so a
// build folder and an installed bin folder both work).
std::string sibling_program_path(const char* name);

// Replaces this process with the sibling program, passing argv on as it is
// (argv[0] becomes the sibling's path). Returns only when the sibling cannot
// be started, with `problem` saying why in one line.
void run_sibling_program(const char* name, char** argv, std::string& problem);
