// The run's options: the Unix-style words that change how pictures are shown
// (--list, --modern, --preview, --pixels, --columns, --dots, --animate, ...),
// read from BRINDLECAP_OPTIONS and then from the front of the command line,
// and the DOS switches /Pxx and /Axx that may follow the file specifications.
// The wiring reads them into program_options before the program runs; the
// program only reads them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Words read before the command line's, for every run.
constexpr const char OPTIONS_VARIABLE[] = "BRINDLECAP_OPTIONS";

// Preview: milliseconds between two scan lines of the picture's own scroll,
// the Good method's start speed.
constexpr uint16_t DEFAULT_PREVIEW_MS = 6;
constexpr uint16_t LONGEST_PREVIEW_MS = 1000;

// Ansimation: the bytes of a picture arrive as over a serial line, ten bits
// a byte (a start bit, eight data bits, a stop bit), so N baud is N / 10
// bytes a second, kept as N bytes every ten seconds. /Axx and --animate=MS
// give the milliseconds a byte takes instead. The default is 9600 baud.
struct animation_pace {
    uint32_t bytes;
    uint32_t milliseconds;  // that many bytes arrive in this long
};
constexpr uint32_t LINE_BITS_PER_BYTE = 10;
constexpr uint32_t DEFAULT_BAUD = 9600;
constexpr uint32_t SLOWEST_BAUD = 300;
constexpr uint32_t FASTEST_BAUD = 115200;
constexpr uint32_t LONGEST_BYTE_MS = 1000;
constexpr animation_pace pace_of_baud(uint32_t baud)
{
    return {baud, LINE_BITS_PER_BYTE * 1000};
}

// Whether the terminal shows the card's dots (--pixels), and through which
// graphics: the terminal's answer, or the one named.
enum class pixel_graphics { off, detect, kitty, sixel };

struct run_options {
    bool list = false;  // the frontend's file list, whatever bc3.cfg says
    pixel_graphics pixels = pixel_graphics::off;
    bool modern = false;  // the modern reading: whole pictures, sequences of later art
    bool preview = false;
    uint16_t preview_ms = DEFAULT_PREVIEW_MS;  // per scan line
    uint16_t columns = 0;  // binary text's width (--columns); 0: SAUCE's, else 160
    int dots = 0;          // dots a character, 8 or 9; 0: as the picture asks
    bool animate = false;  // every picture played as it arrived over a line
    animation_pace pace = pace_of_baud(DEFAULT_BAUD);  // and an author code's animations
    bool force = false;  // the export's images from a pack may replace files already there
};

extern run_options program_options;
void reset_options_state();

// How an option takes its value.
enum class option_value {
    none,      // --word
    required,  // --word=VALUE or --word VALUE
    optional,  // --word or --word=VALUE
};

// One row an option. `take` gets the value (null when none was given) and
// says false when the option does not take it; `expected` names what it
// takes, for the one-line error.
struct option_row {
    const char* word;
    option_value value;
    bool (*take)(const char* value, run_options& options);
    const char* expected;
};

// What read_run_options found besides the options.
struct command_line {
    // The program's name, then every word after the leading options.
    std::vector<char*> rest;
    // The command line's own option words, in order, to hand to a program
    // that reads them again (the window).
    std::vector<char*> option_words;
    std::string problem;  // one line when a word was wrong
};

// Reads the words of `variable` (null when it is not set) and then the
// options at the front of argv into `options`. The command line's options
// end at the first word that is not one of the table's, and at "--", which
// is dropped; a "--word" the table does not know is left as rest[1], for
// the dispatch to run or refuse. False with `problem` set when a word of the
// variable is not an option or a value is wrong.
bool read_run_options(const char* variable, int argc, char** argv, run_options& options,
                      command_line& line);

// A DOS switch that may follow the file specifications: "/P" or "/A" and
// digits, any case. Sets the option and says true; false for anything else.
bool take_dos_switch(const char* argument, run_options& options);
