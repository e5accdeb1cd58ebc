// The seam between the emulated PC and the real machine it runs on.
//
// The console layer declares this interface and calls it; a host (the real
// terminal, or the headless one the tests drive) implements it. Hosts never
// see the program, and the program never sees a host.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "machine/colours.h"
#include "machine/keys.h"
#include "machine/text_mode.h"

// One of the sixteen colours the screen shows, 0-255 a channel.
using DisplayColour = rgb_colour;
constexpr int DISPLAY_COLOURS = PC_COLOURS;
constexpr int DISPLAY_GLYPH_BYTES = MOST_CELL_HEIGHT;  // a glyph's scan lines in a character map

// What the CRT would show right now: a read-only view of the emulated
// adapter's state. Valid only for the duration of the call it is passed to.
struct Display {
    const uint8_t* text_memory = nullptr;  // the whole display memory
    size_t text_memory_bytes = 0;
    uint16_t display_start = 0;           // in cells, CRTC registers 0Ch/0Dh
    uint8_t preset_row_scan = 0;          // CRTC register 08h, scan lines moved up
    int rows = ROWS_80X25;                // 25 or 50
    int cell_height = CELL_HEIGHT_80X25;  // scan lines per character row: 16 or 8
    int cursor_shape = 2;                 // 0 hidden, 2 normal
    int cursor_column = 1;                // console cursor, counted from 1
    int cursor_row = 1;
    // Attribute controller mode control bit 3: attribute bit 7 blinks the
    // character while true, and selects a bright background while false.
    bool blink_enabled = true;

    // The card's output as the registers make it. Hosts take these and
    // never read a register.
    // Attribute colour 0-15 to red, green and blue: palette register, then
    // DAC entry, its 6-bit levels widened to 8.
    std::array<DisplayColour, DISPLAY_COLOURS> colours = VGA_COLOURS;
    // The character sets, chosen by attribute bit 3 (0: font[0], 1:
    // font[1]; the same map twice when the card shows 256 characters):
    // 32 bytes a glyph, one a scan line, bit 7 the leftmost dot. Null: the
    // ROM font of cell_height lines, which the host draws itself.
    const uint8_t* font[2] = {nullptr, nullptr};
    int dots = CHARACTER_DOTS_WIDE;  // dots a character: 9, or 8 (sequencer 01h bit 0)
    bool line_graphics = true;       // C0h-DFh repeat their 8th dot as the 9th
    int row_cells = SCREEN_COLUMNS;  // cells from one row's start to the next (CRTC offset x 2)
    int pel_panning = 0;             // dots the picture is moved left (attribute 13h)
    uint32_t card_changes = 0;       // grows with every palette, font and clocking write

    bool has_two_character_sets() const { return font[0] != font[1]; }
    // The glyph's scan lines in the set the attribute chooses, or null for
    // the ROM font.
    const uint8_t* glyph(uint8_t character, uint8_t attribute) const;

    // Character and attribute shown at screen row `row`, column `column`
    // (both from 0), counted from the display start; memory wraps like the
    // adapter's address counter does.
    uint8_t character_at(int row, int column) const;
    uint8_t attribute_at(int row, int column) const;
};

// The keys a wait on standard input listens for (Host::wait_readable).
constexpr int WAIT_INTERRUPT_KEY = KEY_CTRL_C;
constexpr int WAIT_GIVE_UP_KEY = KEY_ESC;

class Host {
public:
    virtual ~Host() = default;

    // Blocks until a key is typed. DOS key codes: an extended key gives 0,
    // then its scan code on the next call.
    virtual int read_key_byte() = 0;

    // Whether read_key_byte() would return at once: BIOS keyboard function
    // 01h, a DOS program's kbhit. Never blocks, so that a program can go on
    // with its work between keys; a host whose clock is its own moves it on
    // a little with every question, so that a loop asking it always ends.
    virtual bool key_waiting() = 0;

    // Show what the CRT shows now. Called at the natural frame points: just
    // before blocking for a key, at every retrace wait, every delay, and when
    // the program ends.
    virtual void present(const Display& display) = 0;

    // Returns at the start of the next 70 Hz frame (the next vertical retrace).
    virtual void wait_for_retrace() = 0;

    virtual void sleep_ms(unsigned milliseconds) = 0;

    // The host's clock, in microseconds from an arbitrary start. The input
    // status port derives its retrace bit from it.
    virtual uint64_t now_microseconds() = 0;

    // DOS standard output. When this returns true the text is drawn through
    // the emulated console instead, as DOS's own console output would be.
    virtual bool standard_output_is_console() const { return false; }
    virtual void standard_output(std::string_view text) = 0;

    // Called by the DOS services in the middle of long work, as DOS looks for
    // Ctrl-Break during its calls: a host acts here on requests from outside
    // (a signal to end) that must not wait for the next key or frame.
    virtual void check_break() {}

    // Waits until `descriptor` (standard input) can be read, serving the
    // same requests meanwhile and the keys typed, as DOS looks for Ctrl-C
    // while it waits on a device: Ctrl-C ends the program as an interrupt
    // signal does; Esc gives the wait up (false) and stays typed, for the
    // program to read as ever. A host without keys of its own lets the read
    // wait.
    virtual bool wait_readable(int /*descriptor*/) { return true; }

    // The title of the picture being shown, for the terminal's or the
    // window's title: texts in code page 437, any of them possibly empty, and
    // nothing in them to be trusted. restore_title() puts back the title the
    // user had before. Hosts without a title ignore both.
    virtual void show_title(std::string_view /*title*/, std::string_view /*author*/,
                            std::string_view /*group*/)
    {
    }
    virtual void restore_title() {}

    // Whether the picture on show asks to be seen as a CRT showed it, its
    // 400 lines stretched to a 4:3 screen. Hosts whose dots are not square
    // pixels of their own (the terminal) ignore it.
    virtual void show_crt_aspect(bool /*stretched*/) {}

    // Notices for hosts that keep a record of what the program did.
    virtual void port_written(uint16_t /*port*/, uint8_t /*value*/) {}
    virtual void bell() {}

    // The program ends: give the real machine back. Must not return.
    [[noreturn]] virtual void leave(int status) = 0;
};

// The host the emulated PC talks to. Must be set before any console call.
void attach_host(Host* host);
Host& current_host();
