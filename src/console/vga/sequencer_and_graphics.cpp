// The sequencer and the graphics controller as a text mode set loads them:
// 9-dot characters, CPU writes to planes 0 and 1 in odd/even mode, both
// character sets in map 0, and memory seen at B800h.
#include "console/adapter.h"

#include <cstring>

namespace {

constexpr uint8_t RUNNING = 0x03;  // neither reset bit set
constexpr uint8_t PLANES_0_AND_1 = 0x03;
constexpr uint8_t EXTENDED_MEMORY = 0x02;                       // more than 64 KiB; odd/even on
constexpr uint8_t TEXT_MISCELLANEOUS = MEMORY_MAP_B800 | 0x02;  // chain odd/even
constexpr uint8_t ALL_BITS = 0xFF;
constexpr uint8_t GRAPHICS_BIT_MASK = 0x08;

}  // namespace

void sequencer_reset(sequencer_unit& sequencer)
{
    std::memset(&sequencer, 0, sizeof sequencer);
    sequencer.registers[SEQUENCER_RESET] = RUNNING;
    sequencer.registers[SEQUENCER_MAP_MASK] = PLANES_0_AND_1;
    sequencer.registers[SEQUENCER_MEMORY_MODE] = EXTENDED_MEMORY;
}

void graphics_reset(graphics_unit& graphics)
{
    std::memset(&graphics, 0, sizeof graphics);
    graphics.registers[GRAPHICS_MODE] = GRAPHICS_MODE_ODD_EVEN;
    graphics.registers[GRAPHICS_MISCELLANEOUS] = TEXT_MISCELLANEOUS;
    graphics.registers[GRAPHICS_BIT_MASK] = ALL_BITS;
}
