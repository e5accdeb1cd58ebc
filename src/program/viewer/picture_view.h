// A picture as the viewer holds it, in a record of its own: how it was read,
// the page it is laid out in, what it asks of the card, and its rows beyond
// the page. The picture on show has one (view_file's); a picture read aside
// (for a list's preview, a gallery) has another, whose page is a buffer of
// its reader's and whose tall rows are a block of their own, so reading it
// leaves the one on show as it is.
#pragma once

#include <cstddef>
#include <cstdint>

#include "machine/text_mode.h"
#include "formats/picture.h"
#include "formats/picture_file.h"
#include "formats/text_picture.h"

// Cells of one page row: the page is laid out as text memory is.
constexpr int16_t ROW_CELLS = SCREEN_COLUMNS;
static_assert(PAGE_COLUMNS == SCREEN_COLUMNS && PAGE_ROW_BYTES == ROW_BYTES);
// The highest display start: the last 25 rows of the page. The bounds count
// 25 rows as one screen in 80x50 too.
constexpr int16_t HIGHEST_TOP_OFFSET = (PAGE_ROWS - ROWS_80X25) * ROW_CELLS;

// The page as text memory holds it. ANSI pictures and any picture no wider
// than the screen lie in rows of 80 cells, 200 of them. A wider picture's
// rows are as long as the picture in memory (the CRT controller's row
// length: an even count, at most what its offset register holds), and there
// are as many of them as leave a screen of 25 rows below the last top row
// inside display memory, so that 80x50 never shows the page's start again
// under its end.
struct page_layout {
    int16_t row_cells = ROW_CELLS;  // cells from one row's start to the next
    int16_t columns = ROW_CELLS;    // the picture's columns each row holds
    int32_t rows = PAGE_ROWS;
};
constexpr int16_t MOST_ROW_CELLS = 510;  // the offset register's 255 words
constexpr int32_t TEXT_MEMORY_CELLS = static_cast<int32_t>(TEXT_MEMORY_BYTES / CELL_BYTES);
// The page for a picture `columns` wide.
page_layout lay_out_page(int columns);
bool page_is_wide(const page_layout& page);
size_t page_bytes(const page_layout& page);

// Where a display start stands in the page: its row, and the column at the
// screen's left edge.
int16_t top_row(const page_layout& page, int16_t top_offset);
int16_t left_column(const page_layout& page, int16_t top_offset);

// What the picture asks of the card besides its cells: its dots a character
// (0: the card's own 9), a ROM font of other cells than the mode's (0: the
// mode's own), and the palette and font a picture of another format
// carries. Set up after every mode set while it is shown, and put back
// after it.
struct picture_card_settings {
    int dots = 0;
    int font_height = 0;
    bool has_palette = false;
    picture_palette palette;
    bool has_font = false;
    picture_font font;
};

// A picture taller than the page: its rows lie in a block of extended
// memory, and the page holds a window of as many of them as it has rows.
struct tall_picture {
    uint16_t handle = 0;    // the XMS block; 0 while there is none
    int32_t rows = 0;       // rows the block holds
    int32_t first_row = 0;  // the picture row at page row 0
};

struct picture_view {
    // How it is read: the run's choices (--modern, --columns), kept with the
    // picture so that one read aside may be read otherwise.
    bool modern = false;
    uint16_t columns = NO_COLUMNS_OPTION;  // binary text's width; 0: SAUCE's, else 160
    // The page its rows are drawn into, laid out as `page` says: text memory
    // for the picture on show.
    uint8_t* cells = nullptr;
    page_layout page;
    // Attribute bit 7 a bright background: blink stays off while it is
    // shown, also across a change of the row count, which would turn it on.
    bool ice_colours = false;
    picture_card_settings card;
    tall_picture tall;  // no block in the exact reading, nor for a picture that fits the page
};

// A picture read in the run's reading and columns into the page at `cells`.
picture_view new_picture_view(uint8_t* cells);
