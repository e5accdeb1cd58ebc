// Viewing in the terminal with the card's own dots: the sibling program
// that carries the pixel renderer and the terminal's graphics.
#pragma once

// The name of the pixel program, built and installed beside brindlecap.
constexpr const char* PIXELS_PROGRAM = "brindlecap-pixels";

// The option's word, alone (the terminal's answer picks the graphics) or
// with =kitty or =sixel (that one, whatever the terminal answers).
constexpr const char* PIXELS_OPTION = "--pixels";

// Whether `argument` is the option, alone or with a value.
bool is_pixels_option(const char* argument);

// `brindlecap --pixels[=kitty|sixel] ...`: the rest of the command line in
// the terminal's pixels. A value other than those two is a one-line error
// (status 2); otherwise returns only when the pixel program cannot start.
int run_pixels_command(int argc, char** argv);
