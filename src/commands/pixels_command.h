// Viewing in the terminal with the card's own dots: the sibling program
// that carries the pixel renderer and the terminal's graphics.
#pragma once

// The name of the pixel program, built and installed beside brindlecap.
constexpr const char* PIXELS_PROGRAM = "brindlecap-pixels";

// A run with --pixels (on the command line or in BRINDLECAP_OPTIONS): the
// whole command line goes to the pixel program, which reads the options
// again. Returns only when it cannot be started, with status 2.
int run_pixels_command(int argc, char** argv);
