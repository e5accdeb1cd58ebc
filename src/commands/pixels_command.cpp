#include "commands/pixels_command.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "commands/sibling_program.h"
#include "formats/cp437_text.h"

namespace {
// As for a command-line mistake: the program cannot run here at all.
constexpr int MISTAKE_STATUS = 2;
constexpr const char* PIXELS_VALUES[] = {"kitty", "sixel"};

bool known_value(const char* value)
{
    for (const char* known : PIXELS_VALUES)
        if (std::strcmp(value, known) == 0) return true;
    return false;
}
}  // namespace

bool is_pixels_option(const char* argument)
{
    size_t length = std::strlen(PIXELS_OPTION);
    return std::strncmp(argument, PIXELS_OPTION, length) == 0 &&
           (argument[length] == '\0' || argument[length] == '=');
}

int run_pixels_command(int /*argc*/, char** argv)
{
    const char* value = std::strchr(argv[1], '=');
    if (value != nullptr && !known_value(value + 1)) {
        // The value is the user's own bytes: none a terminal would act on may reach it.
        std::string shown = printable_text(value + 1, descriptor_text_encoding(STDERR_FILENO));
        std::fprintf(stderr, "brindlecap: --pixels takes kitty or sixel, not \"%s\"\n",
                     shown.c_str());
        return MISTAKE_STATUS;
    }
    std::string problem;
    // The pixel program gets the option word and the arguments after it.
    run_sibling_program(PIXELS_PROGRAM, argv, problem);
    std::fprintf(stderr, "brindlecap: %s\n", problem.c_str());
    return MISTAKE_STATUS;
}
