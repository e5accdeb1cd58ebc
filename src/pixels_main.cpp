// The program in the terminal, drawn with the card's own dots through the
// terminal's graphics: the pixel host is handed to the emulated PC, then the
// program runs. The terminal program starts this one for --pixels; it is a
// program of its own so that only it loads the fonts and the PNG encoder.
#include <cstdio>
#include <string>

#include "console/console.h"
#include "console/host.h"
#include "host/graphics/graphics_host.h"
#include "options_reading.h"
#include "program/shell/shell.h"

namespace {
// As for a command-line mistake: the program cannot run here at all.
constexpr int NO_TERMINAL_STATUS = 2;

PixelRequest requested(pixel_graphics pixels)
{
    switch (pixels) {
    case pixel_graphics::kitty: return PixelRequest::kitty;
    case pixel_graphics::sixel: return PixelRequest::sixel;
    default: return PixelRequest::detect;
    }
}
}  // namespace

int main(int argc, char** argv)
{
    // Read as the terminal program reads them: it hands its command line over.
    command_line line;
    if (!read_program_options(argc, argv, line)) return OPTION_MISTAKE_STATUS;
    auto count = static_cast<int>(line.rest.size());
    line.rest.push_back(nullptr);
    std::string problem;
    bool terminal_found = false;
    std::unique_ptr<GraphicsHost> host =
        GraphicsHost::open(requested(program_options.pixels), problem, terminal_found);
    if (!host) {
        std::fprintf(stderr, "brindlecap: %s\n", problem.c_str());
        return NO_TERMINAL_STATUS;
    }
    attach_host(host.get());
    // The emulated PC starts as one just switched on: 80x25, blank memory.
    reset_console();
    int status = brindlecap_main(count, line.rest.data());
    host->set_farewell(closing_message());
    dos_exit(status);
}
