// brindlecap --png ...: the PNG export, run by its own program beside this
// one (it carries the font and PNG libraries the viewer never loads).
#pragma once

// Hands the whole command line over; returns a status only when the export
// program cannot be started.
int run_png_command(int argc, char** argv);
