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
#include <cstring>
#include <string>

#include "console/console.h"
#include "console/dos.h"
#include "console/vga.h"
#include "console/video_bios.h"
#include "formats/ansi.h"
#include "formats/author_code.h"
#include "formats/cp437_text.h"
#include "formats/picture_file.h"
#include "formats/picture_part.h"
#include "formats/sauce.h"
#include "program/options/options.h"
#include "program/screens/screens.h"
#include "program/viewer/ansimation.h"
#include "program/viewer/other_formats.h"
#include "program/viewer/picture_reading.h"
#include "program/viewer/preview.h"
#include "program/viewer/scrolling.h"

uint8_t* file_buffer = nullptr;
uint16_t scroll_speed = 0;
uint8_t fifty_line_mode = 0;
uint8_t status_panel[STATUS_PANEL_COLUMNS * STATUS_PANEL_ROWS * CELL_BYTES];
bool picture_ice_colours = false;
picture_card_settings picture_card;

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

// The name the user knows the file by: "pack.zip:NAME" for a file in a pack.
std::string bare_name(const char* path)
{
    if (is_standard_input(path)) return STANDARD_INPUT_NAME;
    return dos_file_name(path);
}

// A count in decimal, or rounded to units, or to units of units, with "K"
// or "M", when its digits would not fit `width`.
std::string shortened(uint64_t value, int width, uint64_t unit)
{
    std::string digits = std::to_string(value);
    if (static_cast<int>(digits.size()) <= width) return digits;
    std::string in_units = std::to_string((value + unit / 2) / unit) + "K";
    if (static_cast<int>(in_units.size()) <= width) return in_units;
    return std::to_string((value + unit * unit / 2) / (unit * unit)) + "M";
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
void prepare_status_panel(const char* path, const picture_part& part, int32_t lines,
                          const text_picture* other)
{
    set_display_start(OFF_PAGE_DISPLAY_START);
    wait_retrace();
    far_copy(text_memory(), status_screen, SCREEN_80X25_BYTES);
    const bool whole = modern_reading || other != nullptr || plays_as_animation(part);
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

void follow_author_code() { enter_row_count(current_author_code.start_mode != 0); }

// SAUCE's letter spacing gives the dots; its font name a ROM font: the 8x8
// of VGA50 and EGA43 comes with 80x50 (unless an author code chose the row
// count), the EGA's 8x14 is loaded in 80x25.
void read_card_settings(const sauce_record& sauce, bool author_code_found)
{
    picture_card.dots = program_options.dots != 0 ? program_options.dots : sauce_dots(sauce);
    sauce_font_choice font = sauce_font(sauce);
    picture_card.font_height = font.height == ROM_FONT_EGA_HEIGHT ? ROM_FONT_EGA_HEIGHT : 0;
    if (font.fifty_rows && !author_code_found) enter_row_count(true);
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
bool find_streamed_author_code(const char* path, picture_part& part)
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
    if (modern_reading || plays_as_animation(streamed)) part = streamed;
    return !read.failed;
}

// The current author code becomes the picture's, or says there is none.
void take_author_code(const picture_part& part)
{
    if (part.has_author_code) {
        current_author_code = part.author_code;
        follow_author_code();
    } else {
        take_no_author_code();
    }
}

// A mode set turns blink on, the card's 9 dots and the mode's ROM font, as
// on the card; the picture may want otherwise.
void follow_picture_card()
{
    if (picture_ice_colours) set_blink_enabled(false);
    if (picture_card.dots != 0) set_character_dots(picture_card.dots);
    if (picture_card.font_height != 0 && fifty_line_mode == 0)
        load_rom_font(picture_card.font_height);
    if (picture_card.has_palette) load_picture_palette(picture_card.palette);
    // A font of its own in the row count it was drawn for; the other one
    // (the user's choice) shows the mode's ROM font.
    if (picture_card.has_font &&
        font_wants_fifty_rows(picture_card.font) == (fifty_line_mode != 0))
        load_picture_font(picture_card.font);
    // A wide picture's rows are longer in memory than the screen's.
    if (page_is_wide(picture_page)) set_row_length(picture_page.row_cells);
}

bool picture_changed_card()
{
    return picture_card.dots != 0 || picture_card.font_height != 0 || picture_card.has_palette ||
           picture_card.has_font || page_is_wide(picture_page);
}

// What a picture of another format carries for the card: its letter width
// (unless --dots says), its palette and its font, whose height picks the
// row count it is shown in.
void take_own_card(const text_picture& other)
{
    if (program_options.dots == 0 && other.dots != 0) picture_card.dots = other.dots;
    picture_card.has_palette = other.has_palette;
    picture_card.palette = other.palette;
    picture_card.has_font = other.has_font;
    picture_card.font = other.font;
    if (other.has_font) enter_row_count(font_wants_fifty_rows(other.font));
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

void show_notice(const std::string& text)
{
    if (text.empty()) return;
    // The display starts at the page's top: the screen's rows are page rows.
    const auto last_row = static_cast<size_t>(screen_rows() - 1);
    uint8_t* cells =
        text_memory() + last_row * static_cast<size_t>(picture_page.row_cells) * CELL_BYTES;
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
void start_page(bool ice_colours)
{
    far_fill(text_memory(), 0, page_is_wide(picture_page) ? TEXT_MEMORY_BYTES : PAGE_BYTES);
    set_display_start(NO_SCROLL);
    picture_ice_colours = ice_colours;
    follow_picture_card();
}

// An ANSI picture, in the reading the run chose; an animation is played
// later, once its title is up.
picture_facts show_ansi(const char* path, picture_part& part)
{
    picture_facts facts;
    facts.read_failed = !find_streamed_author_code(path, part);
    if (facts.read_failed) return facts;
    take_author_code(part);
    read_card_settings(part.sauce, part.has_author_code);
    const auto kept = static_cast<uint16_t>(part.length);
    facts = count_picture(path, kept, part.end);
    if (facts.read_failed) return facts;
    // Standard input has no size but what a reading of it found.
    if (is_standard_input(path)) part.end = std::max<uint64_t>(part.end, facts.bytes_read);
    prepare_status_panel(path, part, facts.line_count, nullptr);
    start_page(part.sauce.ice_colours || facts.bright_backgrounds);
    if (!plays_as_animation(part)) draw_picture(path, kept, facts);
    return facts;
}

// A picture of another format, read whole by its reader.
picture_facts show_other_format(const char* path, picture_part& part, picture_format format)
{
    picture_facts facts;
    const text_picture other = read_other_format(
        path, format, static_cast<uint32_t>(std::min<uint64_t>(part.end, UINT32_MAX)),
        static_cast<uint16_t>(part.length), part.sauce, facts.read_failed);
    if (facts.read_failed) return facts;
    // The author code is appended to ANSI pictures only: in any other
    // format its place holds cells.
    part.has_author_code = false;
    take_author_code(part);
    read_card_settings(part.sauce, false);
    take_own_card(other);
    prepare_status_panel(path, part, other.rows, &other);
    picture_page = lay_out_page(other.width);
    start_page(other.ice_colours);
    facts.line_count = other.rows;
    facts.rows_kept = draw_other_format(other);
    return facts;
}

// Blink, the card and the title go back to what they were for the next
// picture: a mode set of the same mode puts the card back and keeps text
// memory, as on a real one.
void leave_picture()
{
    close_tall_picture(shown_picture);
    restore_title();
    show_crt_aspect(false);
    if (picture_ice_colours) set_blink_enabled(true);
    if (picture_changed_card()) set_picture_mode();
    picture_ice_colours = false;
    picture_card = picture_card_settings{};
    picture_page = page_layout{};
}

// A picture that a read failed part way through is not shown as though it
// ended there: the viewer leaves it, and the walk says why.
int16_t leave_unread_picture()
{
    set_display_start(NO_SCROLL);
    leave_picture();
    return VIEW_NOT_READ;
}

// ---- The key loop.

constexpr int KEY_PLUS = '+';
constexpr int KEY_MINUS = '-';
constexpr int KEY_ONE = '1';
constexpr int KEY_SPACE = ' ';
constexpr int KEY_V = 'V';
constexpr int NO_PENDING_KEY = -1;

// Every action gets the loop's display start and line count; most need
// neither. An entry without an action ends the loop.
using key_action = void (*)(int16_t& top_offset, int16_t line_count);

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
    {KEY_PLUS, [](int16_t&, int16_t) { speed_up(); }},
    {KEY_MINUS, [](int16_t&, int16_t) { slow_down(); }},
    {KEY_ONE, [](int16_t&, int16_t) { print_vga_type(); }},
    {SCAN_F1, [](int16_t& top_offset, int16_t) { help_overlay(top_offset); }},
    {SCAN_UP, [](int16_t& top_offset, int16_t) { scroll_up(top_offset); }},
    {SCAN_PGUP, [](int16_t& top_offset, int16_t) { page_up(top_offset); }},
    {SCAN_RIGHT,
     [](int16_t&, int16_t) {
         toggle_row_count();
         follow_picture_card();
     }},
    {SCAN_DOWN, scroll_down},
    {SCAN_PGDN, page_down},
    {SCAN_DEL, [](int16_t& top_offset, int16_t) { status_overlay(top_offset); }},
    {KEY_V, [](int16_t&, int16_t) { cycle_scroll_method(); }},
    {KEY_PAN_LEFT, [](int16_t& top_offset, int16_t) { pan_left(top_offset); }},
    {KEY_PAN_RIGHT, [](int16_t& top_offset, int16_t) { pan_right(top_offset); }},
    {SCAN_HOME, [](int16_t& top_offset, int16_t) { first_screen(top_offset); }},
    {SCAN_END, last_screen},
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
void follow_key(int key)
{
    if (key == SCAN_HOME) show_first_rows(shown_picture);
    if (key == SCAN_END) show_last_rows(shown_picture);
}

// Runs from the display start given, first acting on `pending_key` when a
// preview handed the picture over with one. Returns the key that ended the
// loop, Enter, Space or Esc. A tall picture's window follows the display
// start before each frame; the keys count rows within the page.
int run_key_loop(int16_t top_offset, int32_t line_count, int pending_key)
{
    for (;;) {
        follow_display_start(shown_picture, top_offset);
        set_display_start(static_cast<uint16_t>(top_offset));
        int key = pending_key != NO_PENDING_KEY ? pending_key : read_folded_key();
        pending_key = NO_PENDING_KEY;
        const key_entry* entry = find_key(key);
        if (entry == nullptr) continue;
        if (entry->action == nullptr) return key;
        follow_key(key);
        entry->action(top_offset, line_count_in_page(shown_picture, line_count));
    }
}

// Ansimation: the key the play ended on, for the walk, or none when the
// picture played out and stays for the viewer's keys (or a read of it
// failed, which the facts then say).
int play_picture(const char* path, const picture_part& part, int16_t& top_offset,
                 picture_facts& facts)
{
    animation_end end = play_animation(path, part.end, top_offset, facts.line_count);
    facts.read_failed = end == animation_end::read_failed;
    if (end == animation_end::next_picture) return KEY_ENTER;
    if (end == animation_end::walk_ended) return KEY_ESC;
    return NO_PENDING_KEY;
}

}  // namespace

int read_folded_key()
{
    int key = read_key();
    if (key == KEY_EXTENDED) {
        key = read_key();
        if (page_is_wide(picture_page) && key == SCAN_LEFT) return KEY_PAN_LEFT;
        if (page_is_wide(picture_page) && key == SCAN_RIGHT) return KEY_PAN_RIGHT;
    }
    return static_cast<uint8_t>(upper_case(key));
}

bool is_standard_input(const char* specification)
{
    return std::strcmp(specification, STANDARD_INPUT_SPECIFICATION) == 0;
}

void set_picture_mode()
{
    set_text_mode(fifty_line_mode != 0 ? TEXT_MODE_80X50 : TEXT_MODE_80X25);
    set_cursor_shape(CURSOR_HIDDEN);
}

int16_t view_file(const char* path)
{
    far_fill(text_memory(), 0, PAGE_BYTES);
    picture_part part;
    loading loaded = load_file(path, &part);
    if (loaded == loading::not_opened) return VIEW_NEXT_FILE;
    if (loaded == loading::not_read) return VIEW_NOT_READ;
    picture_format format =
        choose_picture_format(file_buffer, part.length, part.sauce, is_standard_input(path) ? "" : path);
    const bool ansi = format == picture_format::ansi;
    picture_facts facts = ansi ? show_ansi(path, part) : show_other_format(path, part, format);
    if (facts.read_failed) return leave_unread_picture();
    show_title_of(path, part.sauce);
    int16_t top_offset = 0;
    int key = NO_PENDING_KEY;
    if (ansi && plays_as_animation(part)) {
        key = play_picture(path, part, top_offset, facts);
        if (facts.read_failed) return leave_unread_picture();
    } else {
        // The other formats are read whole whatever the reading: what they
        // lose (rows past the most kept) takes no advice.
        show_notice(lost_notice(facts, modern_reading || !ansi));
    }
    if (program_options.preview && key == NO_PENDING_KEY) {
        preview_end end = run_preview(top_offset, facts.line_count, key);
        if (end == preview_end::next_picture) key = KEY_ENTER;
        if (end == preview_end::walk_ended) key = KEY_ESC;
    }
    if (key != KEY_ENTER && key != KEY_ESC) key = run_key_loop(top_offset, facts.line_count, key);
    set_display_start(NO_SCROLL);
    leave_picture();
    return key == KEY_ESC ? VIEW_WALK_ENDED : VIEW_NEXT_FILE;
}

void reset_viewer_state()
{
    // The far heap itself is emptied with the console; only the pointer is ours.
    file_buffer = nullptr;
    scroll_speed = 0;
    fifty_line_mode = 0;
    std::memset(status_panel, 0, sizeof status_panel);
    std::memset(panel_backing, 0, sizeof panel_backing);
    picture_ice_colours = false;
    picture_card = picture_card_settings{};
    picture_page = page_layout{};
    // The reading is the run's choice: kept from one picture to the next.
    reset_picture_reading_state();
    picture_columns = NO_COLUMNS_OPTION;
}
