// The program in the terminal, drawn with the card's own dots through the
// terminal's graphics: the pixel host is handed to the emulated PC, then the
// program runs. The terminal program starts this one for --pixels; it is a
// program of its own so that only it loads the fonts and the PNG encoder.
#include <string>

#include "host/graphics/graphics_host.h"
#include "options_reading.h"
#include "program_run.h"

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
    std::string problem;
    bool terminal_found = false;
    std::unique_ptr<GraphicsHost> host =
        GraphicsHost::open(requested(program_options.pixels), problem, terminal_found);
    return run_program_on(host, problem, NO_TERMINAL_STATUS, line.rest);
}
