// The program on a real terminal: the terminal host is handed to the
// emulated PC, then the program runs, and its status and its last words end
// the process once the terminal is the user's again.
#include <cstdio>
#include <string>

#include "console/console.h"
#include "console/host.h"
#include "host/terminal/terminal_host.h"
#include "program/shell/shell.h"

namespace {
// As for a command-line mistake: the program cannot run here at all.
constexpr int NO_TERMINAL_STATUS = 2;
}  // namespace

int main(int argc, char** argv)
{
    std::string problem;
    std::unique_ptr<TerminalHost> host = TerminalHost::open(problem);
    if (!host) {
        std::fprintf(stderr, "brindlecap: %s\n", problem.c_str());
        return NO_TERMINAL_STATUS;
    }
    attach_host(host.get());
    // The emulated PC starts as one just switched on: 80x25, blank memory.
    reset_console();
    int status = brindlecap_main(argc, argv);
    host->set_farewell(closing_message());
    dos_exit(status);
}
