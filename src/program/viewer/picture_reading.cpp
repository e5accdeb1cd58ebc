// The two readings of a picture file. The exact one is the interpreter's
// one call over the first 64000 bytes, straight into text memory, after a
// pass that only counts its rows; a counting pass of the modern reading
// over the same bytes tells whether they hold sequences of later art. The
// modern one reads the file twice in pieces through file_buffer, as a DOS
// program reads a file longer than its buffer: once to count the rows, once
// to draw them, into the page when they fit, else into a block of extended
// memory through a 200-row window of conventional memory that moves as the
// cursor leaves it.
#include "program/viewer/picture_reading.h"

#include <algorithm>
#include <cstring>

#include "console/dos.h"
#include "console/vga.h"
#include "formats/ansi.h"
#include "formats/ansi_stream.h"
#include "formats/picture.h"
#include "formats/reading_notice.h"
#include "program/viewer/tall_picture.h"
#include "program/viewer/viewer_state.h"

namespace {

// The window of a tall picture that the interpreter draws into.
struct drawing_window {
    picture_view* view;
    uint8_t* cells;  // PAGE_ROWS rows of conventional memory
};

int32_t window_rows(const tall_picture& picture) { return std::min(PAGE_ROWS, picture.rows); }

// Rows the window keeps above the row it moves to: a screen, for the
// cursor's moves up within it.
constexpr int32_t ROWS_KEPT_ABOVE = PICTURE_SCREEN_ROWS - 1;

// Writes the window back and brings in the one that starts a screen above
// `row`.
bool move_window(ansi_state& state, int32_t row)
{
    auto& window = *static_cast<drawing_window*>(state.owner);
    const tall_picture& picture = window.view->tall;
    if (row >= picture.rows) return false;
    const int32_t rows = window_rows(picture);
    move_rows_in(*window.view, state.page_first_row, rows, window.cells);
    const int32_t first = std::clamp(row - ROWS_KEPT_ABOVE, 0, picture.rows - rows);
    move_rows_out(*window.view, first, rows, window.cells);
    state.page_first_row = first;
    return true;
}

// Feeds the picture part of the file to the state in pieces of the buffer:
// the bytes fed, no more than `bytes`; 0 when the file cannot be opened
// again. `read_failed` is set when a read of the file failed part way.
uint32_t feed(const char* path, uint32_t bytes, ansi_state& state, bool& read_failed)
{
    byte_source source;
    if (!open_source(path, bytes, source)) return 0;
    source.end = std::min<uint64_t>(source.end, bytes);
    uint32_t done = 0;
    while (const uint16_t got = read_piece(source)) {
        ansi_feed(state, file_buffer, got);
        done += got;
    }
    close_source(source);
    read_failed = read_failed || source.failed;
    return done;
}

// Draws into a tall picture of `rows` rows; false when extended memory has
// no room for it.
bool draw_tall(picture_view& view, const char* path, uint32_t bytes, int32_t rows,
               ansi_state& state, bool& read_failed)
{
    uint8_t* cells = far_reserve(PAGE_BYTES);
    if (cells == nullptr) return false;
    drawing_window window{&view, cells};
    if (!open_tall_picture(view, rows, cells)) {
        far_release(cells);
        return false;
    }
    ansi_start(state, ansi_reading::modern, cells, window_rows(view.tall));
    state.move_window = move_window;
    state.owner = &window;
    feed(path, bytes, state, read_failed);
    move_rows_in(view, state.page_first_row, window_rows(view.tall), cells);
    far_release(cells);
    show_rows_from(view, 0);
    return true;
}

// The line count is wanted before the panel is saved, yet the page itself
// is still holding the panel: the exact reading counts first, storing
// nothing, and draws once the panel is saved.
int16_t count_exact(uint16_t bytes) { return render_ansi(file_buffer, bytes, nullptr); }

}  // namespace

bool is_standard_input(const char* specification)
{
    return std::strcmp(specification, STANDARD_INPUT_SPECIFICATION) == 0;
}

bool open_source(const char* path, uint64_t picture_bytes, byte_source& source)
{
    source.standard_input = is_standard_input(path);
    if (source.standard_input) {
        // Its end is where it ends, but never further than the modern
        // reading keeps: a source that never ends is not read for ever.
        source.end = MODERN_MAX_FILE_BYTES;
        return true;
    }
    source.end = picture_bytes;
    source.handle = dos_open_read(path);
    return source.handle != DOS_INVALID_HANDLE;
}

void close_source(byte_source& source)
{
    if (source.handle != DOS_INVALID_HANDLE) dos_close(source.handle);
    source.handle = DOS_INVALID_HANDLE;
}

uint16_t read_piece(byte_source& source)
{
    const auto wanted =
        static_cast<uint16_t>(std::min<uint64_t>(source.end - source.position, MAX_PICTURE_BYTES));
    if (wanted == 0) return 0;
    uint16_t got = 0;
    if (source.standard_input) {
        int32_t read = dos_read_standard_input_from(source.position, file_buffer, wanted);
        got = static_cast<uint16_t>(std::max<int32_t>(read, 0));
    } else {
        dos_read_result read = dos_read(source.handle, file_buffer, wanted);
        source.failed = read.failed;
        got = read.count;
    }
    source.position += got;
    // A short read is the file's end, or where standard input ended.
    if (got < wanted) source.end = source.position;
    return got;
}

picture_facts count_picture(const picture_view& view, const char* path, uint16_t bytes,
                            uint32_t picture_bytes)
{
    picture_facts facts;
    facts.picture_bytes = picture_bytes;
    facts.rows_kept = PAGE_ROWS;
    ansi_state state;
    ansi_start(state, ansi_reading::modern, nullptr, 0);
    if (view.modern) {
        // Standard input has no size to ask: its end is where the reading stops.
        const uint32_t limit = is_standard_input(path) ? MODERN_MAX_FILE_BYTES
                                                       : std::min(picture_bytes, MODERN_MAX_FILE_BYTES);
        facts.bytes_read = feed(path, limit, state, facts.read_failed);
        facts.line_count = ansi_line_count(state);
    } else {
        // The modern reading of the same bytes tells what the exact one
        // cannot take.
        facts.bytes_read = bytes;
        facts.line_count = count_exact(bytes);
        ansi_feed(state, file_buffer, bytes);
    }
    facts.later_art = state.later_art;
    facts.bright_backgrounds = state.bright_backgrounds;
    return facts;
}

void draw_ansi_picture(picture_view& view, const char* path, uint16_t bytes, picture_facts& facts)
{
    if (!view.modern) {
        render_ansi(file_buffer, bytes, view.cells);
        return;
    }
    // The cursor's last row may hold cells too.
    const int32_t rows = std::min(facts.line_count + 1, MODERN_MAX_ROWS);
    ansi_state state;
    if (rows > PAGE_ROWS &&
        draw_tall(view, path, facts.bytes_read, rows, state, facts.read_failed)) {
        facts.rows_kept = rows;
        return;
    }
    ansi_start(state, ansi_reading::modern, view.cells, PAGE_ROWS);
    feed(path, facts.bytes_read, state, facts.read_failed);
}

std::string lost_notice(const picture_facts& facts, bool modern)
{
    reading_losses losses;
    losses.modern = modern;
    losses.picture_bytes = facts.picture_bytes;
    losses.bytes_read = facts.bytes_read;
    losses.line_count = facts.line_count;
    losses.rows_kept = facts.rows_kept;
    losses.later_art = facts.later_art;
    return reading_notice(losses);
}
