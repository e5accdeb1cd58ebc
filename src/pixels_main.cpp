// The program in the terminal, drawn with the card's own dots through the
// terminal's graphics: the pixel host is handed to the emulated PC, then the
// program runs. The terminal program starts this one for --pixels; it is a
// program of its own so that only it loads the fonts and the PNG encoder.
#include <cstdio>
#include <cstring>
#include <string>

#include "console/console.h"
#include "console/host.h"
#include "host/graphics/graphics_host.h"
#include "program/shell/shell.h"

namespace {
// As for a command-line mistake: the program cannot run here at all.
constexpr int NO_TERMINAL_STATUS = 2;

// The option word brindlecap passes on: --pixels, --pixels=kitty or
// --pixels=sixel (the value checked there).
PixelRequest requested(const char* word)
{
    const char* value = std::strchr(word, '=');
    if (value == nullptr) return PixelRequest::detect;
    if (std::strcmp(value + 1, "sixel") == 0) return PixelRequest::sixel;
    return std::strcmp(value + 1, "kitty") == 0 ? PixelRequest::kitty : PixelRequest::detect;
}
}  // namespace

int main(int argc, char** argv)
{
    PixelRequest request = PixelRequest::detect;
    // The option word stands where the program's own arguments start.
    if (argc > 1 && std::strncmp(argv[1], "--pixels", std::strlen("--pixels")) == 0) {
        request = requested(argv[1]);
        argv[1] = argv[0];
        ++argv;
        --argc;
    }
    std::string problem;
    bool terminal_found = false;
    std::unique_ptr<GraphicsHost> host = GraphicsHost::open(request, problem, terminal_found);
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
