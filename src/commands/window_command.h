// Opening the program in a window: the sibling program that carries SDL2.
#pragma once

#include <string>

// The name of the window program, built and installed beside brindlecap.
constexpr const char* WINDOW_PROGRAM = "brindlecap-window";

// `brindlecap --window ...`: the rest of the command line, in a window.
// Returns only when the window program cannot be started.
int run_window_command(int argc, char** argv);

// True when there is a display to open a window on (DISPLAY or
// WAYLAND_DISPLAY set, as in a desktop session).
bool display_available();
