/*
 * Hands the --png command line to the separate brindlecap-png program. It returns status 1 with a
 * message only if that program cannot start.
 */
#include "commands/png_command.h"

#include <cstdio>
#include <string>

#include "commands/sibling_program.h"

namespace {
constexpr char PNG_PROGRAM[] = "brindlecap-png";
constexpr int CANNOT_START_STATUS = 1;
}  // namespace

int run_png_command(int /*argc*/, char** argv)
{
    std::string problem;
    run_sibling_program(PNG_PROGRAM, argv, problem);
    std::fprintf(stderr, "brindlecap: %s\n", problem.c_str());
    return CANNOT_START_STATUS;
}
