#include "commands/window_command.h"

#include <cstdio>
#include <cstdlib>

#include "commands/sibling_program.h"

namespace {
// As for a command-line mistake: the program cannot run here at all.
constexpr int NO_WINDOW_STATUS = 2;

bool set(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}
}  // namespace

int run_window_command(int /*argc*/, char** argv)
{
    std::string problem;
    // The sibling gets the arguments after --window.
    run_sibling_program(WINDOW_PROGRAM, argv + 1, problem);
    std::fprintf(stderr, "brindlecap: %s\n", problem.c_str());
    return NO_WINDOW_STATUS;
}

bool display_available() { return set("DISPLAY") || set("WAYLAND_DISPLAY"); }
