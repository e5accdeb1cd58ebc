// The ANSI interpreter.
//
// One pass over the data in steps; each step handles one byte, or one escape
// sequence, and ends by raising the highest row to the cursor's row (done
// where the row changes, which comes to the same). All state lives in this
// call. Row and column are signed 16-bit values: every change to them goes
// through wrap16, which keeps the low 16 bits as the 16-bit machine would,
// without relying on signed overflow.
//
// The interpreter's rules are followed as written. What makes it fast,
// without changing what it stores or returns (tests/support/reference_render.h
// is a plain reading of the rules that the tests and the fuzzer compare it
// with):
//
// - The colour state is the attribute byte itself: its bits are foreground
//   (0-2), bold (3), background (4-6) and blink (7), so each SGR parameter is
//   an AND and an OR from a table, and "the attribute is recomputed" leaves
//   it as it is.
// - While at least FAST_LOOKAHEAD bytes are left, the steps read ahead
//   without testing for the end of the data at every byte (the quick loop);
//   the last bytes, and the rare sequences with a parameter of three digits
//   or more than eight parameters, take the careful path, which tests
//   before every read.
// - A run of glyphs from a column within 0 to 79 fills consecutive cells (a
//   wrap at 80 moves to the next row's first cell, which is the next cell of
//   the page): its first glyphs are stored one at a time, the rest sixteen
//   at a time with SSE2. The cursor row's place in the page is kept with
//   the row, since runs start far more often than the row changes.
// - The two commonest SGR sequences are told by their shape, from eight
//   bytes read at once, before the byte-by-byte reading.
// - The processor's branch prediction is the thing to serve: the common
//   cases come first and are tested with plain conditional branches. (Work
//   that makes the next step's place wait on arithmetic, such as finding a
//   sequence's end with SIMD or looking it up in a table of sequences
//   already seen, measured slower than branches the processor predicts;
//   a shape test is such a branch.) Changes here are timed back to back
//   against the previous interpreter over the corpus, with the machine's
//   other core idle and busy: the two favour different code.
#include "formats/ansi.h"

#include "formats/ansi_bytes.h"
#include "formats/ansi_glyph_cells.h"
#include "machine/colours.h"

#include <cstring>

namespace {

// The loops' speed depends on where their branches fall against the
// processor's 64-byte fetch blocks: measured up to 6% apart between the
// places the linker may put the function. Starting it on a block boundary
// (and keeping it a function of its own) makes that the same in every build.
#if defined(__GNUC__)
#define ANSI_LOOPS __attribute__((noinline, aligned(64)))
#else
#define ANSI_LOOPS
#endif


constexpr int MAX_PARAMETERS = 10;  // parameters past the tenth are read and ignored
constexpr int MAX_DIGITS = 5;       // digits past the fifth are read and ignored

constexpr uint8_t START_ATTRIBUTE = 0x07;  // light grey on black, bold and blink off

// Whether a byte is drawn as a glyph at the start of a step (right after a
// carriage return the same, except that a carriage return and 0x1A are
// glyphs). The loops ask only this; what any other byte does is told by the
// byte itself.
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

// SGR as attribute arithmetic: attribute = (attribute & keep) | set. Values
// from 48 up (and the negative ones) do nothing, like the gaps below 48.
constexpr int SGR_TABLE_SIZE = 100;  // every value of one or two digits
constexpr int SGR_NOTHING = 2;       // an index whose entry does nothing

struct sgr_table {
    uint8_t keep[SGR_TABLE_SIZE];
    uint8_t set[SGR_TABLE_SIZE];
};

constexpr sgr_table make_sgr_table()
{
    sgr_table t{};
    for (int p = 0; p < SGR_TABLE_SIZE; ++p) {
        t.keep[p] = 0xFF;
        t.set[p] = 0;
    }
    t.keep[0] = 0x00;  // foreground 7, background 0, bold off, blink off
    t.set[0] = START_ATTRIBUTE;
    t.set[1] = 0x08;  // bold
    t.set[5] = 0x80;  // blink
    for (int i = 0; i < 8; ++i) {
        t.keep[30 + i] = 0xF8;
        t.set[30 + i] = pc_colour_of_ansi(i);
        t.keep[40 + i] = 0x8F;
        t.set[40 + i] = static_cast<uint8_t>(pc_colour_of_ansi(i) << 4);
    }
    return t;
}

constexpr sgr_table SGR = make_sgr_table();

// The attribute after one SGR parameter whose table index is index.
ANSI_INLINE uint32_t apply_sgr(uint32_t attribute, int index)
{
    return (attribute & SGR.keep[index]) | SGR.set[index];
}

// The low 16 bits of v as a signed value.
ANSI_INLINE int16_t wrap16(int32_t v)
{
    const uint32_t low = static_cast<uint32_t>(v) & 0xFFFFu;
    return static_cast<int16_t>(low >= 0x8000u ? static_cast<int32_t>(low) - 0x10000
                                               : static_cast<int32_t>(low));
}

ANSI_INLINE bool is_digit(uint8_t b) { return static_cast<uint8_t>(b - '0') < 10; }

// Everything one call keeps. The 16-bit values are held in 32-bit variables
// (always within the 16-bit range, every change going through wrap16): when
// the compiler keeps one in memory for a while, it reads it back at the
// width it wrote it, which the processor forwards without a stall.
struct interpreter {
    const uint8_t* end;  // one past the last byte that may be read
    uint8_t* page;
    int32_t row = 0;
    int32_t column = 0;
    // The saved row (high half) and column (low half): "not set" reads as
    // the cursor's start. One value, since s and u are rare against the
    // registers the other steps need.
    uint32_t saved = 0;

    void save_cursor()
    {
        saved = static_cast<uint32_t>(row) << 16 | (static_cast<uint32_t>(column) & 0xFFFFu);
    }
    void restore_cursor()
    {
        row = wrap16(static_cast<int32_t>(saved >> 16));
        column = wrap16(static_cast<int32_t>(saved & 0xFFFFu));
    }
    uint32_t attribute = START_ATTRIBUTE;  // 0 to 255
    int32_t highest_row = 0;
    // The cursor row's cells in the page, or the scratch row when that row
    // lies outside the page (or there is no page): kept with the row, since
    // glyph runs start far more often than the row changes.
    uint8_t* cells = nullptr;
    uint8_t* scratch_row = nullptr;

    // After every change of the row: the highest row and the row's cells
    // follow it.
    void row_changed()
    {
        if (row > highest_row) highest_row = row;
        cells = page != nullptr && static_cast<uint32_t>(row) < static_cast<uint32_t>(PAGE_ROWS)
                    ? page + row * PAGE_ROW_BYTES
                    : scratch_row;
    }
};

// One glyph step with no assumption about the column: stored when its cell
// lies in the page, and a wrap only when the column becomes exactly 80.
template <bool Store>
ANSI_INLINE void put_glyph(interpreter& s, uint8_t glyph)
{
    if (Store) {
        const int32_t address = int32_t{s.row} * PAGE_ROW_BYTES + int32_t{s.column} * 2;
        if (static_cast<uint32_t>(address) < static_cast<uint32_t>(PAGE_BYTES)) {
            s.page[address] = glyph;
            s.page[address + 1] = s.attribute;
        }
    }
    s.column = wrap16(s.column + 1);
    if (s.column == PAGE_COLUMNS) {
        s.column = 0;
        s.row = wrap16(s.row + 1);
        s.row_changed();
    }
}

// Glyphs a run takes one at a time before the SIMD body.
constexpr int HEAD_GLYPHS = 8;
// Bytes the SIMD body reads at once.
constexpr int BODY_BLOCK = GLYPH_BLOCK;
// The head reads the byte after its last glyph.
static_assert(HEAD_GLYPHS + 1 <= BODY_BLOCK);

// The scalar head of a run: its first glyphs one at a time, where the
// processor predicts the run's end and goes on at once. Most runs are short
// and end here. Ahead tells that at least BODY_BLOCK bytes are left from p.
// True when the run has ended; p is where the head stopped.
template <bool Ahead>
ANSI_INLINE bool glyph_run_head(interpreter& s, const uint8_t*& p)
{
    if (!((Ahead || s.end - p >= BODY_BLOCK) &&
          static_cast<uint32_t>(s.column) < static_cast<uint32_t>(PAGE_COLUMNS)))
        return false;
    uint8_t* cells = s.cells;
    const uint32_t attribute_high = s.attribute << 8;
    uint32_t b = *p;
    intptr_t column = s.column;
    for (int i = 0; i < HEAD_GLYPHS; ++i) {
        const uint16_t value = static_cast<uint16_t>(attribute_high | b);
        std::memcpy(cells + column * 2, &value, 2);
        ++p;
        if (++column == PAGE_COLUMNS) {
            column = 0;
            s.row = wrap16(s.row + 1);
            s.row_changed();
            cells = s.cells;
        }
        b = *p;
        // Most runs end at an ESC.
        if (b <= BYTE_NOTHING && (b == BYTE_ESC || !GLYPHS.is_glyph[b])) {
            s.column = static_cast<int32_t>(column);
            return true;
        }
    }
    s.column = static_cast<int32_t>(column);
    return false;
}

#if ANSI_USE_SSE2
// The SIMD body of a run: sixteen bytes at a time, where the run's end has to
// be computed first, while the column is within 0 to 79 and the run fills
// consecutive cells. True when the run has ended; p is where the body
// stopped.
template <bool Store>
ANSI_INLINE bool glyph_run_body(interpreter& s, const uint8_t*& p)
{
    const __m128i attribute = _mm_set1_epi8(static_cast<char>(s.attribute));
    while (s.end - p >= BODY_BLOCK &&
           static_cast<uint32_t>(s.column) < static_cast<uint32_t>(PAGE_COLUMNS)) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int n = glyphs_before_stop(bytes);
        if (Store && n > 0) {
            const int32_t cell = int32_t{s.row} * PAGE_COLUMNS + s.column;
            if (cell >= 0 && cell + n <= PAGE_CELLS) {
                store_cells(s.page + cell * 2, p, bytes, attribute, n);
            } else {
                // Partly or wholly outside the page: only the cells inside.
                const int32_t first = cell < 0 ? 0 : cell;
                const int32_t last = cell + n > PAGE_CELLS ? PAGE_CELLS : cell + n;
                for (int32_t c = first; c < last; ++c) {
                    s.page[c * 2] = p[c - cell];
                    s.page[c * 2 + 1] = s.attribute;
                }
            }
        }
        p += n;
        const int column = s.column + n;  // below 96: at most one wrap
        if (column >= PAGE_COLUMNS) {
            s.column = static_cast<int16_t>(column - PAGE_COLUMNS);
            s.row = wrap16(s.row + 1);
            s.row_changed();
        } else {
            s.column = static_cast<int16_t>(column);
        }
        if (n < BODY_BLOCK) return true;
    }
    return false;
}
#endif

// The tail of a run: one glyph step at a time, near the end of the data or
// from a column outside 0 to 79 (and the whole body where there is no SIMD).
template <bool Store>
ANSI_INLINE const uint8_t* glyph_run_tail(interpreter& s, const uint8_t* p)
{
    while (p < s.end && GLYPHS.is_glyph[*p]) {
        put_glyph<Store>(s, *p);
        ++p;
    }
    return p;
}

// A run of glyph steps from p, which holds a glyph; returns where the run
// ends (the first byte that is no glyph at the start of a step, or the end).
// Ahead tells that at least BODY_BLOCK bytes are left from p.
template <bool Store, bool Ahead>
ANSI_INLINE const uint8_t* glyph_run(interpreter& s, const uint8_t* p)
{
    if (glyph_run_head<Ahead>(s, p)) return p;
#if ANSI_USE_SSE2
    if (glyph_run_body<Store>(s, p)) return p;
#endif
    return glyph_run_tail<Store>(s, p);
}

// The parameters of one escape sequence as far as they matter: the first
// two, how many there were (up to ten), and the attribute that SGR would give.
struct parameters {
    int count = 0;
    int32_t first = 0;
    int32_t second = 0;
    uint8_t sgr_attribute = START_ATTRIBUTE;
};

ANSI_INLINE void add_parameter(parameters& list, uint32_t value)
{
    const int16_t p = wrap16(static_cast<int32_t>(value & 0xFFFFu));
    if (list.count >= MAX_PARAMETERS) return;
    if (list.count == 0) list.first = p;
    if (list.count == 1) list.second = p;
    const int index = static_cast<uint16_t>(p) < SGR_TABLE_SIZE ? p : SGR_NOTHING;
    list.sgr_attribute = static_cast<uint8_t>(apply_sgr(list.sgr_attribute, index));
    ++list.count;
}

// Reads the parameters from q, which holds a digit, testing for the end
// before every read; returns the place of the final byte, or nullptr when
// the data ends first.
ANSI_INLINE const uint8_t* read_parameters(const uint8_t* q, const uint8_t* end, parameters& list)
{
    for (;;) {
        uint32_t value = 0;
        for (int digits = 0; q < end && is_digit(*q); ++q, ++digits) {
            if (digits < MAX_DIGITS) value = value * 10 + static_cast<uint32_t>(*q - '0');
        }
        if (q >= end) return nullptr;
        add_parameter(list, value);
        if (*q != ';') return q;
        if (++q >= end) return nullptr;
    }
}

// H and F: the cursor to a row counted from the screen's top and a column.
ANSI_INLINE void position_cursor(interpreter& s, const parameters& list)
{
    const int32_t top = s.row < PICTURE_SCREEN_ROWS ? 0 : s.row - (PICTURE_SCREEN_ROWS - 1);
    if (list.count == 0) {
        s.row = wrap16(top);
        s.column = 0;
    } else {
        s.row = wrap16(top + list.first - 1);
        s.column = list.count >= 2 ? wrap16(list.second - 1) : int16_t{0};
    }
}

// What a final byte does, in the order of the final bytes in ansi.h; cursor
// up and down touch only the row, so they act after the column's steps.
// The one place every sequence is carried out, whichever reading found it.
template <bool Store>
ANSI_INLINE void apply_final_byte(interpreter& s, uint8_t final_byte, const parameters& list)
{
    const int32_t amount = list.count > 0 ? list.first : 1;

    // Cursor right, clamp right, cursor left, clamp left.
    if (final_byte == 'C') s.column = wrap16(s.column + amount);
    if (s.column > PAGE_COLUMNS - 1) s.column = PAGE_COLUMNS - 1;
    if (final_byte == 'D') s.column = wrap16(s.column - amount);
    if (s.column < 0) s.column = 0;

    // Set attributes: by far the commonest, so tested first.
    if (final_byte == 'm') {
        s.attribute = list.sgr_attribute;
        return;
    }
    switch (final_byte) {
    case 'A':  // cursor up
        s.row = wrap16(s.row - amount);
        s.row_changed();
        break;
    case 'B':  // cursor down
        s.row = wrap16(s.row + amount);
        s.row_changed();
        break;
    case 's':  // save cursor
        s.save_cursor();
        break;
    case 'u':  // restore cursor
        s.restore_cursor();
        s.row_changed();
        break;
    case 'J':  // clear screen: nothing is erased
        s.row = 0;
        s.column = 0;
        s.row_changed();
        break;
    case 'K':  // clear to line end: the column is within 0 to 79 here
        if (Store && s.row >= 0 && s.row < PAGE_ROWS) {
            uint8_t* cell = s.page + int32_t{s.row} * PAGE_ROW_BYTES;
            for (int c = s.column; c < PAGE_COLUMNS; ++c) cell[c * 2] = 0;
        }
        break;
    case 'H':  // position cursor
    case 'F':
        position_cursor(s, list);
        s.row_changed();
        break;
    default: break;
    }
}

// The quick loop takes a step while at least this many bytes are left.
constexpr int FAST_LOOKAHEAD = 32;
// Parameters past the second that the quick reading takes: with at most
// two digits to each parameter, the whole sequence then stays within the
// lookahead.
constexpr int QUICK_MORE_PARAMETERS = 6;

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

// One parameter at q (digits, perhaps none) of at most two digits: its
// value, below 100; c and q as for digits_at. False for a longer one.
ANSI_INLINE bool short_parameter(const uint8_t*& q, uint32_t& c, uint32_t& value)
{
    value = 0;
    return c - '0' >= 10 || digits_at(q, c, value);
}

// The two commonest sequences, an SGR with one two-digit parameter (ddm)
// and one with a digit and then two (d;ddm), a third of all in pictures,
// are told by their shape at once, before the byte-by-byte reading; testing
// for more shapes than these costs the sequences that miss them more than
// it saves (measured). A shape is read from the bytes after the one after
// ESC as one little-endian value: a byte that must be a digit has 0xF0 in
// the mask and 6 in the addend, any other byte 0xFF and 0.
struct shape {
    uint64_t mask;
    uint64_t add;
    uint64_t bytes;
};

constexpr shape SHAPE_TWO_DIGITS_M = {0xFFF0F0, 0x0606, 0x6D3030};
constexpr shape SHAPE_DIGIT_TWO_DIGITS_M = {0xFFF0F0FFF0, 0x0006060006, 0x6D30303B30};

// All the quick reading reads lies within the lookahead: the eight bytes of
// a shape after ESC and the skipped byte; or up to two parameters and
// QUICK_MORE_PARAMETERS more, each of at most two digits and the byte after
// them (the last of which is the final byte); and the glyph run's head and
// body.
constexpr int SHAPE_READ_BYTES = 2 + sizeof(uint64_t);
static_assert(SHAPE_READ_BYTES <= FAST_LOOKAHEAD);
constexpr int QUICK_PARAMETER_BYTES = 3;
constexpr int QUICK_READ_BYTES = 2 + (2 + QUICK_MORE_PARAMETERS) * QUICK_PARAMETER_BYTES;
static_assert(QUICK_READ_BYTES <= FAST_LOOKAHEAD);
static_assert(BODY_BLOCK <= FAST_LOOKAHEAD && HEAD_GLYPHS + 1 <= FAST_LOOKAHEAD);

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

// Reads an escape sequence from p (the ESC) while at least FAST_LOOKAHEAD
// bytes are left from p, when its parameters are few and short: fills list
// and returns the place of the final byte, or nullptr to have the careful
// reading take the sequence. Changes nothing but list.
ANSI_INLINE const uint8_t* read_sequence_quick(const uint8_t* p, uint32_t attribute,
                                               parameters& list)
{
    const uint64_t ahead = little_endian_at(p + 2);  // the byte after ESC is skipped unseen
    if (has_shape(ahead, SHAPE_TWO_DIGITS_M)) {
        const int value = static_cast<int>(digit_at(ahead, 0) * 10 + digit_at(ahead, 1));
        list.sgr_attribute = static_cast<uint8_t>(apply_sgr(attribute, value));
        return p + 4;
    }
    if (has_shape(ahead, SHAPE_DIGIT_TWO_DIGITS_M)) {
        const int first = static_cast<int>(digit_at(ahead, 0));
        const int second = static_cast<int>(digit_at(ahead, 2) * 10 + digit_at(ahead, 3));
        list.sgr_attribute = static_cast<uint8_t>(apply_sgr(apply_sgr(attribute, first), second));
        return p + 6;
    }
    const uint8_t* q = p + 2;
    uint32_t c = *q;
    uint32_t sgr = attribute;
    if (c - '0' < 10) {
        uint32_t value;
        if (!digits_at(q, c, value)) return nullptr;
        sgr = apply_sgr(sgr, static_cast<int>(value));
        list.first = static_cast<int32_t>(value);
        list.count = 1;
        if (c == ';') {
            c = *++q;
            if (!short_parameter(q, c, value)) return nullptr;
            sgr = apply_sgr(sgr, static_cast<int>(value));
            list.second = static_cast<int32_t>(value);
            list.count = 2;  // the final bytes ask no more than "two or more"
            for (int more = 0; c == ';'; ++more) {
                if (more == QUICK_MORE_PARAMETERS) return nullptr;
                c = *++q;
                if (!short_parameter(q, c, value)) return nullptr;
                sgr = apply_sgr(sgr, static_cast<int>(value));
            }
        }
    }
    list.sgr_attribute = static_cast<uint8_t>(sgr);
    return q;
}

// An escape sequence from p (the ESC) while at least FAST_LOOKAHEAD bytes
// are left: read quickly when its shape allows, carried out as the careful
// reading does. Returns the place after the final byte, or nullptr to have
// the careful reading take the sequence (from the start: nothing has been
// changed yet).
template <bool Store>
ANSI_INLINE const uint8_t* escape_sequence_quick(interpreter& s, const uint8_t* p)
{
    parameters list;
    const uint8_t* q = read_sequence_quick(p, s.attribute, list);
    if (q == nullptr) return nullptr;
    // The commonest final bytes are passed as constants, so that the
    // compiler drops the steps that cannot act for each: the same code,
    // with fewer tests.
    switch (*q) {
    case 'm': apply_final_byte<Store>(s, 'm', list); break;
    case 's': apply_final_byte<Store>(s, 's', list); break;
    case 'C': apply_final_byte<Store>(s, 'C', list); break;
    case 'u': apply_final_byte<Store>(s, 'u', list); break;
    case 'H': apply_final_byte<Store>(s, 'H', list); break;
    default: apply_final_byte<Store>(s, *q, list); break;
    }
    return q + 1;
}

// An escape sequence from p, which holds the ESC, testing for the end of the
// data before every read (the careful path); returns the place after its
// final byte, or nullptr when the data ends inside it.
template <bool Store>
ANSI_INLINE const uint8_t* escape_sequence(interpreter& s, const uint8_t* p)
{
    // The byte after ESC is skipped unseen.
    if (s.end - p <= 2) return nullptr;
    const uint8_t* q = p + 2;
    parameters list;
    list.sgr_attribute = s.attribute;
    if (is_digit(*q)) {
        q = read_parameters(q, s.end, list);
        if (q == nullptr) return nullptr;
    }
    // q holds the final byte, whatever it is.
    apply_final_byte<Store>(s, *q, list);
    return q + 1;
}

// A line feed: the next row's first column.
ANSI_INLINE void new_line(interpreter& s)
{
    s.row = wrap16(s.row + 1);
    s.column = 0;
    s.row_changed();
}

// A step at a byte that is neither glyph nor ESC: carriage return, line
// feed, backspace, tab, 0x1C, or 0x1A, the end of the picture (nullptr).
// The end of the data right after a carriage return ends the picture too.
template <bool Store>
ANSI_INLINE const uint8_t* control_byte(interpreter& s, const uint8_t* p)
{
    switch (*p) {
    case BYTE_CARRIAGE_RETURN:
        // The next byte is handled as if it had stood first, except that
        // a carriage return or 0x1A there is a glyph. The carriage return
        // itself does nothing, so any other byte simply starts the next
        // step.
        if (++p >= s.end) return nullptr;
        if (*p == BYTE_CARRIAGE_RETURN || *p == BYTE_END_OF_PICTURE) {
            put_glyph<Store>(s, *p);
            ++p;
        }
        return p;
    case BYTE_LINE_FEED: new_line(s); return p + 1;
    case BYTE_END_OF_PICTURE: return nullptr;
    case BYTE_BACKSPACE: s.column = wrap16(s.column - 2); return p + 1;
    default:  // tab, 0x1C
        return p + 1;
    }
}

template <bool Store>
ANSI_LOOPS int16_t interpret(const uint8_t* data, uint32_t length, uint8_t* page)
{
    interpreter s;
    s.end = data + length;
    s.page = page;
    uint8_t scratch_row[PAGE_ROW_BYTES];
    s.scratch_row = scratch_row;
    s.row_changed();
    const uint8_t* p = data;

    // The quick loop, while FAST_LOOKAHEAD bytes are left; the tests come in
    // the order of how often the cases come in pictures.
    const uint8_t* const fast_end = length > FAST_LOOKAHEAD ? s.end - FAST_LOOKAHEAD : data;
    while (p < fast_end) {
        const uint8_t b = *p;
        if (b == BYTE_ESC) {
            const uint8_t* next = escape_sequence_quick<Store>(s, p);
            p = next != nullptr ? next : escape_sequence<Store>(s, p);
            if (p == nullptr) return static_cast<int16_t>(s.highest_row);
        } else if (GLYPHS.is_glyph[b]) {
            p = glyph_run<Store, true>(s, p);
        } else if (b == BYTE_CARRIAGE_RETURN && p[1] == BYTE_LINE_FEED) {
            // The usual line end, as one step: the carriage return does
            // nothing and the line feed that follows it is an ordinary step.
            new_line(s);
            p += 2;
        } else {
            p = control_byte<Store>(s, p);
            if (p == nullptr) return static_cast<int16_t>(s.highest_row);
        }
    }
    // The careful loop for the rest.
    while (p < s.end) {
        const uint8_t b = *p;
        if (b == BYTE_ESC) {
            p = escape_sequence<Store>(s, p);
        } else if (GLYPHS.is_glyph[b]) {
            p = glyph_run<Store, false>(s, p);
        } else {
            p = control_byte<Store>(s, p);
        }
        if (p == nullptr) break;
    }
    return static_cast<int16_t>(s.highest_row);
}

}  // namespace

int16_t render_ansi(const uint8_t* data, uint16_t length, uint8_t* page)
{
    if (page == nullptr) return interpret<false>(data, length, nullptr);
    return interpret<true>(data, length, page);
}
