// The ANSI interpreter: a state, then the picture's bytes fed in pieces of
// any size, as they arrive from a file read in parts, a pipe or an
// animation. Two readings:
//
// - exact: the rules in ansi.h, word for word; render_ansi is this reading
//   fed a whole buffer at once. Fed in pieces of any size, it stores the
//   same cells and reaches the same line count as fed whole.
// - modern: the exact rules with the sequences of later art understood:
//
//   CSI (ESC [) with private bytes (3Ch-3Fh first), ':' or intermediates
//            (20h-2Fh)  consumed whole, nothing done (ESC[?7h, ESC[?33h,
//            ESC[=5h, ESC[>c ...)
//   empty parameters    the command's default: 1 for A B C D H f, 0 for J
//            K m (ESC[;5H is row 1, column 5; ESC[m is ESC[0m)
//   f                   as H
//   J        2J clears every row (character and attribute) and homes; 0J
//            and 1J erase from the cursor to the end and from the start of
//            the 25-row screen H counts on; other values as the exact J
//   K        0K, 1K, 2K erase to the row's end, to its start, the whole row
//            (character and attribute)
//   m        90-97 bright foreground, 100-107 bright background (bit 7, as
//            iCE colours show it); 38/48 ;5;n or ;2;r;g;b the nearest of the
//            sixteen colours; 7 reverse, 22 bold off, 25 blink off, 27
//            reverse off, 39 foreground 7, 49 background 0; up to
//            ANSI_MODERN_PARAMETERS parameters count
//   t        ESC[0;r;g;bt background, ESC[1;r;g;bt foreground, the nearest
//            of the sixteen colours
//   ESC 7, ESC 8        save and restore the cursor, as s and u
//   ESC ] P _ ^ X       a string (OSC, DCS and sixel, APC, PM, SOS),
//            consumed whole up to BEL or ESC \ (1Ah still ends the picture)
//   ESC inside a CSI    ends it unfinished and starts a new sequence
//   everything else     as the exact reading (CR, LF, BS, TAB, 1Ah, the
//            wrap at column 80, the screen H counts from, the column's
//            16-bit wrap); rows do not wrap at 16 bits
//
// The page is a window onto the picture's rows: page row 0 holds picture
// row page_first_row. A cell is stored where the exact rules put it (its
// address row * 160 + column * 2, so a column past 79 reaches the rows
// below); a cell outside the window is handed to move_window when there is
// one, which may bring that row into the window (the page's owner keeps
// the rest of the picture elsewhere), and is dropped otherwise.
#pragma once

#include <cstddef>
#include <cstdint>

#include "formats/picture.h"

enum class ansi_reading : uint8_t { exact, modern };

// Parameters each reading keeps of one sequence: the exact rules' ten, and
// enough for SGR lines that set both colours in 24 bits.
constexpr int ANSI_EXACT_PARAMETERS = 10;
constexpr int ANSI_MODERN_PARAMETERS = 16;

// Bits of ansi_state::later_art: what the modern reading met that the exact
// reading cannot take (it draws such sequences as text, or reads their
// numbers one at a time).
constexpr uint8_t LATER_ART_SEQUENCES = 0x01;  // private/intermediate CSI, empty
                                               // leading parameters, ESC 7/8, strings
constexpr uint8_t LATER_ART_COLOURS = 0x02;    // 90-97, 100-107, 38, 48, t

// Where a step stands between two pieces.
enum class ansi_phase : uint8_t {
    ground,       // at the start of a step
    after_return, // a CR was read: a CR or 1Ah next is a glyph
    escape,       // an ESC was read; the next byte chooses (or is skipped)
    sequence,     // the byte after the skipped one: a digit starts parameters
    parameters,   // reading parameters up to the final byte
    string,       // inside an OSC, DCS, APC, PM or SOS string (modern)
    string_escape,// an ESC inside a string: "\" ends it
    ended,        // 1Ah: nothing more is read
};

struct ansi_state;

// Asked for a cell at picture row `row` outside the window: may move the
// window (page contents and page_first_row) so that it holds the row, and
// returns whether it does. Never asked for a negative row.
using ansi_window_mover = bool (*)(ansi_state& state, int32_t row);

struct ansi_state {
    // The caller's, set by ansi_start; may be changed between feeds.
    ansi_reading reading = ansi_reading::exact;
    uint8_t* page = nullptr;               // nullptr: nothing stored, rows only counted
    int32_t page_rows = PAGE_ROWS;         // rows of 80 cells the page holds
    int32_t page_first_row = 0;            // picture row at page row 0
    ansi_window_mover move_window = nullptr;
    void* owner = nullptr;                 // for move_window's use

    // The cursor and colours. Rows are 16-bit in the exact reading, held
    // within +-ANSI_MODERN_ROW_LIMIT in the modern one; columns are 16-bit.
    int32_t row = 0;
    int32_t column = 0;
    int32_t saved_row = 0;
    int32_t saved_column = 0;
    int32_t highest_row = 0;       // the line count so far
    int64_t highest_stored_row = -1;  // the lowest-down picture row a cell was stored in
    uint8_t pen = 0x07;            // the attribute SGR built
    uint8_t attribute = 0x07;      // what glyphs get: pen, or pen reversed
    bool reverse = false;

    // The step in progress.
    ansi_phase phase = ansi_phase::ground;
    uint8_t sequence_flags = 0;    // modern: private, intermediate or ':' bytes seen
    int count = 0;                 // parameters kept so far
    // Read only below count, so left as they are by a state's declaration
    // (ansi_start clears them).
    int32_t parameters[ANSI_MODERN_PARAMETERS];
    bool given[ANSI_MODERN_PARAMETERS];  // modern: false for an empty one
    uint32_t value = 0;            // the parameter being read
    int digits = 0;

    // What the picture showed of itself.
    uint8_t later_art = 0;            // LATER_ART_* bits (modern reading only)
    bool bright_backgrounds = false;  // modern: 100-107 or a bright 48/t colour
};

// Rows of the modern reading stay within this, so that no sequence of
// moves can overflow them.
constexpr int32_t ANSI_MODERN_ROW_LIMIT = 1 << 28;

// A fresh state: the cursor at row 0, column 0, light grey on black.
void ansi_start(ansi_state& state, ansi_reading reading, uint8_t* page, int32_t page_rows);

// Interprets the next piece. A step cut by the piece's end resumes with the
// next piece; after 1Ah nothing more is read.
void ansi_feed(ansi_state& state, const uint8_t* data, size_t length);

// The highest row the cursor stood on: render_ansi's line_count.
inline int32_t ansi_line_count(const ansi_state& state) { return state.highest_row; }

// Counts the picture's rows from page row 0 again, after move_window has
// moved the window down to page_first_row: a terminal's page that scrolled
// up, whose rows keep their numbers on the screen. Every row the state holds
// (the cursor, the saved cursor, the highest rows) moves up with the page,
// the line count not above row 0, and the positions count on from there.
// Between feeds only.
void ansi_renumber_rows(ansi_state& state);
