// The resumable interpreter. Every step may stop at the end of a piece and
// go on with the next, so all it keeps lives in ansi_state: the phase of the
// step in progress and the parameters read so far. It serves both readings,
// pieces, and pages that are windows onto pictures taller than any page.
//
// Two ways through the same rules. The phases read a byte at a time and can
// stop anywhere; they take every step near a piece's end and every rare one.
// The quick steps take the common ones whole while the piece has
// QUICK_LOOKAHEAD bytes left (glyph runs sixteen bytes at a time, sequences
// of digits and ';' read to their final byte in one go), and leave anything
// else to the phases from the step's start, before changing what those set.
// Both end in the same helpers (act, put_glyph, set_row), so that what a
// step stores does not depend on which way took it.
#include "formats/ansi_stream.h"

#include "formats/ansi_bytes.h"
#include "formats/ansi_glyph_cells.h"
#include "machine/colours.h"

#include <algorithm>

namespace {

constexpr uint8_t BYTE_BELL = 0x07;

constexpr int MAX_DIGITS = 5;  // digits past the fifth are read and ignored
constexpr uint8_t START_ATTRIBUTE = 0x07;

// Cursor moves and positions count from 1 when their parameter is empty.
constexpr int32_t DEFAULT_COUNT = 1;

// Bits of sequence_flags.
constexpr uint8_t SEQUENCE_PRIVATE = 0x01;       // 3Ch-3Fh
constexpr uint8_t SEQUENCE_INTERMEDIATE = 0x02;  // 20h-2Fh
constexpr uint8_t SEQUENCE_SUBPARAMETER = 0x04;  // ':'

// Attribute bits.
constexpr uint8_t FOREGROUND_BITS = 0x07;
constexpr uint8_t BOLD_BIT = 0x08;
constexpr uint8_t BACKGROUND_BITS = 0x70;
constexpr uint8_t BLINK_BIT = 0x80;
constexpr uint8_t BRIGHT_COLOUR = PC_BRIGHT_BIT;  // of a colour 0-15

// ANSI colour order (black, red, green, yellow, blue, magenta, cyan, white)
// to PC colour numbers.
constexpr const auto& PC_COLOUR = ANSI_COLOUR_ORDER;

int32_t wrap16(int64_t v)
{
    const uint32_t low = static_cast<uint32_t>(v) & 0xFFFFu;
    return low >= 0x8000u ? static_cast<int32_t>(low) - 0x10000 : static_cast<int32_t>(low);
}

bool is_digit(uint8_t b) { return static_cast<uint8_t>(b - '0') < 10; }
bool modern(const ansi_state& s) { return s.reading == ansi_reading::modern; }

int64_t floor_divide(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// ---- Rows, cells and the window.

// The cells of picture row `row` in the page, or nullptr when they are not
// there and the window's owner cannot bring them.
uint8_t* row_cells(ansi_state& s, int64_t row)
{
    if (s.page == nullptr) return nullptr;
    int64_t in_page = row - s.page_first_row;
    if (in_page >= 0 && in_page < s.page_rows) return s.page + in_page * PAGE_ROW_BYTES;
    if (s.move_window == nullptr || row < 0 || row > ANSI_MODERN_ROW_LIMIT) return nullptr;
    if (!s.move_window(s, static_cast<int32_t>(row))) return nullptr;
    in_page = row - s.page_first_row;
    if (in_page < 0 || in_page >= s.page_rows) return nullptr;
    return s.page + in_page * PAGE_ROW_BYTES;
}

void note_stored_row(ansi_state& s, int64_t row)
{
    if (row > s.highest_stored_row) s.highest_stored_row = row;
}

// A cell at the exact rules' address, row * 160 + column * 2: a column past
// 79 or below 0 reaches the rows below or above.
void store_cell(ansi_state& s, int32_t row, int32_t column, uint8_t glyph)
{
    const int64_t address = int64_t{row} * PAGE_ROW_BYTES + int64_t{column} * PAGE_CELL_BYTES;
    const int64_t target = floor_divide(address, PAGE_ROW_BYTES);
    uint8_t* cells = row_cells(s, target);
    if (cells == nullptr) return;
    const int64_t offset = address - target * PAGE_ROW_BYTES;
    cells[offset] = glyph;
    cells[offset + 1] = s.attribute;
    note_stored_row(s, target);
}

// Erases columns first..last (within 0-79) of a row: character and attribute.
void erase_cells(ansi_state& s, int64_t row, int first, int last)
{
    if (first > last) return;
    uint8_t* cells = row_cells(s, row);
    if (cells == nullptr) return;
    std::fill(cells + first * PAGE_CELL_BYTES, cells + (last + 1) * PAGE_CELL_BYTES, uint8_t{0});
}

void erase_rows(ansi_state& s, int64_t first, int64_t last)
{
    for (int64_t row = std::max<int64_t>(first, 0); row <= last; ++row) {
        erase_cells(s, row, 0, PAGE_COLUMNS - 1);
    }
}

void set_row(ansi_state& s, int64_t row)
{
    s.row = modern(s) ? static_cast<int32_t>(
                            std::clamp<int64_t>(row, -ANSI_MODERN_ROW_LIMIT, ANSI_MODERN_ROW_LIMIT))
                      : wrap16(row);
    if (s.row > s.highest_row) s.highest_row = s.row;
}

void put_glyph(ansi_state& s, uint8_t glyph)
{
    if (s.page != nullptr) store_cell(s, s.row, s.column, glyph);
    s.column = wrap16(s.column + 1);
    if (s.column == PAGE_COLUMNS) {
        s.column = 0;
        set_row(s, int64_t{s.row} + 1);
    }
}

// ---- Colours.

void follow_pen(ansi_state& s)
{
    const uint8_t p = s.pen;
    s.attribute = s.reverse ? static_cast<uint8_t>(p << 4 | p >> 4) : p;
}

// Entry n of the 256-colour palette as a PC colour: the first sixteen are
// the sixteen ANSI colours themselves.
uint8_t palette_colour(int32_t n)
{
    if (n < 8) return PC_COLOUR[n];
    if (n < XTERM_CUBE_FIRST) return static_cast<uint8_t>(PC_COLOUR[n - 8] | BRIGHT_COLOUR);
    return nearest_vga_colour(xterm_colour(n));
}

void set_foreground(ansi_state& s, uint8_t colour)
{
    s.pen = static_cast<uint8_t>((s.pen & ~(FOREGROUND_BITS | BOLD_BIT)) | colour);
}

// Colour 8-15 as a background sets bit 7: a bright background where iCE
// colours are on.
void set_background(ansi_state& s, uint8_t colour)
{
    s.pen = static_cast<uint8_t>((s.pen & ~(BACKGROUND_BITS | BLINK_BIT)) | colour << 4);
    if ((colour & BRIGHT_COLOUR) != 0) s.bright_backgrounds = true;
}

constexpr int32_t SGR_EXTENDED_FOREGROUND = 38;
constexpr int32_t SGR_EXTENDED_BACKGROUND = 48;
constexpr int32_t EXTENDED_PALETTE = 5;
constexpr int32_t EXTENDED_RGB = 2;

// 38 or 48 at parameters[i]: ;5;n or ;2;r;g;b. Returns the parameters it
// took after the 38 or 48.
int extended_colour(ansi_state& s, int i)
{
    const int32_t* p = s.parameters;
    const int left = s.count - i - 1;
    uint8_t colour;
    int taken;
    if (left >= 2 && p[i + 1] == EXTENDED_PALETTE && p[i + 2] >= 0 && p[i + 2] < XTERM_COLOURS) {
        colour = palette_colour(p[i + 2]);
        taken = 2;
    } else if (left >= 4 && p[i + 1] == EXTENDED_RGB) {
        colour = nearest_vga_colour(p[i + 2], p[i + 3], p[i + 4]);
        taken = 4;
    } else {
        return left;  // a form it does not know: the rest of the line is its
    }
    if (p[i] == SGR_EXTENDED_FOREGROUND) set_foreground(s, colour);
    else set_background(s, colour);
    return taken;
}

// SGR as arithmetic on one word that holds the pen and the rest SGR
// changes: word = (word & keep) | set, from a table for each reading, one AND
// and one OR for any value. Values past the table (and the negative ones)
// do nothing. A table rather than a chain of tests, since SGR lines are the
// commonest sequences and their values vary from one to the next.
constexpr uint32_t SGR_PEN = 0xFF;
constexpr uint32_t SGR_REVERSE = 1u << 8;
constexpr int SGR_LATER_ART_SHIFT = 9;
constexpr uint32_t SGR_LATER_ART = 0x3u << SGR_LATER_ART_SHIFT;
constexpr uint32_t SGR_BRIGHT_BACKGROUNDS = 1u << 11;
constexpr uint32_t SGR_EXTENDED = 1u << 12;  // in set: a 38 or 48, whose colour the parameters after it tell
static_assert(((LATER_ART_SEQUENCES | LATER_ART_COLOURS) << SGR_LATER_ART_SHIFT & ~SGR_LATER_ART) == 0);

constexpr int SGR_VALUES = 108;

struct sgr_entry {
    uint32_t keep = ~0u;
    uint32_t set = 0;
};

struct sgr_table {
    sgr_entry value[SGR_VALUES];
};

constexpr sgr_entry pen_entry(uint8_t keep, uint8_t set) { return {~SGR_PEN | keep, set}; }

// The exact rules: 0, 1, 5, 30-37 and 40-47. The modern reading adds 7,
// 22, 25, 27, 38, 39, 48, 49, 90-97 and 100-107, and 0 ends reverse.
constexpr sgr_table make_sgr_table(ansi_reading reading)
{
    sgr_table t{};
    t.value[0] = pen_entry(0, START_ATTRIBUTE);
    t.value[1].set = BOLD_BIT;
    t.value[5].set = BLINK_BIT;
    for (int i = 0; i < 8; ++i) {
        t.value[30 + i] = pen_entry(static_cast<uint8_t>(~FOREGROUND_BITS), PC_COLOUR[i]);
        t.value[40 + i] =
            pen_entry(static_cast<uint8_t>(~BACKGROUND_BITS), static_cast<uint8_t>(PC_COLOUR[i] << 4));
    }
    if (reading == ansi_reading::exact) return t;
    t.value[0].keep &= ~SGR_REVERSE;
    t.value[7].keep &= ~SGR_REVERSE;
    t.value[7].set |= SGR_REVERSE;
    t.value[27].keep &= ~SGR_REVERSE;
    t.value[22] = pen_entry(static_cast<uint8_t>(~BOLD_BIT), 0);
    t.value[25] = pen_entry(static_cast<uint8_t>(~BLINK_BIT), 0);
    t.value[39] = pen_entry(static_cast<uint8_t>(~FOREGROUND_BITS), START_ATTRIBUTE);
    t.value[49] = pen_entry(static_cast<uint8_t>(~BACKGROUND_BITS), 0);
    t.value[SGR_EXTENDED_FOREGROUND].set = SGR_EXTENDED;
    t.value[SGR_EXTENDED_BACKGROUND].set = SGR_EXTENDED;
    constexpr uint32_t COLOURS = uint32_t{LATER_ART_COLOURS} << SGR_LATER_ART_SHIFT;
    for (int i = 0; i < 8; ++i) {
        const auto bright = static_cast<uint8_t>(PC_COLOUR[i] | BRIGHT_COLOUR);
        t.value[90 + i] = pen_entry(static_cast<uint8_t>(~(FOREGROUND_BITS | BOLD_BIT)), bright);
        t.value[90 + i].set |= COLOURS;
        t.value[100 + i] =
            pen_entry(static_cast<uint8_t>(~(BACKGROUND_BITS | BLINK_BIT)), static_cast<uint8_t>(bright << 4));
        t.value[100 + i].set |= COLOURS | SGR_BRIGHT_BACKGROUNDS;
    }
    return t;
}

constexpr sgr_table SGR_TABLES[] = {make_sgr_table(ansi_reading::exact),
                                    make_sgr_table(ansi_reading::modern)};

const sgr_table& sgr_table_of(const ansi_state& s) { return SGR_TABLES[static_cast<int>(s.reading)]; }

uint32_t pen_of(const ansi_state& s)
{
    return s.pen | (s.reverse ? SGR_REVERSE : 0) | uint32_t{s.later_art} << SGR_LATER_ART_SHIFT |
           (s.bright_backgrounds ? SGR_BRIGHT_BACKGROUNDS : 0);
}

void take_pen(ansi_state& s, uint32_t word)
{
    s.pen = static_cast<uint8_t>(word & SGR_PEN);
    s.reverse = (word & SGR_REVERSE) != 0;
    s.later_art = static_cast<uint8_t>((word & SGR_LATER_ART) >> SGR_LATER_ART_SHIFT);
    s.bright_backgrounds = (word & SGR_BRIGHT_BACKGROUNDS) != 0;
    follow_pen(s);
}

uint32_t apply_sgr(uint32_t word, const sgr_entry& e) { return (word & e.keep) | e.set; }

// The entry of an SGR value, or nullptr for one that does nothing.
const sgr_entry* sgr_entry_of(const sgr_table& table, int32_t value)
{
    return value >= 0 && value < SGR_VALUES ? &table.value[value] : nullptr;
}

void set_attributes(ansi_state& s)
{
    const sgr_table& table = sgr_table_of(s);
    uint32_t pen = pen_of(s);
    if (modern(s) && s.count == 0) pen = apply_sgr(pen, table.value[0]);  // ESC[m is ESC[0m
    for (int i = 0; i < s.count; ++i) {
        const sgr_entry* entry = sgr_entry_of(table, s.parameters[i]);
        if (entry == nullptr) continue;
        if ((entry->set & SGR_EXTENDED) != 0) {
            take_pen(s, pen);
            s.later_art |= LATER_ART_COLOURS;
            i += extended_colour(s, i);
            pen = pen_of(s);
        } else {
            pen = apply_sgr(pen, *entry);
        }
    }
    take_pen(s, pen);
}

// ESC[0;r;g;bt sets the background, ESC[1;r;g;bt the foreground.
constexpr int TRUE_COLOUR_PARAMETERS = 4;
void true_colour(ansi_state& s)
{
    if (s.count != TRUE_COLOUR_PARAMETERS || s.parameters[0] < 0 || s.parameters[0] > 1) return;
    s.later_art |= LATER_ART_COLOURS;
    const uint8_t colour = nearest_vga_colour(s.parameters[1], s.parameters[2], s.parameters[3]);
    if (s.parameters[0] == 1) set_foreground(s, colour);
    else set_background(s, colour);
    follow_pen(s);
}

// ---- Final bytes.

// Parameter i, or fallback when it is missing (or, in the modern reading,
// empty).
int32_t parameter(const ansi_state& s, int i, int32_t fallback)
{
    if (i >= s.count || (modern(s) && !s.given[i])) return fallback;
    return s.parameters[i];
}

int32_t screen_top(const ansi_state& s)
{
    return s.row < PICTURE_SCREEN_ROWS ? 0 : s.row - (PICTURE_SCREEN_ROWS - 1);
}

void position_cursor(ansi_state& s)
{
    const int32_t top = screen_top(s);
    if (s.count == 0) {
        s.column = 0;
        set_row(s, top);
        return;
    }
    const int32_t row = parameter(s, 0, DEFAULT_COUNT);
    s.column = s.count >= 2 ? wrap16(parameter(s, 1, DEFAULT_COUNT) - 1) : 0;
    set_row(s, int64_t{top} + row - 1);
}

void home(ansi_state& s)
{
    s.column = 0;
    set_row(s, 0);
}

constexpr int32_t ERASE_TO_END = 0;
constexpr int32_t ERASE_TO_START = 1;
constexpr int32_t ERASE_ALL = 2;

// The exact J only homes; the modern one erases as 0J, 1J and 2J ask.
void clear_screen(ansi_state& s)
{
    const int32_t how = modern(s) ? parameter(s, 0, ERASE_TO_END) : -1;
    const int32_t top = screen_top(s);
    const int32_t bottom = top + PICTURE_SCREEN_ROWS - 1;
    if (how == ERASE_TO_END) {
        erase_cells(s, s.row, s.column, PAGE_COLUMNS - 1);
        erase_rows(s, int64_t{s.row} + 1, bottom);
    } else if (how == ERASE_TO_START) {
        erase_rows(s, top, int64_t{s.row} - 1);
        erase_cells(s, s.row, 0, s.column);
    } else if (how == ERASE_ALL) {
        erase_rows(s, 0, s.highest_stored_row);
        home(s);
    } else {
        home(s);
    }
}

// The exact K clears characters to the row's end and keeps attributes.
void clear_line(ansi_state& s)
{
    if (!modern(s)) {
        if (uint8_t* cells = row_cells(s, s.row)) {
            for (int c = s.column; c < PAGE_COLUMNS; ++c) cells[c * PAGE_CELL_BYTES] = 0;
        }
        return;
    }
    const int32_t how = parameter(s, 0, ERASE_TO_END);
    if (how == ERASE_TO_END) erase_cells(s, s.row, s.column, PAGE_COLUMNS - 1);
    if (how == ERASE_TO_START) erase_cells(s, s.row, 0, s.column);
    if (how == ERASE_ALL) erase_cells(s, s.row, 0, PAGE_COLUMNS - 1);
}

void move_row(ansi_state& s, int32_t by) { set_row(s, int64_t{s.row} + by); }

void save_cursor(ansi_state& s)
{
    s.saved_row = s.row;
    s.saved_column = s.column;
}

void restore_cursor(ansi_state& s)
{
    s.column = s.saved_column;
    set_row(s, s.saved_row);
}

// A final byte, in the exact rules' order: the column's moves and clamps act
// for every final byte, then the rest. Folded into the quick steps, where
// the commonest final bytes come as constants and the compiler drops the
// tests that cannot hold for each.
ANSI_INLINE void act_on(ansi_state& s, uint8_t final_byte)
{
    const int32_t amount = parameter(s, 0, DEFAULT_COUNT);
    if (final_byte == 'C') s.column = wrap16(int64_t{s.column} + amount);
    if (s.column > PAGE_COLUMNS - 1) s.column = PAGE_COLUMNS - 1;
    if (final_byte == 'D') s.column = wrap16(int64_t{s.column} - amount);
    if (s.column < 0) s.column = 0;
    switch (final_byte) {
    case 'm': set_attributes(s); break;
    case 'A': move_row(s, -amount); break;
    case 'B': move_row(s, amount); break;
    case 's': save_cursor(s); break;
    case 'u': restore_cursor(s); break;
    case 'J': clear_screen(s); break;
    case 'K': clear_line(s); break;
    case 'H':
    case 'F': position_cursor(s); break;
    case 'f':
        if (modern(s)) position_cursor(s);
        break;
    case 't':
        if (modern(s)) true_colour(s);
        break;
    default: break;
    }
}

void act(ansi_state& s, uint8_t final_byte) { act_on(s, final_byte); }

// ---- Sequences.

void begin_sequence(ansi_state& s)
{
    s.phase = ansi_phase::sequence;
    s.sequence_flags = 0;
    s.count = 0;
    s.value = 0;
    s.digits = 0;
}

// A parameter's value after one more digit, digits having come before it.
uint32_t with_digit(uint32_t value, int digits, uint8_t b)
{
    return digits < MAX_DIGITS ? value * 10 + static_cast<uint32_t>(b - '0') : value;
}

void add_digit(ansi_state& s, uint8_t b)
{
    s.value = with_digit(s.value, s.digits, b);
    ++s.digits;
}

// A parameter read whole: kept as parameters[count] while the reading
// keeps more. Returns whether it was.
bool keep_parameter(ansi_state& s, int& count, uint32_t value, int digits)
{
    const int limit = modern(s) ? ANSI_MODERN_PARAMETERS : ANSI_EXACT_PARAMETERS;
    if (count >= limit) return false;
    s.parameters[count] = wrap16(value);
    s.given[count] = digits > 0;
    ++count;
    return true;
}

void add_parameter(ansi_state& s)
{
    keep_parameter(s, s.count, s.value, s.digits);
    s.value = 0;
    s.digits = 0;
}

// A ';': the parameter read so far is kept. In the modern reading an empty
// first one is later art's.
void separate_parameter(ansi_state& s)
{
    if (modern(s) && s.count == 0 && s.digits == 0) s.later_art |= LATER_ART_SEQUENCES;
    add_parameter(s);
}

void end_sequence(ansi_state& s, uint8_t final_byte)
{
    s.phase = ansi_phase::ground;
    act(s, final_byte);
}

// The exact rules: digits and ';' after a first digit, then any byte ends.
void exact_sequence_byte(ansi_state& s, uint8_t b)
{
    if (s.phase == ansi_phase::sequence && !is_digit(b)) {
        end_sequence(s, b);
        return;
    }
    s.phase = ansi_phase::parameters;
    if (is_digit(b)) {
        add_digit(s, b);
        return;
    }
    add_parameter(s);
    if (b != ';') end_sequence(s, b);
}

constexpr uint8_t FIRST_PRIVATE = 0x3C;       // < = > ?
constexpr uint8_t LAST_PARAMETER_BYTE = 0x3F;
constexpr uint8_t FIRST_INTERMEDIATE = 0x20;  // 20h-2Fh
constexpr uint8_t LAST_INTERMEDIATE = 0x2F;

// The modern reading: parameter bytes 30h-3Fh and intermediates 20h-2Fh,
// then a final byte; a sequence with private, ':' or intermediate bytes is
// consumed and does nothing.
void modern_sequence_byte(ansi_state& s, uint8_t b)
{
    if (is_digit(b)) {
        add_digit(s, b);
    } else if (b == ';') {
        separate_parameter(s);
    } else if (b == ':') {
        s.sequence_flags |= SEQUENCE_SUBPARAMETER;
    } else if (b >= FIRST_PRIVATE && b <= LAST_PARAMETER_BYTE) {
        s.sequence_flags |= SEQUENCE_PRIVATE;
    } else if (b >= FIRST_INTERMEDIATE && b <= LAST_INTERMEDIATE) {
        s.sequence_flags |= SEQUENCE_INTERMEDIATE;
    } else if (b == BYTE_ESC) {
        s.phase = ansi_phase::escape;  // the unfinished sequence is dropped
        return;
    } else {
        if (s.digits > 0 || s.count > 0) add_parameter(s);
        s.phase = ansi_phase::ground;
        if (s.sequence_flags != 0) {
            s.later_art |= LATER_ART_SEQUENCES;
        } else {
            act(s, b);
        }
        return;
    }
    s.phase = ansi_phase::parameters;
}

bool opens_string(uint8_t b) { return b == ']' || b == 'P' || b == '_' || b == '^' || b == 'X'; }
bool saves_or_restores(uint8_t b) { return b == '7' || b == '8'; }

// Whether the byte after ESC starts a sequence, as the byte it skips: any
// byte in the exact reading; in the modern one, any but those that open a
// string or save or restore the cursor.
bool skipped_byte(const ansi_state& s, uint8_t b)
{
    return !modern(s) || !(opens_string(b) || saves_or_restores(b));
}

// The byte after ESC. The exact reading skips it unseen; the modern one
// knows CSI, the strings, and ESC 7 and 8, and skips any other.
void escape_byte(ansi_state& s, uint8_t b)
{
    if (skipped_byte(s, b)) {
        begin_sequence(s);
        return;
    }
    s.later_art |= LATER_ART_SEQUENCES;
    s.phase = ansi_phase::ground;
    if (b == '7') save_cursor(s);
    else if (b == '8') restore_cursor(s);
    else s.phase = ansi_phase::string;
}

void string_byte(ansi_state& s, uint8_t b)
{
    if (b == BYTE_BELL) s.phase = ansi_phase::ground;
    if (b == BYTE_ESC) s.phase = ansi_phase::string_escape;
    if (b == BYTE_END_OF_PICTURE) s.phase = ansi_phase::ended;
}

// ---- Steps.

// The bytes that are no glyph at the start of a step, as bits of one word:
// one test of a bit in place of a test for each.
constexpr uint32_t NOT_GLYPHS = 1u << BYTE_BACKSPACE | 1u << BYTE_TAB | 1u << BYTE_LINE_FEED |
                                1u << BYTE_CARRIAGE_RETURN | 1u << BYTE_END_OF_PICTURE |
                                1u << BYTE_ESC | 1u << BYTE_NOTHING;

bool is_glyph(uint8_t b) { return b > BYTE_NOTHING || (NOT_GLYPHS >> b & 1u) == 0; }

// Glyphs from p while the column stays within 0-79: straight into the row's
// cells. Returns where the run stopped.
const uint8_t* glyph_run(ansi_state& s, const uint8_t* p, const uint8_t* end)
{
    while (p < end && is_glyph(*p)) {
        if (s.page == nullptr || s.column < 0 || s.column >= PAGE_COLUMNS) {
            put_glyph(s, *p++);
            continue;
        }
        uint8_t* cells = row_cells(s, s.row);
        if (cells == nullptr) {
            put_glyph(s, *p++);
            continue;
        }
        note_stored_row(s, s.row);
        int column = s.column;
        const uint8_t attribute = s.attribute;
        while (p < end && column < PAGE_COLUMNS && is_glyph(*p)) {
            cells[column * PAGE_CELL_BYTES] = *p++;
            cells[column * PAGE_CELL_BYTES + 1] = attribute;
            ++column;
        }
        s.column = column;
        if (column == PAGE_COLUMNS) {
            s.column = 0;
            set_row(s, int64_t{s.row} + 1);
        }
    }
    return p;
}

void new_line(ansi_state& s)
{
    s.column = 0;
    set_row(s, int64_t{s.row} + 1);
}

// A step at the start: returns the place after what it read.
const uint8_t* ground_step(ansi_state& s, const uint8_t* p, const uint8_t* end)
{
    const uint8_t b = *p;
    if (is_glyph(b)) return glyph_run(s, p, end);
    switch (b) {
    case BYTE_CARRIAGE_RETURN: s.phase = ansi_phase::after_return; break;
    case BYTE_LINE_FEED: new_line(s); break;
    case BYTE_BACKSPACE: s.column = wrap16(s.column - 2); break;
    case BYTE_END_OF_PICTURE: s.phase = ansi_phase::ended; return end;
    case BYTE_ESC: s.phase = ansi_phase::escape; break;
    default: break;  // tab, 1Ch
    }
    return p + 1;
}

// The byte after a CR: a CR or 1Ah there is a glyph; any other byte is an
// ordinary step.
const uint8_t* after_return(ansi_state& s, const uint8_t* p)
{
    s.phase = ansi_phase::ground;
    if (*p != BYTE_CARRIAGE_RETURN && *p != BYTE_END_OF_PICTURE) return p;
    put_glyph(s, *p);
    return p + 1;
}

// ---- The quick steps.

// Bytes the quick steps need left from where a step starts: a glyph block,
// or the byte after a CR, or the two bytes of a sequence before its
// parameters.
constexpr ptrdiff_t QUICK_LOOKAHEAD = 32;
static_assert(QUICK_LOOKAHEAD >= GLYPH_BLOCK);

#if ANSI_USE_SSE2
// Glyphs a run takes one at a time before sixteen at a time; they stay
// within the lookahead.
constexpr int HEAD_GLYPHS = 8;
static_assert(HEAD_GLYPHS + GLYPH_BLOCK <= QUICK_LOOKAHEAD);

// Glyphs of a run from p into the cursor's row, the column within 0-79,
// sixteen bytes at a time from any place before limit. Returns where it
// stopped: at the run's end, at limit, or where the row ended (the cursor
// then on the next row). A row outside the window is asked of move_window
// once for the run's glyphs in it, not once for each.
const uint8_t* row_of_glyphs(ansi_state& s, const uint8_t* p, const uint8_t* limit)
{
    uint8_t* cells = s.page == nullptr ? nullptr : row_cells(s, s.row);
    if (cells != nullptr) note_stored_row(s, s.row);
    int column = s.column;
    const uint8_t attribute = s.attribute;
    // Most runs are short: their first glyphs one at a time, where the
    // processor predicts the run's end and goes on at once.
    for (int i = 0; i < HEAD_GLYPHS; ++i) {
        if (cells != nullptr) {
            cells[column * PAGE_CELL_BYTES] = *p;
            cells[column * PAGE_CELL_BYTES + 1] = attribute;
        }
        ++p;
        if (++column == PAGE_COLUMNS) {
            new_line(s);
            return p;
        }
        if (!is_glyph(*p)) {
            s.column = column;
            return p;
        }
    }
    const __m128i attributes = _mm_set1_epi8(static_cast<char>(attribute));
    while (p < limit) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int n = std::min(glyphs_before_stop(bytes), PAGE_COLUMNS - column);
        if (cells != nullptr && n > 0) {
            store_cells(cells + column * PAGE_CELL_BYTES, p, bytes, attributes, n);
        }
        p += n;
        column += n;
        if (column == PAGE_COLUMNS) {
            new_line(s);
            return p;
        }
        if (n < GLYPH_BLOCK) break;
    }
    s.column = column;
    return p;
}

// A run of glyphs from p, which holds one, up to limit.
const uint8_t* quick_glyph_run(ansi_state& s, const uint8_t* p, const uint8_t* limit)
{
    while (p < limit && is_glyph(*p)) {
        if (static_cast<uint32_t>(s.column) < static_cast<uint32_t>(PAGE_COLUMNS)) {
            p = row_of_glyphs(s, p, limit);
        } else {
            put_glyph(s, *p++);
        }
    }
    return p;
}
#else
const uint8_t* quick_glyph_run(ansi_state& s, const uint8_t* p, const uint8_t* limit)
{
    return glyph_run(s, p, limit);
}
#endif

// Bytes the modern reading takes inside a sequence without ending it
// (parameter, private and intermediate bytes), and the ESC that drops it.
bool continues_modern_sequence(uint8_t b)
{
    return (b >= FIRST_INTERMEDIATE && b <= LAST_PARAMETER_BYTE) || b == BYTE_ESC;
}

// SGR, the commonest sequence, applied from the pen its parameters built
// as they were read.
void quick_sgr(ansi_state& s, uint32_t pen)
{
    if (modern(s) && s.count == 0) pen = apply_sgr(pen, sgr_table_of(s).value[0]);  // ESC[m
    s.column = std::clamp(s.column, 0, PAGE_COLUMNS - 1);  // act's clamps, for every final byte
    take_pen(s, pen);
}

// A sequence from p (its ESC) whose parameters are digits and ';' only,
// read to its final byte before end and carried out. Returns the place
// after the final byte, or nullptr to leave the sequence to the phases
// from its ESC (what it changed, they set again). Its values and its SGR
// are kept in registers as they are read, not in the state.
const uint8_t* quick_sequence(ansi_state& s, const uint8_t* p, const uint8_t* end)
{
    if (!skipped_byte(s, p[1])) return nullptr;
    const sgr_table& table = sgr_table_of(s);
    uint32_t pen = pen_of(s);
    bool empty_first = false;
    int count = 0;
    const uint8_t* q = p + 2;
    // The exact reading reads parameters only after a first digit.
    if (modern(s) || is_digit(*q)) {
        for (;; ++q) {
            uint32_t value = 0;
            int digits = 0;
            for (; q != end && is_digit(*q); ++q, ++digits) value = with_digit(value, digits, *q);
            if (q == end) return nullptr;
            if (*q != ';' && digits == 0 && count == 0) break;  // none at all
            empty_first = empty_first || (digits == 0 && count == 0);
            if (keep_parameter(s, count, value, digits)) {
                const sgr_entry* entry = sgr_entry_of(table, wrap16(value));
                if (entry != nullptr) pen = apply_sgr(pen, *entry);
            }
            if (*q != ';') break;
        }
        if (modern(s) && continues_modern_sequence(*q)) return nullptr;
    }
    s.count = count;
    switch (*q) {
    case 'm':
        // A 38 or 48 leaves SGR to act, which reads the parameters after it.
        if ((pen & SGR_EXTENDED) == 0) quick_sgr(s, pen);
        else act(s, 'm');
        break;
    case 's': act_on(s, 's'); break;
    case 'H': act_on(s, 'H'); break;
    case 'C': act_on(s, 'C'); break;
    default: act(s, *q); break;
    }
    if (empty_first) s.later_art |= LATER_ART_SEQUENCES;
    return q + 1;
}

// The byte after a CR, as the phases take it: a CR or 1Ah there is a glyph.
const uint8_t* quick_return(ansi_state& s, const uint8_t* p)
{
    const uint8_t next = p[1];
    if (next == BYTE_CARRIAGE_RETURN || next == BYTE_END_OF_PICTURE) {
        put_glyph(s, next);
        return p + 2;
    }
    if (next == BYTE_LINE_FEED) {
        new_line(s);
        return p + 2;
    }
    return p + 1;
}

// Quick steps from p in the ground phase while QUICK_LOOKAHEAD bytes are
// left. Returns where they stopped: near the end, or at a step left to the
// phases (the phase then tells which).
const uint8_t* quick_steps(ansi_state& s, const uint8_t* p, const uint8_t* end)
{
    const uint8_t* const limit = end - QUICK_LOOKAHEAD;
    while (p < limit) {
        const uint8_t b = *p;
        if (b == BYTE_ESC) {
            const uint8_t* next = quick_sequence(s, p, end);
            if (next == nullptr) return p;
            p = next;
        } else if (is_glyph(b)) {
            p = quick_glyph_run(s, p, limit);
        } else if (b == BYTE_CARRIAGE_RETURN) {
            p = quick_return(s, p);
        } else {
            p = ground_step(s, p, end);
            if (s.phase != ansi_phase::ground) return p;
        }
    }
    return p;
}

}  // namespace

void ansi_start(ansi_state& state, ansi_reading reading, uint8_t* page, int32_t page_rows)
{
    state = ansi_state{};
    state.reading = reading;
    state.page = page;
    state.page_rows = page_rows;
}

void ansi_renumber_rows(ansi_state& state)
{
    const int32_t rows = state.page_first_row;
    state.page_first_row = 0;
    state.row -= rows;
    state.saved_row -= rows;
    state.highest_row = std::max(state.highest_row - rows, 0);
    state.highest_stored_row = std::max<int64_t>(state.highest_stored_row - rows, -1);
}

void ansi_feed(ansi_state& s, const uint8_t* data, size_t length)
{
    const uint8_t* p = data;
    const uint8_t* const end = data + length;
    while (p < end) {
        if (s.phase == ansi_phase::ground && end - p > QUICK_LOOKAHEAD) {
            p = quick_steps(s, p, end);
            if (p == end) return;
        }
        switch (s.phase) {
        case ansi_phase::ground: p = ground_step(s, p, end); break;
        case ansi_phase::after_return: p = after_return(s, p); break;
        case ansi_phase::escape: escape_byte(s, *p++); break;
        case ansi_phase::sequence:
        case ansi_phase::parameters:
            if (modern(s)) {
                modern_sequence_byte(s, *p++);
            } else {
                exact_sequence_byte(s, *p++);
            }
            break;
        case ansi_phase::string: string_byte(s, *p++); break;
        case ansi_phase::string_escape:
            if (*p == '\\') {
                s.phase = ansi_phase::ground;
                ++p;
            } else {
                s.phase = ansi_phase::escape;  // the ESC starts a sequence of its own
            }
            break;
        case ansi_phase::ended: return;
        }
    }
}
