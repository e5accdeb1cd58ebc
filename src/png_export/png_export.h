// The PNG export: every picture named on the command line into an image,
// several at once, each failure one line on stderr while the others go on.
#pragma once

#include "png_export/png_options.h"

constexpr int EXPORT_ALL_WRITTEN = 0;
constexpr int EXPORT_SOME_FAILED = 1;
constexpr int EXPORT_USAGE_MISTAKE = 2;

// Runs the export and returns the process's status.
int run_png_export(const png_options& options);

// The text as every program shows a name on stderr: nothing in it can act
// on a terminal or start a line of its own, and characters that hide or
// reorder text are spelt out.
std::string shown_text(const std::string& text);
