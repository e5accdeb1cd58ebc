// The program on a real terminal: the terminal host is handed to the
// emulated PC, then the program runs, and its status and its last words end
// the process once the terminal is the user's again.
#include <cstdio>
#include <cstring>
#include <string>

#include "commands/png_command.h"
#include "console/console.h"
#include "console/host.h"
#include "host/terminal/terminal_host.h"
#include "program/shell/shell.h"

namespace {
// As for a command-line mistake: the program cannot run here at all.
constexpr int NO_TERMINAL_STATUS = 2;

// Options that need neither the emulated PC nor the terminal: the first
// argument picks one, which takes the whole command line.
struct unix_option {
    const char* word;
    int (*run)(int argc, char** argv);
};
const unix_option UNIX_OPTIONS[] = {
    {"--png", run_png_command},
};

const unix_option* unix_option_of(int argc, char** argv)
{
    if (argc < 2) return nullptr;
    for (const unix_option& option : UNIX_OPTIONS)
        if (std::strcmp(argv[1], option.word) == 0) return &option;
    return nullptr;
}
}  // namespace

int main(int argc, char** argv)
{
    if (const unix_option* option = unix_option_of(argc, argv)) return option->run(argc, argv);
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
