// The CRT controller as a text mode set loads it: the display starts at
// the top, rows are 80 characters apart in memory, and a character cell
// has the scan lines of the ROM font the mode uses.
#include "console/adapter.h"

#include <cstring>

namespace {

constexpr uint8_t TEXT_MODE_OFFSET = SCREEN_COLUMNS / 2;  // words a row
// Maximum scan line bit 6 is bit 9 of the line compare, set by the mode.
constexpr uint8_t LINE_COMPARE_BIT_9 = 0x40;
constexpr uint8_t CURSOR_START = 0x0A;
constexpr uint8_t CURSOR_END = 0x0B;

}  // namespace

void crtc_reset(crtc_unit& crtc, int cell_height)
{
    std::memset(crtc.registers, 0, sizeof crtc.registers);
    crtc.registers[CRTC_MAXIMUM_SCAN_LINE] =
        static_cast<uint8_t>(LINE_COMPARE_BIT_9 | (cell_height - 1));
    crtc.registers[CRTC_OFFSET] = TEXT_MODE_OFFSET;
    // The BIOS's normal cursor: the two scan lines before the cell's last.
    crtc.registers[CURSOR_START] = static_cast<uint8_t>(cell_height - 3);
    crtc.registers[CURSOR_END] = static_cast<uint8_t>(cell_height - 2);
}
