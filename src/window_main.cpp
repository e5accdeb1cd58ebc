// The program in a window of its own, the VGA drawn dot for dot: the window
// host is handed to the emulated PC, then the program runs. The terminal
// program starts this one for --window, and when it has no terminal but a
// display; it is a program of its own so that only it loads SDL2 and fonts.
#include <string>

#include "host/window/window_host.h"
#include "options_reading.h"
#include "program_run.h"

namespace {
// As for a command-line mistake: the program cannot run here at all.
constexpr int NO_WINDOW_STATUS = 2;
}  // namespace

int main(int argc, char** argv)
{
    // Read as the terminal program reads them: it hands its own over.
    command_line line;
    if (!read_program_options(argc, argv, line)) return OPTION_MISTAKE_STATUS;
    std::string problem;
    std::unique_ptr<WindowHost> host = WindowHost::open(problem);
    return run_program_on(host, problem, NO_WINDOW_STATUS, line.rest);
}
