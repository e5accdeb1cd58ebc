#include "commands/pixels_command.h"

#include <cstdio>
#include <string>

#include "commands/sibling_program.h"

namespace {
// As for a command-line mistake: the program cannot run here at all.
constexpr int NO_PIXELS_STATUS = 2;
}  // namespace

int run_pixels_command(int /*argc*/, char** argv)
{
    std::string problem;
    run_sibling_program(PIXELS_PROGRAM, argv, problem);
    std::fprintf(stderr, "brindlecap: %s\n", problem.c_str());
    return NO_PIXELS_STATUS;
}
