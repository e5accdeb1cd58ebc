// The ANSI interpreter: the one reading of ANSI pictures in the program,
// in pieces of any size. Every step may stop at the end of a piece and go
// on with the next, so all it keeps between pieces lives in ansi_state: the
// cursor, the pen, the phase of the step in progress and the parameters
// read so far. It serves both readings, pieces, and pages that are windows
// onto pictures taller than any page.
//
// A feed copies the cursor and the pen into an engine of its own, one for
// each reading and for a page or none, whose address never leaves the
// feed: the compiler keeps them in registers across the page's stores (a
// store through a byte pointer may reach any memory the program can, the
// caller's state among it). The rare steps write them back to the state,
// act on it out of line, and read them again.
//
// Three ways through the same rules, all ending in the same final-byte
// step (apply_final), glyph store (put_glyph) and row change (set_row), so
// that what a step stores does not depend on which way took it:
//
// - The quick steps, while at least FAST_LOOKAHEAD bytes are left in the
//   piece, read without testing for its end at every byte: glyph runs
//   eight glyphs one at a time, then sixteen at a time with SSE2; the two
//   commonest SGR sequences told by their shape from eight bytes at once;
//   other sequences of up to eight parameters of one or two digits read
//   to their final byte with their values in registers.
// - The careful steps take the same steps, testing before every read: the
//   last bytes of a piece, and the rarer sequences (longer parameters,
//   more of them, 24-bit colours), whose parameters they keep in the state
//   for the final bytes that need them all.
// - The phases read a byte at a time and can stop anywhere: they take a
//   step cut by the end of a piece, and, in the modern reading, the
//   sequences of later art (strings, ESC 7 and 8, private, intermediate
//   and empty parameters).
//
// What makes the quick steps fast was timed back to back over the corpus
// (docs/PERFORMANCE.md keeps the history): the processor's branch
// prediction is the thing to serve, so the common cases come first as
// plain conditional branches; work that makes the next step's place wait
// on arithmetic (a sequence's end found with SIMD, a table of sequences
// already seen) measured slower than branches the processor predicts.
#include "formats/ansi_stream.h"

#include "formats/ansi_bytes.h"
#include "formats/ansi_glyph_cells.h"
#include "machine/colours.h"

#include <algorithm>
#include <cstring>

namespace {

// The loops' speed depends on where their branches fall against the
// processor's 64-byte fetch blocks: measured up to 6% apart between the
// places the linker may put the function. Starting it on a block boundary
// (and keeping it a function of its own) makes that the same in every build.
#if defined(__GNUC__)
#define ANSI_LOOPS __attribute__((noinline, aligned(64)))
#define ANSI_NOINLINE __attribute__((noinline))
#define ANSI_RARE(condition) __builtin_expect(static_cast<bool>(condition), 0)
#else
#define ANSI_LOOPS
#define ANSI_NOINLINE
#define ANSI_RARE(condition) (condition)
#endif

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

ANSI_INLINE int32_t wrap16(int64_t v)
{
    const uint32_t low = static_cast<uint32_t>(v) & 0xFFFFu;
    return low >= 0x8000u ? static_cast<int32_t>(low) - 0x10000 : static_cast<int32_t>(low);
}

ANSI_INLINE bool is_digit(uint8_t b) { return static_cast<uint8_t>(b - '0') < 10; }
bool modern(const ansi_state& s) { return s.reading == ansi_reading::modern; }

// Reverse video: the background's colour and blink as the foreground and
// bold, and the other way round.
constexpr uint8_t reversed(uint8_t pen) { return static_cast<uint8_t>(pen << 4 | pen >> 4); }

int64_t floor_divide(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// ---- Rows, cells and the window, on the state (the rare steps').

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
void store_cell(ansi_state& s, uint8_t glyph)
{
    const int64_t address =
        int64_t{s.row} * PAGE_ROW_BYTES + int64_t{s.column} * PAGE_CELL_BYTES;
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

// ---- Colours.

void follow_pen(ansi_state& s)
{
    s.attribute = s.reverse ? reversed(s.pen) : s.pen;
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

// ---- Erasing, on the state (the rare steps').

int32_t screen_top(int32_t row) { return row < PICTURE_SCREEN_ROWS ? 0 : row - (PICTURE_SCREEN_ROWS - 1); }

constexpr int32_t ERASE_TO_END = 0;
constexpr int32_t ERASE_TO_START = 1;
constexpr int32_t ERASE_ALL = 2;

// The modern J's erasing, as 0J, 1J and 2J ask; every other value only
// homes, as the exact J does (the engine homes).
void erase_screen(ansi_state& s, int32_t how)
{
    const int32_t top = screen_top(s.row);
    const int32_t bottom = top + PICTURE_SCREEN_ROWS - 1;
    if (how == ERASE_TO_END) {
        erase_cells(s, s.row, s.column, PAGE_COLUMNS - 1);
        erase_rows(s, int64_t{s.row} + 1, bottom);
    } else if (how == ERASE_TO_START) {
        erase_rows(s, top, int64_t{s.row} - 1);
        erase_cells(s, s.row, 0, s.column);
    } else if (how == ERASE_ALL) {
        erase_rows(s, 0, s.highest_stored_row);
    }
}

// K. The exact one clears characters to the row's end and keeps the
// attributes; the modern one erases to the row's end, to its start, or the
// whole row, as 0K, 1K and 2K ask.
void erase_line(ansi_state& s, int32_t how)
{
    if (!modern(s)) {
        if (uint8_t* cells = row_cells(s, s.row)) {
            for (int c = s.column; c < PAGE_COLUMNS; ++c) cells[c * PAGE_CELL_BYTES] = 0;
        }
        return;
    }
    if (how == ERASE_TO_END) erase_cells(s, s.row, s.column, PAGE_COLUMNS - 1);
    if (how == ERASE_TO_START) erase_cells(s, s.row, 0, s.column);
    if (how == ERASE_ALL) erase_cells(s, s.row, 0, PAGE_COLUMNS - 1);
}

// ---- Sequences: what the readings share.

// A parameter's value after one more digit, digits having come before it.
ANSI_INLINE uint32_t with_digit(uint32_t value, int digits, uint8_t b)
{
    return digits < MAX_DIGITS ? value * 10 + static_cast<uint32_t>(b - '0') : value;
}

// A parameter read whole: kept as parameters[count] while the reading
// keeps more. Returns whether it was.
ANSI_INLINE bool keep_parameter(ansi_state& s, int& count, int32_t value, bool given)
{
    const int limit = modern(s) ? ANSI_MODERN_PARAMETERS : ANSI_EXACT_PARAMETERS;
    if (count >= limit) return false;
    s.parameters[count] = value;
    s.given[count] = given;
    ++count;
    return true;
}

constexpr uint8_t FIRST_PRIVATE = 0x3C;       // < = > ?
constexpr uint8_t LAST_PARAMETER_BYTE = 0x3F;
constexpr uint8_t FIRST_INTERMEDIATE = 0x20;  // 20h-2Fh
constexpr uint8_t LAST_INTERMEDIATE = 0x2F;

// Bytes the modern reading takes inside a sequence without ending it
// (parameter, private and intermediate bytes), and the ESC that drops it.
ANSI_INLINE bool continues_modern_sequence(uint8_t b)
{
    return (b >= FIRST_INTERMEDIATE && b <= LAST_PARAMETER_BYTE) || b == BYTE_ESC;
}

// Final bytes the quick modern reading leaves to the careful one: the bytes
// that continue a sequence, and t, whose colour is in all four parameters.
struct byte_set {
    bool has[256];
};

constexpr byte_set make_careful_finals()
{
    byte_set t{};
    for (int b = FIRST_INTERMEDIATE; b <= LAST_PARAMETER_BYTE; ++b) t.has[b] = true;
    t.has[BYTE_ESC] = true;
    t.has[static_cast<uint8_t>('t')] = true;
    return t;
}

constexpr byte_set CAREFUL_MODERN_FINALS = make_careful_finals();

ANSI_INLINE bool opens_string(uint8_t b)
{
    return b == ']' || b == 'P' || b == '_' || b == '^' || b == 'X';
}
ANSI_INLINE bool saves_or_restores(uint8_t b) { return b == '7' || b == '8'; }

// Whether the byte after ESC starts a sequence, as the byte it skips: any
// byte in the exact reading; in the modern one, any but those that open a
// string or save or restore the cursor.
template <ansi_reading R>
ANSI_INLINE bool skipped_byte(uint8_t b)
{
    return R == ansi_reading::exact || b == '[' || !(opens_string(b) || saves_or_restores(b));
}

// Whether a byte is drawn as a glyph at the start of a step (right after a
// carriage return the same, except that a carriage return and 1Ah are
// glyphs): a table, since the loops ask it of nearly every byte.
struct glyph_bytes {
    bool is_glyph[256];
};

constexpr glyph_bytes make_glyph_bytes()
{
    glyph_bytes t{};
    for (int b = 0; b < 256; ++b) t.is_glyph[b] = true;
    constexpr uint8_t NOT_GLYPHS[] = {
        BYTE_BACKSPACE,      BYTE_TAB, BYTE_LINE_FEED, BYTE_CARRIAGE_RETURN,
        BYTE_END_OF_PICTURE, BYTE_ESC, BYTE_NOTHING};
    for (uint8_t b : NOT_GLYPHS) t.is_glyph[b] = false;
    return t;
}

constexpr glyph_bytes GLYPHS = make_glyph_bytes();

// Whether the byte after a glyph ends its run; most runs end at an ESC.
ANSI_INLINE bool ends_run(uint32_t b) { return b <= BYTE_NOTHING && (b == BYTE_ESC || !GLYPHS.is_glyph[b]); }

// The parameters of one sequence as far as the final bytes need them: the
// first two (whether given, in the modern reading), how many were kept, and
// the SGR word its values make of the pen. The rare final bytes that need
// them all (SGR's 38 and 48, t) read them from the state.
struct parameters {
    int count = 0;
    int32_t first = 0;
    int32_t second = 0;
    bool first_given = true;
    bool second_given = true;
    uint32_t pen = 0;
};

// The quick steps take a step while at least this many bytes are left.
constexpr int FAST_LOOKAHEAD = 32;
// Glyphs a run takes one at a time before the SIMD body.
constexpr int HEAD_GLYPHS = 8;
// The head reads the byte after its last glyph.
static_assert(HEAD_GLYPHS + 1 <= GLYPH_BLOCK);
// Parameters past the second that the quick reading takes: with at most
// two digits to each parameter, the whole sequence then stays within the
// lookahead.
constexpr int QUICK_MORE_PARAMETERS = 6;

// The two commonest sequences, an SGR with one two-digit parameter (ddm)
// and one with a digit and then two (d;ddm), a third of all in pictures,
// are told by their shape at once, before the byte-by-byte reading; testing
// for more shapes than these costs the sequences that miss them more than
// it saves (measured). A shape is read from the bytes after ESC as one
// little-endian value: a byte that must be a digit has 0xF0 in the mask and
// 6 in the addend, any other byte 0xFF and 0, and the byte after ESC,
// which the exact reading skips unseen, 0 and 0 there and '[' in the
// modern reading (which tells CSI by it).
struct shape {
    uint64_t mask;
    uint64_t add;
    uint64_t bytes;
};

template <ansi_reading R>
constexpr shape csi_shape(uint64_t mask, uint64_t add, uint64_t bytes)
{
    if (R == ansi_reading::exact) return {mask << 8, add << 8, bytes << 8};
    return {mask << 8 | 0xFF, add << 8, bytes << 8 | '['};
}

template <ansi_reading R>
constexpr shape SHAPE_TWO_DIGITS_M = csi_shape<R>(0xFFF0F0, 0x0606, 0x6D3030);
template <ansi_reading R>
constexpr shape SHAPE_DIGIT_TWO_DIGITS_M = csi_shape<R>(0xFFF0F0FFF0, 0x0006060006, 0x6D30303B30);

// All the quick reading reads lies within the lookahead: the eight bytes of
// a shape after ESC; or up to two parameters and
// QUICK_MORE_PARAMETERS more, each of at most two digits and the byte after
// them (the last of which is the final byte); and the glyph run's head and
// body.
constexpr int SHAPE_READ_BYTES = 1 + sizeof(uint64_t);
static_assert(SHAPE_READ_BYTES <= FAST_LOOKAHEAD);
constexpr int QUICK_PARAMETER_BYTES = 3;
constexpr int QUICK_READ_BYTES = 2 + (2 + QUICK_MORE_PARAMETERS) * QUICK_PARAMETER_BYTES;
static_assert(QUICK_READ_BYTES <= FAST_LOOKAHEAD);
static_assert(GLYPH_BLOCK <= FAST_LOOKAHEAD);
static_assert(QUICK_MORE_PARAMETERS + 2 <= ANSI_EXACT_PARAMETERS);

// Eight bytes from p, the first in the lowest bits.
ANSI_INLINE uint64_t little_endian_at(const uint8_t* p)
{
    uint64_t value;
    std::memcpy(&value, p, sizeof value);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    value = __builtin_bswap64(value);
#endif
    return value;
}

// Whether the bytes have the shape: a byte d has d & (d + 6) with 0x3 in its
// high half exactly when d is a digit (0x2A-0x2F and 0x3A-0x3F fall out),
// and a carry out of a byte comes only from 0xFA-0xFF, no digit.
ANSI_INLINE bool has_shape(uint64_t bytes, const shape& form)
{
    return ((bytes & (bytes + form.add)) & form.mask) == form.bytes;
}

// The digit in byte n of the value.
ANSI_INLINE uint32_t digit_at(uint64_t bytes, int n)
{
    return static_cast<uint32_t>(bytes >> (8 * n)) & 0x0F;
}

// One parameter of one or two digits at q, which holds a digit: its value,
// and c and q become the byte after it and its place. False for a third
// digit, which the careful reading takes.
ANSI_INLINE bool digits_at(const uint8_t*& q, uint32_t& c, uint32_t& value)
{
    value = c - '0';
    const uint32_t d = q[1];
    if (d - '0' >= 10) {
        c = d;
        q += 1;
        return true;
    }
    value = value * 10 + (d - '0');
    c = q[2];
    q += 2;
    return c - '0' >= 10;
}

// The SGR word's entry for a value of one or two digits.
template <ansi_reading R>
ANSI_INLINE uint32_t apply_short_sgr(uint32_t pen, uint32_t value)
{
    return apply_sgr(pen, SGR_TABLES[static_cast<int>(R)].value[value]);
}
static_assert(SGR_VALUES >= 100);

// The attribute glyphs get for each pen and reverse.
struct glyph_attributes {
    uint8_t of[(SGR_PEN | SGR_REVERSE) + 1];
};

constexpr glyph_attributes make_glyph_attributes()
{
    glyph_attributes t{};
    for (uint32_t pen = 0; pen <= SGR_PEN; ++pen) {
        t.of[pen] = static_cast<uint8_t>(pen);
        t.of[pen | SGR_REVERSE] = reversed(static_cast<uint8_t>(pen));
    }
    return t;
}

constexpr glyph_attributes GLYPH_ATTRIBUTES = make_glyph_attributes();


// ---- The phases: a step in progress read a byte at a time, on the state
// alone, for a step cut by the end of a piece and the modern reading's
// sequences of later art. What acts on the cursor or the page they leave to
// the engine.

// What one byte does in the phase the step stands in.
enum class phase_act : uint8_t {
    taken,           // read, nothing more to do
    again,           // the phase changed: the byte is read again in the new one
    final_byte,      // ends the sequence: the engine carries it out
    save_cursor,     // the modern ESC 7 and ESC 8
    restore_cursor,
    glyph,           // a CR or 1Ah after a CR
    step,            // starts a step in the ground phase: the steps take it
};

void begin_sequence(ansi_state& s)
{
    s.phase = ansi_phase::sequence;
    s.sequence_flags = 0;
    s.count = 0;
    s.value = 0;
    s.digits = 0;
}

void add_digit(ansi_state& s, uint8_t b)
{
    s.value = with_digit(s.value, s.digits, b);
    ++s.digits;
}

void end_parameter(ansi_state& s)
{
    keep_parameter(s, s.count, wrap16(s.value & 0xFFFFu), s.digits > 0);
    s.value = 0;
    s.digits = 0;
}

// The final byte ends the step.
phase_act final_byte(ansi_state& s)
{
    s.phase = ansi_phase::ground;
    return phase_act::final_byte;
}

// The exact rules: digits and ';' after a first digit, then any byte ends.
phase_act exact_sequence_byte(ansi_state& s, uint8_t b)
{
    if (s.phase == ansi_phase::sequence && !is_digit(b)) return final_byte(s);
    s.phase = ansi_phase::parameters;
    if (is_digit(b)) {
        add_digit(s, b);
        return phase_act::taken;
    }
    end_parameter(s);
    return b == ';' ? phase_act::taken : final_byte(s);
}

// The modern reading: parameter bytes 30h-3Fh and intermediates 20h-2Fh,
// then a final byte; a sequence with private, ':' or intermediate bytes is
// consumed and does nothing.
phase_act modern_sequence_byte(ansi_state& s, uint8_t b)
{
    if (is_digit(b)) {
        add_digit(s, b);
    } else if (b == ';') {
        // An empty first parameter is later art's.
        if (s.count == 0 && s.digits == 0) s.later_art |= LATER_ART_SEQUENCES;
        end_parameter(s);
    } else if (b == ':') {
        s.sequence_flags |= SEQUENCE_SUBPARAMETER;
    } else if (b >= FIRST_PRIVATE && b <= LAST_PARAMETER_BYTE) {
        s.sequence_flags |= SEQUENCE_PRIVATE;
    } else if (b >= FIRST_INTERMEDIATE && b <= LAST_INTERMEDIATE) {
        s.sequence_flags |= SEQUENCE_INTERMEDIATE;
    } else if (b == BYTE_ESC) {
        s.phase = ansi_phase::escape;  // the unfinished sequence is dropped
        return phase_act::taken;
    } else {
        if (s.digits > 0 || s.count > 0) end_parameter(s);
        if (s.sequence_flags == 0) return final_byte(s);
        s.phase = ansi_phase::ground;
        s.later_art |= LATER_ART_SEQUENCES;
        return phase_act::taken;
    }
    s.phase = ansi_phase::parameters;
    return phase_act::taken;
}

// The byte after ESC. The exact reading skips it unseen; the modern one
// knows CSI, the strings, and ESC 7 and 8, and skips any other.
phase_act escape_byte(ansi_state& s, uint8_t b)
{
    if (!modern(s) || skipped_byte<ansi_reading::modern>(b)) {
        begin_sequence(s);
        return phase_act::taken;
    }
    s.later_art |= LATER_ART_SEQUENCES;
    s.phase = ansi_phase::ground;
    if (b == '7') return phase_act::save_cursor;
    if (b == '8') return phase_act::restore_cursor;
    s.phase = ansi_phase::string;
    return phase_act::taken;
}

phase_act string_byte(ansi_state& s, uint8_t b)
{
    if (b == BYTE_BELL) s.phase = ansi_phase::ground;
    if (b == BYTE_ESC) s.phase = ansi_phase::string_escape;
    if (b == BYTE_END_OF_PICTURE) s.phase = ansi_phase::ended;
    return phase_act::taken;
}

// One byte in the phase the step stands in.
phase_act read_in_phase(ansi_state& s, uint8_t b)
{
    switch (s.phase) {
    case ansi_phase::ground:
        if (b != BYTE_ESC) return phase_act::step;
        s.phase = ansi_phase::escape;
        return phase_act::taken;
    case ansi_phase::after_return:
        // A CR or 1Ah after a CR is a glyph; any other byte an ordinary step.
        s.phase = ansi_phase::ground;
        return b == BYTE_CARRIAGE_RETURN || b == BYTE_END_OF_PICTURE ? phase_act::glyph
                                                                     : phase_act::again;
    case ansi_phase::escape: return escape_byte(s, b);
    case ansi_phase::sequence:
    case ansi_phase::parameters:
        return modern(s) ? modern_sequence_byte(s, b) : exact_sequence_byte(s, b);
    case ansi_phase::string: return string_byte(s, b);
    case ansi_phase::string_escape:
        if (b == '\\') {
            s.phase = ansi_phase::ground;
            return phase_act::taken;
        }
        s.phase = ansi_phase::escape;  // the ESC starts a sequence of its own
        return phase_act::again;
    case ansi_phase::ended: break;
    }
    return phase_act::taken;
}

// ---- The engine.

// What a feed stores into: no page (the rows only counted), a page whose
// rows outside it are dropped, or a window whose owner moves it.
enum class target : uint8_t { none, page, window };

template <ansi_reading R, target T>
class engine {
public:
    static constexpr bool MODERN = R == ansi_reading::modern;
    static constexpr bool Store = T != target::none;

    engine(ansi_state& state, uint8_t* scratch_row) : s(state), scratch(scratch_row) { load(); }

    // Steps from p in the ground phase: the quick ones while FAST_LOOKAHEAD
    // bytes are left, then the careful ones. Returns the end of the piece,
    // or an ESC whose sequence is left to the phases.
    ANSI_INLINE const uint8_t* steps(const uint8_t* p, const uint8_t* end)
    {
        const uint8_t* const fast_end = end - p > FAST_LOOKAHEAD ? end - FAST_LOOKAHEAD : p;
        // The tests come in the order of how often the cases come in pictures.
        while (p < fast_end) {
            const uint8_t b = *p;
            if (b == BYTE_ESC) {
                const uint8_t* next = quick_sequence(p);
                if (ANSI_RARE(next == nullptr)) {
                    next = careful_sequence(p, end);
                    if (next == nullptr) return p;
                }
                p = next;
            } else if (GLYPHS.is_glyph[b]) {
                p = glyph_run<true>(p, end);
            } else if (b == BYTE_CARRIAGE_RETURN && p[1] == BYTE_LINE_FEED) {
                // The usual line end, as one step: the carriage return does
                // nothing and the line feed that follows it is an ordinary
                // step.
                new_line();
                p += 2;
            } else {
                p = control_byte(p, end);
            }
        }
        while (p < end && s.phase == ansi_phase::ground) {
            const uint8_t b = *p;
            if (b == BYTE_ESC) {
                const uint8_t* next = careful_sequence(p, end);
                if (next == nullptr) return p;
                p = next;
            } else if (GLYPHS.is_glyph[b]) {
                p = glyph_run<false>(p, end);
            } else {
                p = control_byte(p, end);
            }
        }
        return p;
    }


    // The engine's copy back into the state.
    ANSI_INLINE void save()
    {
        s.row = row;
        s.column = column;
        take_pen(s, pen);
    }

private:
    // The phase, the window, the highest row and the rest stay in the
    // state: the steps meet them only at a row's change or a rare step, and
    // registers are few.
    ansi_state& s;
    int32_t row;
    int32_t column;
    // The SGR word: the pen and what SGR notes with it. The exact reading's
    // is the attribute itself, as its SGR touches no other bit; the modern
    // one's gives the attribute through a table, for each run of glyphs
    // (one register fewer in the loops, where every one counts).
    uint32_t pen;
    // The cursor row's cells: in the page when the window holds the row;
    // else nullptr, where a store takes put_glyph's far way, which asks the
    // window's owner or drops it; or, where no store can reach a cell or
    // notes it (no page, or the exact reading with no owner), the scratch
    // row, where stores are dropped at the speed of any other.
    uint8_t* cells;
    // The caller's: an array in the engine would keep the whole engine in
    // memory, its address being taken.
    uint8_t* scratch;

    ANSI_INLINE void load()
    {
        row = s.row;
        column = s.column;
        pen = pen_of(s);
        cells = cells_of(row);
    }

    // A rare step on the state: the engine's copy goes there first and is
    // read back after, the window too (the owner may have moved it).
    template <typename Step>
    ANSI_INLINE void on_state(Step step)
    {
        save();
        step(s);
        load();
    }

    // ---- Rows and cells.

    // Whether rows outside the window take the far way.
    static constexpr bool FAR_ROWS = T == target::window || (T == target::page && MODERN);

    ANSI_INLINE bool row_in_reach() const { return !FAR_ROWS || cells != nullptr; }

    ANSI_INLINE uint8_t* cells_of(int32_t picture_row)
    {
        const int64_t in_page = int64_t{picture_row} - s.page_first_row;
        if (Store && static_cast<uint64_t>(in_page) < static_cast<uint64_t>(s.page_rows))
            return s.page + in_page * PAGE_ROW_BYTES;
        return FAR_ROWS ? nullptr : scratch;
    }

    // Rows are 16-bit in the exact reading, held within the limit in the
    // modern one; the highest row and the row's cells follow every change.
    ANSI_INLINE void set_row(int64_t to)
    {
        row = MODERN ? static_cast<int32_t>(
                           std::clamp<int64_t>(to, -ANSI_MODERN_ROW_LIMIT, ANSI_MODERN_ROW_LIMIT))
                     : wrap16(to);
        if (row > s.highest_row) s.highest_row = row;
        cells = cells_of(row);
    }

    ANSI_INLINE void new_line()
    {
        column = 0;
        set_row(int64_t{row} + 1);
    }

    // The cursor row takes cells: the modern J erases to the lowest-down row
    // that did. Kept in the state, at each run: measured cheaper than a flag
    // in a register noted at each change of row, as registers are few in
    // the loops.
    ANSI_INLINE void note_stored()
    {
        if (MODERN && Store && row > s.highest_stored_row) s.highest_stored_row = row;
    }

    // One glyph step with no assumption about the column: stored where its
    // cell lies, and a wrap only when the column becomes exactly 80.
    ANSI_INLINE void put_glyph(uint8_t glyph)
    {
        const bool in_row = static_cast<uint32_t>(column) < static_cast<uint32_t>(PAGE_COLUMNS);
        if (Store && in_row && row_in_reach()) {
            cells[column * PAGE_CELL_BYTES] = glyph;
            cells[column * PAGE_CELL_BYTES + 1] = static_cast<uint8_t>(glyph_attribute());
            note_stored();
        } else if (Store && (!in_row || T == target::window)) {
            // A column outside the row reaches the rows around it; a row
            // outside the window is asked of its owner. (A row outside a
            // page with no owner drops the cell.)
            on_state([glyph](ansi_state& state) { store_cell(state, glyph); });
        }
        column = wrap16(column + 1);
        if (column == PAGE_COLUMNS) new_line();
    }

    // ---- Runs of glyphs.

    // The scalar head of a run: its first glyphs one at a time, where the
    // processor predicts the run's end and goes on at once. Most runs are
    // short and end here. Ahead tells that at least GLYPH_BLOCK bytes are
    // left from p. True when the run has ended; p is where the head stopped.
    template <bool Ahead>
    ANSI_INLINE bool glyph_run_head(const uint8_t*& p, const uint8_t* end)
    {
        if (!((Ahead || end - p >= GLYPH_BLOCK) &&
              static_cast<uint32_t>(column) < static_cast<uint32_t>(PAGE_COLUMNS) &&
              row_in_reach()))
            return false;
        note_stored();
        uint8_t* row_cells = cells;
        const uint32_t attribute_high = glyph_attribute() << 8;
        uint32_t b = *p;
        intptr_t at = column;
        // Unrolled, as render_ansi's was: a loop of eight measured slower.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC unroll 8
#endif
        for (int i = 0; i < HEAD_GLYPHS; ++i) {
            const uint16_t value = static_cast<uint16_t>(attribute_high | b);
            std::memcpy(row_cells + at * PAGE_CELL_BYTES, &value, PAGE_CELL_BYTES);
            ++p;
            b = *p;
            if (++at == PAGE_COLUMNS) {
                new_line();
                if (ends_run(b)) return true;
                if (!row_in_reach()) return false;
                note_stored();
                row_cells = cells;
                at = 0;
            } else if (ends_run(b)) {
                column = static_cast<int32_t>(at);
                return true;
            }
        }
        column = static_cast<int32_t>(at);
        return false;
    }

#if ANSI_USE_SSE2
    // The SIMD body of a run: sixteen bytes at a time while the column is
    // within 0 to 79, up to the row's end at most. True when the run has
    // ended; p is where the body stopped.
    ANSI_INLINE bool glyph_run_body(const uint8_t*& p, const uint8_t* end)
    {
        const __m128i attributes = _mm_set1_epi8(static_cast<char>(glyph_attribute()));
        while (end - p >= GLYPH_BLOCK &&
               static_cast<uint32_t>(column) < static_cast<uint32_t>(PAGE_COLUMNS) &&
               row_in_reach()) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const int n = std::min(glyphs_before_stop(bytes), PAGE_COLUMNS - column);
            if (Store && n > 0) {
                store_cells(cells + column * PAGE_CELL_BYTES, p, bytes, attributes, n);
                note_stored();
            }
            p += n;
            column += n;
            if (column == PAGE_COLUMNS) {
                new_line();
            } else if (n < GLYPH_BLOCK) {
                return true;
            }
        }
        return false;
    }
#endif

    // A run of glyph steps from p, which holds a glyph; returns where the run
    // ends (the first byte that is no glyph at the start of a step, or the
    // end). Ahead tells that at least GLYPH_BLOCK bytes are left from p.
    template <bool Ahead>
    ANSI_INLINE const uint8_t* glyph_run(const uint8_t* p, const uint8_t* end)
    {
        if (glyph_run_head<Ahead>(p, end)) return p;
#if ANSI_USE_SSE2
        if (glyph_run_body(p, end)) return p;
#endif
        while (p < end && GLYPHS.is_glyph[*p]) put_glyph(*p++);
        return p;
    }

    // ---- Final bytes.

    ANSI_INLINE void note_later_art(uint8_t bits) { pen |= uint32_t{bits} << SGR_LATER_ART_SHIFT; }

    ANSI_INLINE uint32_t glyph_attribute() const
    {
        return MODERN ? GLYPH_ATTRIBUTES.of[pen & (SGR_PEN | SGR_REVERSE)] : pen;
    }

    ANSI_INLINE void save_cursor()
    {
        s.saved_row = row;
        s.saved_column = column;
    }

    ANSI_INLINE void restore_cursor()
    {
        column = s.saved_column;
        set_row(s.saved_row);
    }

    // H, F (and the modern f): a row counted from the screen's top, and a
    // column.
    ANSI_INLINE void position_cursor(const parameters& list)
    {
        const int32_t top = screen_top(row);
        if (list.count == 0) {
            column = 0;
            set_row(top);
            return;
        }
        const int32_t to_row = list.first_given ? list.first : DEFAULT_COUNT;
        const int32_t to_column = list.second_given ? list.second : DEFAULT_COUNT;
        column = list.count >= 2 ? wrap16(to_column - 1) : 0;
        set_row(int64_t{top} + to_row - 1);
    }

    ANSI_INLINE void set_attributes(const parameters& list)
    {
        uint32_t word = list.pen;
        if (MODERN && list.count == 0) word = apply_short_sgr<R>(word, 0);  // ESC[m is ESC[0m
        if (ANSI_RARE(MODERN && (word & SGR_EXTENDED) != 0)) {
            // 38 or 48: the colour is in the parameters after it.
            on_state([](ansi_state& state) { ::set_attributes(state); });
            return;
        }
        pen = word;
    }

    // K. The exact one, the commoner, clears the characters of the cursor's
    // row from the column on, here (the column is within 0-79 by now).
    ANSI_INLINE void clear_line(const parameters& list)
    {
        if (!MODERN && row_in_reach()) {
            for (int c = column; c < PAGE_COLUMNS; ++c) cells[c * PAGE_CELL_BYTES] = 0;
            return;
        }
        const int32_t how = list.count > 0 && list.first_given ? list.first : ERASE_TO_END;
        on_state([how](ansi_state& state) { erase_line(state, how); });
    }

    ANSI_INLINE void clear_screen(const parameters& list)
    {
        if (MODERN) {
            const int32_t how = list.count > 0 && list.first_given ? list.first : ERASE_TO_END;
            on_state([how](ansi_state& state) { erase_screen(state, how); });
            if (how == ERASE_TO_END || how == ERASE_TO_START) return;
        }
        column = 0;
        set_row(0);
    }

    // What a final byte does, in the exact rules' order: the column's moves
    // and clamps act for every final byte, then the rest. The one place every
    // sequence is carried out, whichever way read it.
    ANSI_INLINE void apply_final(uint8_t final_byte, const parameters& list)
    {
        const int32_t amount = list.count > 0 && list.first_given ? list.first : DEFAULT_COUNT;

        // Cursor right, clamp right, cursor left, clamp left.
        if (final_byte == 'C') column = wrap16(int64_t{column} + amount);
        if (column > PAGE_COLUMNS - 1) column = PAGE_COLUMNS - 1;
        if (final_byte == 'D') column = wrap16(int64_t{column} - amount);
        if (column < 0) column = 0;

        // Set attributes: by far the commonest, so tested first.
        if (final_byte == 'm') {
            set_attributes(list);
            return;
        }
        switch (final_byte) {
        case 'A': set_row(int64_t{row} - amount); break;  // cursor up
        case 'B': set_row(int64_t{row} + amount); break;  // cursor down
        case 's': save_cursor(); break;
        case 'u': restore_cursor(); break;
        case 'J': clear_screen(list); break;
        case 'K': clear_line(list); break;
        case 'H':
        case 'F': position_cursor(list); break;
        case 'f':
            if (MODERN) position_cursor(list);
            break;
        case 't':  // the colour is in all four parameters
            if (MODERN) on_state([](ansi_state& state) { true_colour(state); });
            break;
        default: break;
        }
    }

    // ---- Sequences, quick and careful.

    // Reads the parameter after a ';' at q into value, leaving c its next
    // byte. An empty parameter is 0 in the exact reading; the modern reading
    // tells it from 0, so there it takes the careful way (false), as do
    // digits too long for the quick one.
    ANSI_INLINE bool next_quick_parameter(const uint8_t*& q, uint32_t& c, uint32_t& value) const
    {
        c = *++q;
        if (c - '0' < 10) return digits_at(q, c, value);
        value = 0;
        return !MODERN;
    }

    // Reads an escape sequence from p (the ESC) while at least
    // FAST_LOOKAHEAD bytes are left from p, when its parameters are few and
    // short: fills list and returns the place of the final byte, or nullptr
    // to have the careful reading take the sequence. Changes nothing but
    // list.
    ANSI_INLINE const uint8_t* read_sequence_quickly(const uint8_t* p, parameters& list) const
    {
        const uint64_t ahead = little_endian_at(p + 1);
        list.pen = pen;
        if (has_shape(ahead, SHAPE_TWO_DIGITS_M<R>)) {
            list.count = 1;
            list.pen = apply_short_sgr<R>(pen, digit_at(ahead, 1) * 10 + digit_at(ahead, 2));
            return p + 4;
        }
        if (has_shape(ahead, SHAPE_DIGIT_TWO_DIGITS_M<R>)) {
            list.count = 2;
            const uint32_t second = digit_at(ahead, 3) * 10 + digit_at(ahead, 4);
            list.pen = apply_short_sgr<R>(apply_short_sgr<R>(pen, digit_at(ahead, 1)), second);
            return p + 6;
        }
        if (!skipped_byte<R>(p[1])) return nullptr;
        const uint8_t* q = p + 2;
        uint32_t c = *q;
        if (c - '0' < 10) {
            uint32_t value;
            if (!digits_at(q, c, value)) return nullptr;
            list.pen = apply_short_sgr<R>(list.pen, value);
            list.first = static_cast<int32_t>(value);
            list.count = 1;
            if (c == ';') {
                if (!next_quick_parameter(q, c, value)) return nullptr;
                list.pen = apply_short_sgr<R>(list.pen, value);
                list.second = static_cast<int32_t>(value);
                list.count = 2;  // the final bytes ask no more than "two or more"
                for (int more = 0; c == ';'; ++more) {
                    if (more == QUICK_MORE_PARAMETERS) return nullptr;
                    if (!next_quick_parameter(q, c, value)) return nullptr;
                    list.pen = apply_short_sgr<R>(list.pen, value);
                }
            }
        }
        return q;
    }

    // An escape sequence from p (the ESC) while at least FAST_LOOKAHEAD
    // bytes are left: read quickly when its shape allows, carried out as the
    // careful reading does. Returns the place after the final byte, or
    // nullptr to have the careful reading take the sequence (from the start:
    // nothing has been changed yet).
    ANSI_INLINE const uint8_t* quick_sequence(const uint8_t* p)
    {
        parameters list;
        const uint8_t* q = read_sequence_quickly(p, list);
        if (q == nullptr) return nullptr;
        // The commonest final bytes come as constants, so that the compiler
        // drops the steps that cannot act for each. The modern reading's
        // colours that need every parameter, and its own bytes, take the
        // careful way.
        switch (*q) {
        case 'm':
            if (ANSI_RARE(MODERN && (list.pen & SGR_EXTENDED) != 0)) return nullptr;
            apply_final('m', list);
            break;
        case 's': apply_final('s', list); break;
        case 'C': apply_final('C', list); break;
        case 'u': apply_final('u', list); break;
        case 'H': apply_final('H', list); break;
        default:
            if (ANSI_RARE(MODERN && CAREFUL_MODERN_FINALS.has[*q])) return nullptr;
            apply_final(*q, list);
            break;
        }
        return q + 1;
    }

    // One parameter read whole by the careful reading: kept in the state as
    // well, for the final bytes that read them all.
    ANSI_INLINE void add_parameter(parameters& list, uint32_t value)
    {
        const int32_t p = wrap16(value & 0xFFFFu);
        const int index = list.count;
        if (!keep_parameter(s, list.count, p, true)) return;
        if (index == 0) list.first = p;
        if (index == 1) list.second = p;
        if (const sgr_entry* entry = sgr_entry_of(SGR_TABLES[static_cast<int>(R)], p))
            list.pen = apply_sgr(list.pen, *entry);
    }

    // An escape sequence from p, which holds the ESC, testing for the end
    // of the piece before every read. Returns the place after its final
    // byte, or nullptr to leave the sequence to the phases: the piece ends
    // inside it, or, in the modern reading, it holds an empty parameter or
    // bytes of later art.
    ANSI_INLINE const uint8_t* careful_sequence(const uint8_t* p, const uint8_t* end)
    {
        if (end - p <= 2 || !skipped_byte<R>(p[1])) return nullptr;
        const uint8_t* q = p + 2;
        parameters list;
        list.pen = pen;
        // The exact reading reads parameters only after a first digit.
        if (MODERN || is_digit(*q)) {
            for (;;) {
                uint32_t value = 0;
                int digits = 0;
                for (; q < end && is_digit(*q); ++q, ++digits) value = with_digit(value, digits, *q);
                if (q >= end) return nullptr;
                if (digits == 0 && list.count == 0 && *q != ';') break;  // none at all
                if (MODERN && digits == 0) return nullptr;
                add_parameter(list, value);
                if (*q != ';') break;
                ++q;
            }
            if (MODERN && continues_modern_sequence(*q)) return nullptr;
        }
        s.count = list.count;
        apply_final(*q, list);
        return q + 1;
    }

    // ---- Control bytes.

    // A step at a byte that is neither glyph nor ESC: carriage return, line
    // feed, backspace, tab, 1Ch, or 1Ah, the end of the picture. A carriage
    // return at the end of the piece leaves the byte after it to the next.
    ANSI_INLINE const uint8_t* control_byte(const uint8_t* p, const uint8_t* end)
    {
        switch (*p) {
        case BYTE_CARRIAGE_RETURN:
            // The next byte is handled as if it had stood first, except that
            // a carriage return or 1Ah there is a glyph. The carriage return
            // itself does nothing, so any other byte simply starts the next
            // step.
            if (++p == end) {
                s.phase = ansi_phase::after_return;
                return p;
            }
            if (*p == BYTE_CARRIAGE_RETURN || *p == BYTE_END_OF_PICTURE) put_glyph(*p++);
            return p;
        case BYTE_LINE_FEED: new_line(); return p + 1;
        case BYTE_END_OF_PICTURE: s.phase = ansi_phase::ended; return end;
        case BYTE_BACKSPACE: column = wrap16(column - 2); return p + 1;
        default:  // tab, 1Ch
            return p + 1;
        }
    }

    // ---- The phases' acts (read_in_phase below reads the rest).

    // A sequence read by the phases, carried out as the others are.
    ANSI_INLINE void end_sequence(uint8_t final_byte)
    {
        parameters list;
        list.count = s.count;
        if (s.count > 0) {
            list.first = s.parameters[0];
            list.first_given = !MODERN || s.given[0];
        }
        if (s.count > 1) {
            list.second = s.parameters[1];
            list.second_given = !MODERN || s.given[1];
        }
        list.pen = pen;
        if (final_byte == 'm') {
            const sgr_table& table = SGR_TABLES[static_cast<int>(R)];
            for (int i = 0; i < s.count; ++i) {
                if (const sgr_entry* entry = sgr_entry_of(table, s.parameters[i]))
                    list.pen = apply_sgr(list.pen, *entry);
            }
        }
        apply_final(final_byte, list);
    }

public:
    // What the phases leave to the engine, with the byte that asks it.
    ANSI_INLINE void act(phase_act what, uint8_t byte)
    {
        switch (what) {
        case phase_act::final_byte: end_sequence(byte); break;
        case phase_act::save_cursor: save_cursor(); break;
        case phase_act::restore_cursor: restore_cursor(); break;
        case phase_act::glyph: put_glyph(byte); break;
        default: break;
        }
    }
};

// The steps and the phases are functions of their own, so that the phases'
// code does not come between the steps' loops.
template <ansi_reading R, target T>
ANSI_LOOPS const uint8_t* run_steps(ansi_state& s, const uint8_t* p, const uint8_t* end)
{
    uint8_t scratch_row[PAGE_ROW_BYTES];
    engine<R, T> e(s, scratch_row);
    p = e.steps(p, end);
    e.save();
    return p;
}

// Bytes from p through the phases until the step in progress is done or
// the piece ends: on the state alone, an engine only for a byte that acts.
template <ansi_reading R, target T>
ANSI_NOINLINE const uint8_t* run_phases(ansi_state& s, const uint8_t* p, const uint8_t* end)
{
    do {
        const phase_act what = read_in_phase(s, *p);
        if (what == phase_act::step) break;
        if (what != phase_act::taken && what != phase_act::again) {
            uint8_t scratch_row[PAGE_ROW_BYTES];
            engine<R, T> e(s, scratch_row);
            e.act(what, *p);
            e.save();
        }
        if (what != phase_act::again) ++p;
    } while (p < end && s.phase != ansi_phase::ground && s.phase != ansi_phase::ended);
    return p;
}

template <ansi_reading R, target T>
void feed_with(ansi_state& s, const uint8_t* p, const uint8_t* end)
{
    while (p < end && s.phase != ansi_phase::ended) {
        if (s.phase == ansi_phase::ground) p = run_steps<R, T>(s, p, end);
        if (p < end && s.phase != ansi_phase::ended) p = run_phases<R, T>(s, p, end);
    }
}

template <ansi_reading R>
void feed_in(ansi_state& s, target into, const uint8_t* data, size_t length)
{
    const uint8_t* const end = data + length;
    switch (into) {
    case target::none: feed_with<R, target::none>(s, data, end); break;
    case target::page: feed_with<R, target::page>(s, data, end); break;
    case target::window: feed_with<R, target::window>(s, data, end); break;
    }
}

}  // namespace

void ansi_start(ansi_state& state, ansi_reading reading, uint8_t* page, int32_t page_rows)
{
    // A copy of a fresh state: building one in place clears it byte by
    // byte first, which costs more than many small pictures take to read.
    static const ansi_state FRESH{};
    state = FRESH;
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
    if (length == 0 || s.phase == ansi_phase::ended) return;
    const target into = s.page == nullptr          ? target::none
                        : s.move_window == nullptr ? target::page
                                                   : target::window;
    if (s.reading == ansi_reading::modern) feed_in<ansi_reading::modern>(s, into, data, length);
    else feed_in<ansi_reading::exact>(s, into, data, length);
}
