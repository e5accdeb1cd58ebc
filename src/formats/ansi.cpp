// render_ansi: the exact reading of the one ANSI interpreter
// (formats/ansi_stream), fed the whole buffer at once.
#include "formats/ansi.h"

#include "formats/ansi_stream.h"

int16_t render_ansi(const uint8_t* data, uint16_t length, uint8_t* page)
{
    ansi_state state;
    ansi_start(state, ansi_reading::exact, page, PAGE_ROWS);
    ansi_feed(state, data, length);
    return static_cast<int16_t>(ansi_line_count(state));
}
