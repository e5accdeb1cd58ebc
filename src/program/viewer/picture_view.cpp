// The page a picture is laid out in, and a picture's record as the run's
// options start it.
#include "program/viewer/picture_view.h"

#include <algorithm>

#include "program/options/options.h"

page_layout lay_out_page(int columns)
{
    page_layout page;
    // A picture no wider than the screen keeps the default page: 80-cell rows, PAGE_ROWS of them.
    if (columns <= SCREEN_COLUMNS) return page;
    // Odd widths round up to even: 81 columns gives 82 cells a row, while 600 columns is capped at
    // 510 cells, and only 510 columns are kept.
    const int even = columns + columns % 2;
    page.row_cells = static_cast<int16_t>(std::min<int>(even, MOST_ROW_CELLS));
    page.columns = static_cast<int16_t>(std::min<int>(columns, page.row_cells));
    // Rows stop short of text memory's end by one 25-row screen.
    page.rows = std::min(PAGE_ROWS, TEXT_MEMORY_CELLS / page.row_cells - ROWS_80X25);
    return page;
}

bool page_is_wide(const page_layout& page) { return page.row_cells != ROW_CELLS; }

size_t page_bytes(const page_layout& page)
{
    return static_cast<size_t>(page.rows) * static_cast<size_t>(page.row_cells) * CELL_BYTES;
}

int16_t top_row(const page_layout& page, int16_t top_offset)
{
    // With 160-cell rows, an offset of 330 is row 2, column 10.
    return static_cast<int16_t>(top_offset / page.row_cells);
}

int16_t left_column(const page_layout& page, int16_t top_offset)
{
    return static_cast<int16_t>(top_offset % page.row_cells);
}

picture_view new_picture_view(uint8_t* cells)
{
    picture_view view;
    view.modern = program_options.modern;
    view.columns = program_options.columns;
    view.cells = cells;
    return view;
}
