// The program in a window of its own, the VGA drawn dot for dot: the window
// host is handed to the emulated PC, then the program runs. The terminal
// program starts this one for --window, and when it has no terminal but a
// display; it is a program of its own so that only it loads SDL2 and fonts.
#include <cstdio>
#include <string>

#include "console/console.h"
#include "console/host.h"
#include "host/window/window_host.h"
#include "options_reading.h"
#include "program/shell/shell.h"

namespace {
// As for a command-line mistake: the program cannot run here at all.
constexpr int NO_WINDOW_STATUS = 2;
}  // namespace

int main(int argc, char** argv)
{
    // Read as the terminal program reads them: it hands its own over.
    command_line line;
    if (!read_program_options(argc, argv, line)) return OPTION_MISTAKE_STATUS;
    auto count = static_cast<int>(line.rest.size());
    line.rest.push_back(nullptr);
    std::string problem;
    std::unique_ptr<WindowHost> host = WindowHost::open(problem);
    if (!host) {
        std::fprintf(stderr, "brindlecap: %s\n", problem.c_str());
        return NO_WINDOW_STATUS;
    }
    attach_host(host.get());
    // The emulated PC starts as one just switched on: 80x25, blank memory.
    reset_console();
    int status = brindlecap_main(count, line.rest.data());
    host->set_farewell(closing_message());
    dos_exit(status);
}
