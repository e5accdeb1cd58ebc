#include "console/host.h"

#include <cstdlib>

namespace {
Host* attached_host = nullptr;
}

void attach_host(Host* host) { attached_host = host; }

Host& current_host()
{
    // A console call before any host is attached is a wiring fault of the
    // entry point, not something to limp on from.
    if (attached_host == nullptr) std::abort();
    return *attached_host;
}

namespace {

// The byte of a cell's character in memory: rows lie row_cells apart, and
// the address wraps as the card's address counter does.
size_t character_byte(const Display& display, int row, int column)
{
    size_t cell = static_cast<size_t>(display.display_start) +
                  static_cast<size_t>(row) * static_cast<size_t>(display.row_cells) +
                  static_cast<size_t>(column);
    return (cell * CELL_BYTES) % display.text_memory_bytes;
}

constexpr uint8_t CHARACTER_SET_BIT = 0x08;

}  // namespace

uint8_t Display::character_at(int row, int column) const
{
    return text_memory[character_byte(*this, row, column)];
}

uint8_t Display::attribute_at(int row, int column) const
{
    return text_memory[character_byte(*this, row, column) + 1];
}

const uint8_t* Display::glyph(uint8_t character, uint8_t attribute) const
{
    const uint8_t* set = font[(attribute & CHARACTER_SET_BIT) != 0 ? 1 : 0];
    return set != nullptr ? set + static_cast<size_t>(character) * DISPLAY_GLYPH_BYTES : nullptr;
}
