// The program on a real terminal: the terminal host is handed to the
// emulated PC, then the program runs, and its status and its last words end
// the process once the terminal is the user's again. The few Unix-style
// options need neither, and are answered before the terminal is opened.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands/pixels_command.h"
#include "commands/png_command.h"
#include "commands/sibling_program.h"
#include "commands/unix_options.h"
#include "commands/window_command.h"
#include "console/console.h"
#include "console/host.h"
#include "formats/picture_file.h"
#include "host/terminal/terminal_host.h"
#include "options_reading.h"
#include "program_run.h"
#include "program/shell/shell.h"

namespace {
// As for a command-line mistake: the program cannot run here at all.
constexpr int NO_TERMINAL_STATUS = 2;

struct unix_option {
    const char* word;
    unix_command run;
};

// Matched whole, case and all, against the first argument.
constexpr unix_option unix_options[] = {
    {"--help", print_help}, {"-h", print_help},         {"--version", print_version},
    {"--info", print_info}, {"--png", run_png_command}, {"--window", run_window_command},
};

// The command the first argument names, or null when it is the program's.
unix_command find_unix_option(int argc, char** argv)
{
    if (argc < 2) return nullptr;
    for (const unix_option& option : unix_options) {
        if (std::strcmp(argv[1], option.word) == 0) return option.run;
    }
    return is_double_dash_word(argv[1]) ? refuse_unknown_option : nullptr;
}

// The words a command is given: the window reads the run's options again,
// so it gets the command line's own before the words after --window.
std::vector<char*> command_arguments(unix_command command, command_line& line)
{
    std::vector<char*> arguments(line.rest.begin(), line.rest.begin() + 2);
    if (command == run_window_command)
        arguments.insert(arguments.end(), line.option_words.begin(), line.option_words.end());
    // The export reads no run options of its own but these four.
    static char modern_word[] = "--modern";
    static char force_word[] = "--force";
    static char columns_word[] = "--columns";
    static char dots_word[] = "--dots";
    static std::string columns_value, dots_value;
    if (command == run_png_command && program_options.modern) arguments.push_back(modern_word);
    if (command == run_png_command && program_options.force) arguments.push_back(force_word);
    if (command == run_png_command && program_options.dots != 0) {
        dots_value = std::to_string(program_options.dots);
        arguments.push_back(dots_word);
        arguments.push_back(dots_value.data());
    }
    if (command == run_png_command && program_options.columns != NO_COLUMNS_OPTION) {
        columns_value = std::to_string(program_options.columns);
        arguments.push_back(columns_word);
        arguments.push_back(columns_value.data());
    }
    arguments.insert(arguments.end(), line.rest.begin() + 2, line.rest.end());
    arguments.push_back(nullptr);
    return arguments;
}

// --help and --version, asked for on the command line, answer even when the
// variable holds a mistake (whose line is written already): the help is
// where that line sends the user. Null when the command line asks for
// neither, or is itself mistaken.
unix_command help_or_version(int argc, char** argv, command_line& line)
{
    run_options ignored;
    if (!read_run_options(nullptr, argc, argv, ignored, line) || line.rest.size() < 2)
        return nullptr;
    unix_command command = find_unix_option(2, line.rest.data());
    return command == print_help || command == print_version ? command : nullptr;
}
}  // namespace

int main(int argc, char** argv)
{
    command_line line;
    if (!read_program_options(argc, argv, line)) {
        command_line own_words;
        unix_command answer = help_or_version(argc, argv, own_words);
        if (answer == nullptr) return OPTION_MISTAKE_STATUS;
        return answer(static_cast<int>(own_words.rest.size()), own_words.rest.data());
    }
    auto count = static_cast<int>(line.rest.size());
    if (unix_command command = find_unix_option(count, line.rest.data())) {
        set_info_columns(program_options.columns);
        std::vector<char*> arguments = command_arguments(command, line);
        return command(static_cast<int>(arguments.size()) - 1, arguments.data());
    }
    // The dots in the terminal: the pixel program reads the options again.
    if (program_options.pixels != pixel_graphics::off) return run_pixels_command(argc, argv);
    std::string problem;
    bool terminal_found = false;
    std::unique_ptr<TerminalHost> host = TerminalHost::open(problem, terminal_found);
    // Opened from a file manager or a menu: no terminal, but a desktop.
    if (!terminal_found && display_available()) run_sibling_program(WINDOW_PROGRAM, argv, problem);
    return run_program_on(host, problem, NO_TERMINAL_STATUS, line.rest);
}
