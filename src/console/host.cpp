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

uint8_t Display::character_at(int row, int column) const
{
    size_t cell =
        static_cast<size_t>(display_start) + static_cast<size_t>(row) * SCREEN_COLUMNS + column;
    return text_memory[(cell * CELL_BYTES) % text_memory_bytes];
}

uint8_t Display::attribute_at(int row, int column) const
{
    size_t cell =
        static_cast<size_t>(display_start) + static_cast<size_t>(row) * SCREEN_COLUMNS + column;
    return text_memory[(cell * CELL_BYTES + 1) % text_memory_bytes];
}
