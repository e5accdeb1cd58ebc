// The file list draws straight into text memory, as the screens are drawn:
// each row's cells are stored whole, so that a name's control bytes show as
// glyphs and never move the cursor.
#include "program/shell/file_list.h"

#include <algorithm>
#include <cstring>

#include "console/console.h"
#include "console/dos.h"
#include "console/vga.h"
#include "formats/cp437_text.h"
#include "formats/picture.h"
#include "formats/picture_part.h"
#include "program/options/options.h"
#include "program/screens/screens.h"
#include "program/viewer/file_ends.h"
#include "program/viewer/viewer.h"

namespace {

constexpr uint32_t BYTES_PER_KIB = 1024;
constexpr const char KIB_SUFFIXES[] = "MG";  // the K column's next units
constexpr const char NOTHING_MATCHES[] = "No file matches.";
constexpr const char MODE_25[] = "25";
constexpr const char MODE_50[] = "50";
constexpr const char ANIMATED[] = "Y";

// Where the list stands: the chosen entry and the one on the top row.
struct list_place {
    size_t chosen = 0;
    size_t top = 0;
};

uint8_t* cell_at(int column, int row)
{
    return text_memory() + (row - 1) * ROW_BYTES + (column - 1) * CELL_BYTES;
}

// A field's text from `column` up to (not into) `next_column`, the rest of
// the field blank; a text too long is cut at the field's end.
void put_field(int column, int next_column, int row, const std::string& text, uint8_t attribute)
{
    int width = next_column - column;
    for (int i = 0; i < width; ++i) {
        uint8_t* cell = cell_at(column + i, row);
        bool in_text = i < static_cast<int>(text.size());
        cell[0] = in_text ? static_cast<uint8_t>(text[static_cast<size_t>(i)]) : ' ';
        cell[1] = attribute;
    }
}

// A name too long for its field keeps its start and its end, where names
// in one folder tend to differ, with the cut mark between them.
std::string fitted_name(const std::string& name, size_t width)
{
    if (name.size() <= width) return name;
    size_t head = (width - 1) / 3;
    size_t tail = width - 1 - head;
    return name.substr(0, head) + static_cast<char>(CUT_MARK) + name.substr(name.size() - tail);
}

// A text field of the author code: up to its first NUL.
std::string field_text(const char* field) { return std::string(field, strnlen(field, 31)); }

// The fields as the viewer would find them: the same reading of the
// file's picture part.
void fill_fields(list_entry* entry, const file_ends& ends)
{
    entry->kib = static_cast<uint32_t>((ends.size + BYTES_PER_KIB - 1) / BYTES_PER_KIB);
    picture_part part = find_picture_part(ends.head.data(), ends.head.size(), ends.tail.data(),
                                          ends.tail.size(), static_cast<uint64_t>(ends.size));
    entry->has_author_code = part.has_author_code;
    entry->code = part.author_code;
    entry->sauce_author = part.sauce.author;
    entry->sauce_title = part.sauce.title;
}

// ---- Drawing.

void draw_entry(const list_entry& entry, int row, uint8_t attribute)
{
    std::string name = code_page_437_name(bare_name(entry.path.c_str()));
    put_field(FILENAME_COLUMN, MODE_COLUMN, row, fitted_name(name, MODE_COLUMN - FILENAME_COLUMN),
              attribute);
    bool code = entry.has_author_code;
    put_field(MODE_COLUMN, ANIMATION_COLUMN, row,
              !code                        ? ""
              : entry.code.start_mode != 0 ? MODE_50
                                           : MODE_25,
              attribute);
    put_field(ANIMATION_COLUMN, SIZE_COLUMN, row,
              code && entry.code.ansimation != 0 ? ANIMATED : "", attribute);
    put_field(SIZE_COLUMN, AUTHOR_COLUMN, row,
              entry.readable
                  ? shortened(entry.kib, AUTHOR_COLUMN - SIZE_COLUMN, BYTES_PER_KIB, KIB_SUFFIXES)
                  : "",
              attribute);
    put_field(AUTHOR_COLUMN, DESCRIPTION_COLUMN, row,
              code ? field_text(entry.code.author) : entry.sauce_author, attribute);
    std::string description = code ? field_text(entry.code.description) : entry.sauce_title;
    if (!entry.readable)
        description = code_page_437_name(entry.not_opened.empty() ? entry.not_read : entry.not_opened);
    put_field(DESCRIPTION_COLUMN, LIST_RIGHT_COLUMN + 1, row, description, attribute);
}

void draw_scroll_bar(const std::vector<list_entry>& list, const list_place& place)
{
    for (int row = LIST_TOP_ROW; row < LIST_TOP_ROW + LIST_ROWS; ++row) {
        uint8_t* cell = cell_at(LIST_SCROLL_BAR_COLUMN, row);
        cell[0] = SCROLL_TRACK_GLYPH;
        cell[1] = SCROLL_TRACK_ATTRIBUTE;
    }
    size_t last = list.size() - 1;
    size_t thumb = last == 0 ? 0 : place.chosen * (LIST_ROWS - 1) / last;
    uint8_t* cell = cell_at(LIST_SCROLL_BAR_COLUMN, LIST_TOP_ROW + static_cast<int>(thumb));
    cell[0] = SCROLL_THUMB_GLYPH;
    cell[1] = SCROLL_THUMB_ATTRIBUTE;
}

void draw_list(std::vector<list_entry>& list, const list_place& place)
{
    for (int i = 0; i < LIST_ROWS; ++i) {
        size_t index = place.top + static_cast<size_t>(i);
        int row = LIST_TOP_ROW + i;
        if (index >= list.size()) {
            put_field(LIST_LEFT_COLUMN, LIST_RIGHT_COLUMN + 1, row, "", LIST_ATTRIBUTE);
            continue;
        }
        list_entry& entry = list[index];
        if (!entry.fields_read) read_list_fields(&entry);
        draw_entry(entry, row, index == place.chosen ? CHOSEN_ATTRIBUTE : LIST_ATTRIBUTE);
    }
    draw_scroll_bar(list, place);
}

// The frontend screen over the top rows; the rows below it, which a
// picture shown in 50 rows leaves behind, go black.
void draw_frontend()
{
    far_copy(text_memory(), frontend_screen, SCREEN_80X25_BYTES);
    far_fill(text_memory() + SCREEN_80X25_BYTES, 0, SCREEN_80X25_BYTES);
    set_display_start(0);
    set_cursor_shape(CURSOR_HIDDEN);
}

// ---- Moving.

void keep_chosen_on_screen(list_place* place)
{
    if (place->chosen < place->top) place->top = place->chosen;
    if (place->chosen >= place->top + LIST_ROWS) place->top = place->chosen - LIST_ROWS + 1;
}

void move_by(const std::vector<list_entry>& list, list_place* place, long rows)
{
    long last = static_cast<long>(list.size()) - 1;
    place->chosen =
        static_cast<size_t>(std::clamp(static_cast<long>(place->chosen) + rows, 0L, last));
}

// The next entry after the chosen one whose name starts with `letter`, in
// either case, going round to the first; the chosen one when none does.
void jump_to_letter(const std::vector<list_entry>& list, list_place* place, int letter)
{
    size_t count = list.size();
    for (size_t step = 1; step <= count; ++step) {
        size_t index = (place->chosen + step) % count;
        std::string name = bare_name(list[index].path.c_str());
        if (!name.empty() &&
            upper_case(static_cast<unsigned char>(name[0])) == upper_case(letter)) {
            place->chosen = index;
            return;
        }
    }
}

void act_on_extended_key(const std::vector<list_entry>& list, list_place* place, int scan_code)
{
    constexpr long PAGE = LIST_ROWS;
    switch (scan_code) {
    case SCAN_UP: move_by(list, place, -1); break;
    case SCAN_DOWN: move_by(list, place, +1); break;
    case SCAN_PGUP: move_by(list, place, -PAGE); break;
    case SCAN_PGDN: move_by(list, place, +PAGE); break;
    case SCAN_HOME: place->chosen = 0; break;
    case SCAN_END: place->chosen = list.size() - 1; break;
    default: break;
    }
}

bool is_name_letter(int key) { return key > ' ' && key < 0x7F; }

void show_nothing_matches()
{
    draw_frontend();
    put_field(LIST_LEFT_COLUMN, LIST_RIGHT_COLUMN + 1, LIST_TOP_ROW, NOTHING_MATCHES,
              LIST_ATTRIBUTE);
    read_key();
}

// Views the chosen picture. In preview mode the list is a slideshow from
// there on: a picture that ends by itself, or with Enter or Space, hands on
// to the next; Esc, or the end of the list, brings the list back on the
// picture shown last.
void view_from(std::vector<list_entry>& list, list_place* place)
{
    for (;;) {
        list_entry& entry = list[place->chosen];
        int16_t result = entry.readable ? view_file(entry.path.c_str()) : VIEW_NEXT_FILE;
        if (result == VIEW_NOT_READ) entry.not_read = dos_error_reason();
        bool more = place->chosen + 1 < list.size();
        if (!program_options.preview || result == VIEW_WALK_ENDED || !more) return;
        ++place->chosen;
    }
}

// Runs the list until Esc; a picture chosen with Enter is viewed, then the
// list comes back as it was.
void run_list(std::vector<list_entry>& list)
{
    list_place place;
    draw_frontend();
    for (;;) {
        keep_chosen_on_screen(&place);
        draw_list(list, place);
        int key = read_key();
        if (key == KEY_ESC) return;
        if (key == KEY_EXTENDED) {
            act_on_extended_key(list, &place, read_key());
        } else if (key == KEY_ENTER) {
            view_from(list, &place);
            draw_frontend();
        } else if (is_name_letter(key)) {
            jump_to_letter(list, &place, key);
        }
    }
}

}  // namespace

void read_list_fields(list_entry* entry)
{
    entry->fields_read = true;
    file_ends ends;
    if (is_standard_input(entry->path.c_str())) {
        entry->readable = read_standard_input_ends(ends);
    } else {
        int handle = dos_open_read(entry->path.c_str());
        if (handle == DOS_INVALID_HANDLE) {
            entry->readable = false;
            entry->not_opened = dos_error_reason();
            return;
        }
        entry->readable = read_file_ends(handle, ends);
        if (!entry->readable) entry->not_read = dos_error_reason();
        dos_close(handle);
    }
    if (entry->readable) fill_fields(entry, ends);
}

bool show_file_list(std::vector<list_entry>& list)
{
    if (list.empty()) {
        show_nothing_matches();
        return false;
    }
    run_list(list);
    return true;
}
