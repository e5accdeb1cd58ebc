// brindlecap-png: the PNG export, a program of its own beside brindlecap so
// that the terminal viewer never loads the font and PNG libraries. The main
// binary hands `brindlecap --png ...` over to it; it needs no terminal.
// File managers run it as the thumbnailer of the art formats.
#include <cstdio>
#include <string>

#include "formats/picture_file.h"
#include "options_reading.h"
#include "png_export/png_export.h"
#include "png_export/thumbnail.h"

int main(int argc, char** argv)
{
    // The run's options are the viewer's: only --modern, --force, --columns
    // and --dots change an export (its own command line's winning), but a word
    // the variable should not hold is a mistake here as everywhere.
    command_line line;
    if (!read_program_options(1, argv, line)) return OPTION_MISTAKE_STATUS;
    int status = 0;
    if (run_thumbnail_command(argc, argv, status)) return status;
    png_options options;
    std::string problem;
    if (!parse_png_options(argc, argv, options, problem)) {
        std::fprintf(stderr, "brindlecap: %s\n%s\n", shown_text(problem).c_str(), PNG_USAGE);
        return EXPORT_USAGE_MISTAKE;
    }
    options.modern = options.modern || program_options.modern;
    options.force = options.force || program_options.force;
    if (options.columns == NO_COLUMNS_OPTION) options.columns = program_options.columns;
    if (options.dots == FOLLOW_SAUCE_DOTS) options.dots = program_options.dots;
    return run_png_export(options);
}
