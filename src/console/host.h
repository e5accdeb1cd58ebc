// The seam between the emulated PC and the real machine it runs on.
//
// The console layer declares this interface and calls it; a host (the real
// terminal, or the headless one the tests drive) implements it. Hosts never
// see the program, and the program never sees a host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/text_mode.h"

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

    // Character and attribute shown at screen row `row`, column `column`
    // (both from 0), counted from the display start; memory wraps like the
    // adapter's address counter does.
    uint8_t character_at(int row, int column) const;
    uint8_t attribute_at(int row, int column) const;
};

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

    // The title of the picture being shown, for the terminal's or the
    // window's title: texts in code page 437, any of them possibly empty, and
    // nothing in them to be trusted. restore_title() puts back the title the
    // user had before. Hosts without a title ignore both.
    virtual void show_title(std::string_view /*title*/, std::string_view /*author*/,
                            std::string_view /*group*/)
    {
    }
    virtual void restore_title() {}

    // Notices for hosts that keep a record of what the program did.
    virtual void port_written(uint16_t /*port*/, uint8_t /*value*/) {}
    virtual void bell() {}

    // The program ends: give the real machine back. Must not return.
    [[noreturn]] virtual void leave(int status) = 0;
};

// The host the emulated PC talks to. Must be set before any console call.
void attach_host(Host* host);
Host& current_host();
