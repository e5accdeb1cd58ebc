// The program on a real terminal: the terminal host is handed to the
// emulated PC, then the program runs, and its status and its last words end
// the process once the terminal is the user's again.
#include <cstdio>
#include <cstring>
#include <string>

#include "commands/sibling_program.h"
#include "commands/window_command.h"
#include "console/console.h"
#include "console/host.h"
#include "host/terminal/terminal_host.h"
#include "program/shell/shell.h"

namespace {
// As for a command-line mistake: the program cannot run here at all.
constexpr int NO_TERMINAL_STATUS = 2;

// Options that choose what runs instead of the terminal program, by their
// word in the first argument.
struct unix_command {
    const char* word;
    int (*run)(int argc, char** argv);
};
constexpr unix_command UNIX_COMMANDS[] = {
    {"--window", run_window_command},
};

const unix_command* find_command(int argc, char** argv)
{
    if (argc < 2) return nullptr;
    for (const unix_command& command : UNIX_COMMANDS)
        if (std::strcmp(argv[1], command.word) == 0) return &command;
    return nullptr;
}
}  // namespace

int main(int argc, char** argv)
{
    if (const unix_command* command = find_command(argc, argv)) return command->run(argc, argv);
    std::string problem;
    std::unique_ptr<TerminalHost> host = TerminalHost::open(problem);
    // Opened from a file manager or a menu: no terminal, but a desktop.
    if (!host && display_available()) run_sibling_program(WINDOW_PROGRAM, argv, problem);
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
