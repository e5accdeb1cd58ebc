// brindlecap-png: the PNG export, a program of its own beside brindlecap so
// that the terminal viewer never loads the font and PNG libraries. The main
// binary hands `brindlecap --png ...` over to it; it needs no terminal.
#include <cstdio>
#include <string>

#include "png_export/png_export.h"

int main(int argc, char** argv)
{
    png_options options;
    std::string problem;
    if (!parse_png_options(argc, argv, options, problem)) {
        std::fprintf(stderr, "brindlecap: %s\n%s\n", shown_text(problem).c_str(), PNG_USAGE);
        return EXPORT_USAGE_MISTAKE;
    }
    return run_png_export(options);
}
