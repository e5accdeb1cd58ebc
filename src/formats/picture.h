// The limits of a picture, in the one place every reader takes them from:
// the cell_page a picture is drawn into, the screen its positioning
// sequences count on, and the most bytes of a file that are ever read.
#pragma once

#include <cstdint>

#include "machine/text_mode.h"

// A cell_page: rows of 80 screen_cells (character byte, attribute byte),
// 160 bytes a row; the viewer's page and the scratch page hold 200 rows.
constexpr int PAGE_ROWS = 200;
constexpr int PAGE_COLUMNS = SCREEN_COLUMNS;
constexpr int PAGE_CELL_BYTES = CELL_BYTES;
constexpr int PAGE_ROW_BYTES = PAGE_COLUMNS * PAGE_CELL_BYTES;
constexpr int PAGE_CELLS = PAGE_ROWS * PAGE_COLUMNS;
constexpr int PAGE_BYTES = PAGE_ROWS * PAGE_ROW_BYTES;
static_assert(PAGE_BYTES == 32000);

// The screen a picture's cursor-positioning sequences count rows on.
constexpr int PICTURE_SCREEN_ROWS = ROWS_80X25;

// The most bytes of a picture file that are ever read (the file_buffer).
constexpr int MAX_PICTURE_BYTES = 64000;

// The modern reading reads the whole file and keeps every row, up to these:
// 32 MiB of file, and 100000 rows (16 MB of cells).
constexpr uint32_t MODERN_MAX_FILE_BYTES = 32u << 20;
constexpr int32_t MODERN_MAX_ROWS = 100000;
