#include "options_reading.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "formats/cp437_text.h"

bool read_program_options(int argc, char** argv, command_line& line)
{
    if (read_run_options(std::getenv(OPTIONS_VARIABLE), argc, argv, program_options, line))
        return true;
    // The words are the user's own bytes: none a terminal would act on may
    // reach it.
    std::string shown = printable_field(line.problem, descriptor_text_encoding(STDERR_FILENO));
    std::fprintf(stderr, "brindlecap: %s; see brindlecap --help\n", shown.c_str());
    return false;
}
