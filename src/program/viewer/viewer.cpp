// Showing one picture: the file is loaded, its author code read, the status
// panel filled in off screen and kept, the picture drawn straight into the
// page of text memory, and the key loop run until Enter or Esc.
//
// A SAUCE block at the file's end is no part of the picture: the interpreter
// and the author code reader see the file as it was before the block was
// added. The block gives the terminal's title and, with iCE colours, turns
// blink off while the picture is shown.
#include "program/viewer/viewer.h"

#include <algorithm>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/dos.h"
#include "console/vga.h"
#include "console/video_bios.h"
#include "formats/author_code.h"
#include "formats/cp437_text.h"
#include "formats/picture_file.h"
#include "formats/sauce.h"
#include "program/options/options.h"
#include "program/screens/screens.h"
#include "program/viewer/ansimation.h"
#include "program/viewer/other_formats.h"
#include "program/viewer/panels.h"
#include "program/viewer/preview.h"
#include "program/viewer/scrolling.h"
#include "program/viewer/tall_picture.h"
#include "program/viewer/viewer_state.h"

namespace {

constexpr uint8_t FIELD_ATTRIBUTE = 0x02;  // green on black

// Where each value of the status screen is printed, counted from 1.
struct field_place {
    int column;
    int row;
};
constexpr field_place FILENAME_FIELD = {13, 4};
constexpr field_place AUTHOR_FIELD = {11, 5};
constexpr field_place DESCRIPTION_FIELD = {16, 6};
constexpr field_place SIZE_FIELD = {17, 7};
constexpr field_place LINES_FIELD = {10, 8};
constexpr field_place START_MODE_FIELD = {15, 9};
constexpr field_place SPEED_FIELD = {10, 10};
constexpr field_place FREE_MEMORY_FIELD = {16, 11};
// The room between a field's brackets.
constexpr int SIZE_FIELD_WIDTH = 5;
constexpr int LINES_FIELD_WIDTH = 3;
// A size too long for its field is given in KiB or MiB, a line count in
// thousands or millions: 1000000 bytes is "977K", 12345 lines "12K".
constexpr uint32_t BYTES_UNIT = 1024;
constexpr uint32_t LINES_UNIT = 1000;

// A text may run over its field's "]", but never onto the panel's right
// frame, the last column of the panel.
constexpr int PANEL_FRAME_COLUMN = STATUS_PANEL_COLUMNS;

// Row 50 of the page: black after the page is cleared, so the screen stays
// black while the status screen is copied in and printed into.
constexpr uint16_t BLACK_PAGE_ROW = 50;
constexpr uint16_t OFF_PAGE_DISPLAY_START = BLACK_PAGE_ROW * ROW_CELLS;

constexpr uint16_t NO_SCROLL = 0;

// Bytes the console acts on instead of drawing: a name or an author code
// holding one would move the cursor across the panel or ring the bell.
bool console_acts_on(uint8_t byte)
{
    return byte == '\a' || byte == '\b' || byte == '\n' || byte == '\r';
}

// Stores a byte at the cursor as the console stores any other glyph, and
// moves the cursor on.
void put_glyph(uint8_t glyph)
{
    int column = cursor_column();
    int row = cursor_row();
    uint8_t* cell = text_memory() + (row - 1) * ROW_BYTES + (column - 1) * CELL_BYTES;
    cell[0] = glyph;
    cell[1] = text_attribute();
    position_cursor(column + 1, row);
}

// Prints a text from the field's first cell, each byte as its glyph, and
// cut before the panel's frame so that the panel stays whole.
void print_text_field(field_place field, const char* text)
{
    position_cursor(field.column, field.row);
    int room = PANEL_FRAME_COLUMN - field.column;
    for (int i = 0; i < room && text[i] != '\0'; ++i) {
        uint8_t byte = static_cast<uint8_t>(text[i]);
        if (console_acts_on(byte)) {
            put_glyph(byte);
        } else {
            console_print("%c", byte);
        }
    }
}

// The exact reading gives the size of the bytes it kept; a reading of the
// whole picture (the modern one, another format's, ansimation's) the whole
// picture part's; both without the author code.
uint64_t shown_size(const picture_part& part, bool whole)
{
    if (!whole) return picture_part_size(part);
    return part.end - (part.has_author_code ? AUTHOR_RECORD_BYTES : 0);
}

void print_file_fields(const char* path, const picture_part& part, bool whole)
{
    set_text_attribute(FIELD_ATTRIBUTE);
    print_text_field(FILENAME_FIELD, code_page_437_name(bare_name(path)).c_str());
    print_text_field(AUTHOR_FIELD, current_author_code.author);
    print_text_field(DESCRIPTION_FIELD, current_author_code.description);
    position_cursor(SIZE_FIELD.column, SIZE_FIELD.row);
    console_print("%s", shortened(shown_size(part, whole), SIZE_FIELD_WIDTH, BYTES_UNIT).c_str());
}

// Start Mode shows the row count the picture starts in: the author code's
// when the file has one, else the one the display already has.
void print_count_fields(int32_t lines, bool whole)
{
    position_cursor(LINES_FIELD.column, LINES_FIELD.row);
    // The exact reading's count runs over the field as it always has.
    if (whole) {
        console_print("%s",
                      shortened(static_cast<uint64_t>(lines), LINES_FIELD_WIDTH, LINES_UNIT).c_str());
    } else {
        console_print("%u", static_cast<unsigned>(lines));
    }
    position_cursor(START_MODE_FIELD.column, START_MODE_FIELD.row);
    console_print(fifty_line_mode != 0 ? "50" : "25");
    position_cursor(SPEED_FIELD.column, SPEED_FIELD.row);
    console_print("n/a");
    position_cursor(FREE_MEMORY_FIELD.column, FREE_MEMORY_FIELD.row);
    console_print("%lu", static_cast<unsigned long>(far_free_bytes()));
}

// The line count is wanted before the panel is saved, yet the page itself
// is still holding the panel: the picture is counted first, drawn after.
// `other`: a picture of another format, already read (a notice of what is
// broken takes the empty Description field); null for ANSI.
void prepare_status_panel(const picture_view& view, const char* path, const picture_part& part,
                          int32_t lines, const text_picture* other)
{
    set_display_start(OFF_PAGE_DISPLAY_START);
    wait_retrace();
    far_copy(text_memory(), status_screen, SCREEN_80X25_BYTES);
    const bool whole = view.modern || other != nullptr || plays_as_animation(part);
    print_file_fields(path, part, whole);
    if (other != nullptr && !other->notice.empty())
        print_text_field(DESCRIPTION_FIELD, other->notice.c_str());
    print_count_fields(lines, whole);
    save_rectangle(1, 1, STATUS_PANEL_COLUMNS, STATUS_PANEL_ROWS, status_panel);
}

void enter_row_count(bool fifty)
{
    fifty_line_mode = fifty ? 1 : 0;
    set_picture_mode();
}

// SAUCE's letter spacing gives the dots (unless --dots says); its font name
// a ROM font: the EGA's 8x14 is loaded in 80x25 (the 8x8 of VGA50 and EGA43
// comes with 80x50, which take_row_count enters).
void read_card_settings(picture_view& view, const sauce_record& sauce)
{
    view.card.dots = program_options.dots != 0 ? program_options.dots : sauce_dots(sauce);
    view.card.font_height =
        sauce_font(sauce).height == ROM_FONT_EGA_HEIGHT ? ROM_FONT_EGA_HEIGHT : 0;
}

// What a picture of another format carries for the card: its letter width
// (unless --dots says), its palette and its font, whose height picks the
// row count it is shown in.
void take_own_card(picture_view& view, const text_picture& other)
{
    if (program_options.dots == 0 && other.dots != 0) view.card.dots = other.dots;
    view.card.has_palette = other.has_palette;
    view.card.palette = other.palette;
    view.card.has_font = other.has_font;
    view.card.font = other.font;
}

// The SAUCE block is at the file's real end, which the buffer of a long file
// does not reach: then the file's last bytes are read for it. False when a
// read of them failed.
bool find_file_part(int handle, uint16_t bytes_read, picture_part* part)
{
    long file_size = dos_seek(handle, 0, DOS_SEEK_END);
    if (file_size <= bytes_read) {
        *part = find_picture_part(file_buffer, bytes_read, file_buffer, bytes_read, bytes_read);
        return true;
    }
    auto tail_bytes =
        static_cast<uint16_t>(std::min(static_cast<size_t>(file_size), SAUCE_BLOCK_MAX_BYTES));
    uint8_t* tail = far_reserve(tail_bytes);
    dos_read_result read = {};
    if (tail != nullptr && dos_seek(handle, file_size - tail_bytes, DOS_SEEK_START) >= 0)
        read = dos_read(handle, tail, tail_bytes);
    bool tail_read = !read.failed && read.count == tail_bytes;
    *part = find_picture_part(file_buffer, bytes_read, tail, tail_read ? tail_bytes : 0,
                              static_cast<uint64_t>(file_size));
    far_release(tail);
    return !read.failed;
}

// What became of loading a file.
enum class loading { loaded, not_opened, not_read };

loading load_file(const char* path, picture_part* part)
{
    if (is_standard_input(path)) {
        int32_t bytes_read = dos_read_standard_input(file_buffer, MAX_PICTURE_BYTES);
        auto kept = static_cast<uint16_t>(std::max<int32_t>(bytes_read, 0));
        *part = find_picture_part(file_buffer, kept, file_buffer, kept, kept);
        return bytes_read >= 0 ? loading::loaded : loading::not_opened;
    }
    int handle = dos_open_read(path);
    if (handle == DOS_INVALID_HANDLE) return loading::not_opened;
    dos_read_result read = dos_read(handle, file_buffer, MAX_PICTURE_BYTES);
    bool whole = !read.failed && find_file_part(handle, read.count, part);
    dos_close(handle);
    return whole ? loading::loaded : loading::not_read;
}

// The modern reading and ansimation read the whole picture part: its author
// code is at its real end, which the buffer of a long file does not reach.
// The exact reading keeps the code its buffer ends with, unless the one at
// the real end asks for the picture to be played. False when the read of
// the code failed.
bool find_streamed_author_code(const picture_view& view, const char* path, picture_part& part)
{
    if (is_standard_input(path) || part.end <= part.length || part.end < AUTHOR_RECORD_BYTES)
        return true;
    uint8_t record[AUTHOR_RECORD_BYTES];
    int handle = dos_open_read(path);
    if (handle == DOS_INVALID_HANDLE) return true;
    dos_read_result read = {};
    if (dos_seek(handle, static_cast<long>(part.end - AUTHOR_RECORD_BYTES), DOS_SEEK_START) >= 0)
        read = dos_read(handle, record, AUTHOR_RECORD_BYTES);
    dos_close(handle);
    picture_part streamed = part;
    streamed.has_author_code = !read.failed && read.count == AUTHOR_RECORD_BYTES &&
                               find_author_code(record, AUTHOR_RECORD_BYTES, streamed.author_code);
    if (view.modern || plays_as_animation(streamed)) part = streamed;
    return !read.failed;
}

// An ANSI picture, in the view's reading.
void read_ansi(const char* path, picture_view& view, picture_found& found)
{
    picture_part& part = found.part;
    if (!find_streamed_author_code(view, path, part)) {
        found.facts.read_failed = true;
        return;
    }
    read_card_settings(view, part.sauce);
    found.facts = count_picture(view, path, static_cast<uint16_t>(part.length), part.end);
    // Standard input has no size but what a reading of it found.
    if (is_standard_input(path)) part.end = std::max<uint64_t>(part.end, found.facts.bytes_read);
    view.ice_colours = part.sauce.ice_colours || found.facts.bright_backgrounds;
}

// A picture of another format, read whole by its reader.
void read_other(const char* path, picture_view& view, picture_found& found)
{
    picture_part& part = found.part;
    found.other = read_other_format(
        view, path, found.format, static_cast<uint32_t>(std::min<uint64_t>(part.end, UINT32_MAX)),
        static_cast<uint16_t>(part.length), part.sauce, found.facts.read_failed);
    // The author code is appended to ANSI pictures only: in any other
    // format its place holds cells.
    part.has_author_code = false;
    read_card_settings(view, part.sauce);
    take_own_card(view, found.other);
    view.page = lay_out_page(found.other.width);
    view.ice_colours = found.other.ice_colours;
    found.facts.line_count = found.other.rows;
}

// The current author code becomes the picture's, or says there is none;
// then the row count is the one the picture asks for: its author code's
// start mode; else 80x50 for a SAUCE font of 8x8 cells; and a font of its
// own in the row count it was drawn for.
void take_row_count(const picture_found& found)
{
    const picture_part& part = found.part;
    if (part.has_author_code) {
        current_author_code = part.author_code;
        enter_row_count(current_author_code.start_mode != 0);
    } else {
        take_no_author_code();
        if (sauce_font(part.sauce).fifty_rows) enter_row_count(true);
    }
    if (found.other.has_font) enter_row_count(font_wants_fifty_rows(found.other.font));
}

// A mode set turns blink on, the card's 9 dots and the mode's ROM font, as
// on the card; the picture may want otherwise.
void follow_picture_card(const picture_view& view)
{
    const picture_card_settings& card = view.card;
    if (view.ice_colours) set_blink_enabled(false);
    if (card.dots != 0) set_character_dots(card.dots);
    if (card.font_height != 0 && fifty_line_mode == 0) load_rom_font(card.font_height);
    if (card.has_palette) load_picture_palette(card.palette);
    // A font of its own in the row count it was drawn for; the other one
    // (the user's choice) shows the mode's ROM font.
    if (card.has_font && font_wants_fifty_rows(card.font) == (fifty_line_mode != 0))
        load_picture_font(card.font);
    // A wide picture's rows are longer in memory than the screen's.
    if (page_is_wide(view.page)) set_row_length(view.page.row_cells);
}

bool picture_changed_card(const picture_view& view)
{
    const picture_card_settings& card = view.card;
    return card.dots != 0 || card.font_height != 0 || card.has_palette || card.has_font ||
           page_is_wide(view.page);
}

// The title is code-page text, as the SAUCE fields are; a name of the real
// machine is spelt in the code page first, as the status panel shows it.
void show_title_of(const char* path, const sauce_record& sauce)
{
    bool titled = sauce.found && !sauce.title.empty();
    std::string title = titled ? sauce.title : code_page_437_name(bare_name(path));
    show_picture_title(title.c_str(), sauce.author.c_str(), sauce.group.c_str());
    if (sauce.aspect_ratio == sauce_aspect_ratio::stretch) show_crt_aspect(true);
}

// What the reading lost, on the screen's last row over the picture, until
// a key comes or the time is up; then the row is the picture's again. The
// wait looks for a key between short delays, as a DOS program polls the
// keyboard while the timer runs.
constexpr uint8_t NOTICE_ATTRIBUTE = 0x70;  // black on light grey
constexpr unsigned NOTICE_MS = 2000;
constexpr unsigned NOTICE_STEP_MS = 50;

void show_notice(const page_layout& page, const std::string& text)
{
    if (text.empty()) return;
    // The display starts at the page's top: the screen's rows are page rows.
    const auto last_row = static_cast<size_t>(screen_rows() - 1);
    uint8_t* cells = text_memory() + last_row * static_cast<size_t>(page.row_cells) * CELL_BYTES;
    uint8_t kept[ROW_BYTES];
    far_copy(kept, cells, ROW_BYTES);
    for (size_t column = 0; column < SCREEN_COLUMNS; ++column) {
        cells[column * CELL_BYTES] = static_cast<uint8_t>(column < text.size() ? text[column] : ' ');
        cells[column * CELL_BYTES + 1] = NOTICE_ATTRIBUTE;
    }
    for (unsigned waited = 0; waited < NOTICE_MS && !key_pressed(); waited += NOTICE_STEP_MS)
        delay_ms(NOTICE_STEP_MS);
    far_copy(cells, kept, ROW_BYTES);
}

// The page the panel was prepared in, cleared for the picture; a wide
// page's memory all of it, the screen below its last rows too.
void start_page(const picture_view& view)
{
    far_fill(text_memory(), 0, page_is_wide(view.page) ? TEXT_MEMORY_BYTES : PAGE_BYTES);
    set_display_start(NO_SCROLL);
    follow_picture_card(view);
}

// ---- The key loop.

constexpr int KEY_PLUS = '+';
constexpr int KEY_MINUS = '-';
constexpr int KEY_ONE = '1';
constexpr int KEY_SPACE = ' ';
constexpr int KEY_V = 'V';
constexpr int NO_PENDING_KEY = -1;

// What a key acts on: the picture on show, the loop's display start in its
// page, and the line count within the page; most keys need none of them.
struct key_target {
    picture_view& view;
    int16_t& top_offset;
    int16_t line_count;
};

// An entry without an action ends the loop.
using key_action = void (*)(key_target& at);

struct key_entry {
    int key;
    key_action action;
};

// The extended codes double as characters: F1 is ';', Up 'H', PgUp 'I',
// Right 'M', Down 'P', PgDn 'Q' and Del 'S', so each key acts like both.
// Home is 'G' and End 'O' in the same way.
const key_entry key_table[] = {
    {KEY_ENTER, nullptr},
    {KEY_ESC, nullptr},
    {KEY_SPACE, nullptr},
    {KEY_PLUS, [](key_target&) { speed_up(); }},
    {KEY_MINUS, [](key_target&) { slow_down(); }},
    {KEY_ONE, [](key_target&) { print_vga_type(); }},
    {SCAN_F1, [](key_target& at) { help_overlay(at.view.page, at.top_offset); }},
    {SCAN_UP, [](key_target& at) { scroll_up(at.view.page, at.top_offset); }},
    {SCAN_PGUP, [](key_target& at) { page_up(at.view.page, at.top_offset); }},
    {SCAN_RIGHT,
     [](key_target& at) {
         toggle_row_count();
         follow_picture_card(at.view);
     }},
    {SCAN_DOWN, [](key_target& at) { scroll_down(at.view.page, at.top_offset, at.line_count); }},
    {SCAN_PGDN, [](key_target& at) { page_down(at.view.page, at.top_offset, at.line_count); }},
    {SCAN_DEL, [](key_target& at) { status_overlay(at.view.page, at.top_offset); }},
    {KEY_V, [](key_target&) { cycle_scroll_method(); }},
    {KEY_PAN_LEFT, [](key_target& at) { pan_left(at.view.page, at.top_offset); }},
    {KEY_PAN_RIGHT, [](key_target& at) { pan_right(at.view.page, at.top_offset); }},
    {SCAN_HOME, [](key_target& at) { first_screen(at.view.page, at.top_offset); }},
    {SCAN_END, [](key_target& at) { last_screen(at.view.page, at.top_offset, at.line_count); }},
};

const key_entry* find_key(int key)
{
    for (const key_entry& entry : key_table) {
        if (entry.key == key) return &entry;
    }
    return nullptr;
}

// Home and End go to the ends of a tall picture: its window moves there
// first, and the key then acts within the page.
void follow_key(picture_view& view, int key)
{
    if (key == SCAN_HOME) show_first_rows(view);
    if (key == SCAN_END) show_last_rows(view);
}

// Runs from the display start given, first acting on `pending_key` when a
// preview handed the picture over with one. Returns the key that ended the
// loop, Enter, Space or Esc. A tall picture's window follows the display
// start before each frame; the keys count rows within the page.
int run_key_loop(picture_view& view, int16_t top_offset, int32_t line_count, int pending_key)
{
    for (;;) {
        follow_display_start(view, top_offset);
        set_display_start(static_cast<uint16_t>(top_offset));
        int key = pending_key != NO_PENDING_KEY ? pending_key : read_folded_key(view.page);
        pending_key = NO_PENDING_KEY;
        const key_entry* entry = find_key(key);
        if (entry == nullptr) continue;
        if (entry->action == nullptr) return key;
        follow_key(view, key);
        key_target at{view, top_offset, line_count_in_page(view, line_count)};
        entry->action(at);
    }
}

// Ansimation: the key the play ended on, for the walk, or none when the
// picture played out and stays for the viewer's keys (or a read of it
// failed, which the facts then say).
int play_picture(const picture_view& view, const char* path, const picture_part& part,
                 int16_t& top_offset, picture_facts& facts)
{
    animation_end end = play_animation(view, path, part.end, top_offset, facts.line_count);
    facts.read_failed = end == animation_end::read_failed;
    if (end == animation_end::next_picture) return KEY_ENTER;
    if (end == animation_end::walk_ended) return KEY_ESC;
    return NO_PENDING_KEY;
}

bool plays(const picture_found& found)
{
    return found.format == picture_format::ansi && plays_as_animation(found.part);
}

}  // namespace

std::string bare_name(const char* path)
{
    if (is_standard_input(path)) return STANDARD_INPUT_NAME;
    return dos_file_name(path);
}

bool read_into_view(const char* path, picture_view& view, picture_found& found)
{
    loading loaded = load_file(path, &found.part);
    if (loaded == loading::not_opened) return false;
    found.facts.read_failed = loaded == loading::not_read;
    if (found.facts.read_failed) return true;
    found.format = choose_picture_format(file_buffer, found.part.length, found.part.sauce,
                                         is_standard_input(path) ? "" : path);
    if (found.format == picture_format::ansi) {
        read_ansi(path, view, found);
    } else {
        read_other(path, view, found);
    }
    return true;
}

void draw_found_picture(const char* path, picture_view& view, picture_found& found)
{
    if (found.format != picture_format::ansi) {
        found.facts.rows_kept = draw_other_format(view, found.other);
        // Its cells are in the page and the block now: their memory is not
        // held while the picture is looked at.
        found.other.cells = std::vector<uint8_t>();
    } else if (!plays(found)) {
        draw_ansi_picture(view, path, static_cast<uint16_t>(found.part.length), found.facts);
    }
}

void show_picture(const char* path, picture_view& view, picture_found& found)
{
    take_row_count(found);
    const bool ansi = found.format == picture_format::ansi;
    prepare_status_panel(view, path, found.part, found.facts.line_count,
                         ansi ? nullptr : &found.other);
    start_page(view);
    draw_found_picture(path, view, found);
    show_title_of(path, found.part.sauce);
}

void leave_picture(picture_view& view)
{
    close_tall_picture(view);
    restore_title();
    show_crt_aspect(false);
    if (view.ice_colours) set_blink_enabled(true);
    if (picture_changed_card(view)) set_picture_mode();
}

namespace {

// A picture that a read failed part way through is not shown as though it
// ended there: the viewer leaves it, and the walk says why.
int16_t leave_unread_picture(picture_view& view)
{
    set_display_start(NO_SCROLL);
    leave_picture(view);
    return VIEW_NOT_READ;
}

}  // namespace

int16_t view_file(const char* path)
{
    far_fill(text_memory(), 0, PAGE_BYTES);
    picture_view shown = new_picture_view(text_memory());
    picture_found found;
    if (!read_into_view(path, shown, found)) return VIEW_NEXT_FILE;
    if (found.facts.read_failed) return VIEW_NOT_READ;
    show_picture(path, shown, found);
    if (found.facts.read_failed) return leave_unread_picture(shown);
    int16_t top_offset = 0;
    int key = NO_PENDING_KEY;
    if (plays(found)) {
        key = play_picture(shown, path, found.part, top_offset, found.facts);
        if (found.facts.read_failed) return leave_unread_picture(shown);
    } else {
        // The other formats are read whole whatever the reading: what they
        // lose (rows past the most kept) takes no advice.
        const bool whole = shown.modern || found.format != picture_format::ansi;
        show_notice(shown.page, lost_notice(found.facts, whole));
    }
    if (program_options.preview && key == NO_PENDING_KEY) {
        preview_end end = run_preview(shown, top_offset, found.facts.line_count, key);
        if (end == preview_end::next_picture) key = KEY_ENTER;
        if (end == preview_end::walk_ended) key = KEY_ESC;
    }
    if (key != KEY_ENTER && key != KEY_ESC)
        key = run_key_loop(shown, top_offset, found.facts.line_count, key);
    set_display_start(NO_SCROLL);
    leave_picture(shown);
    return key == KEY_ESC ? VIEW_WALK_ENDED : VIEW_NEXT_FILE;
}

std::string shortened(uint64_t value, int width, uint64_t unit, const char* suffixes)
{
    std::string text = std::to_string(value);
    uint64_t scale = 1;
    for (const char* suffix = suffixes; static_cast<int>(text.size()) > width && *suffix != '\0';
         ++suffix) {
        scale *= unit;
        text = std::to_string((value + scale / 2) / scale) + *suffix;
    }
    return text;
}
