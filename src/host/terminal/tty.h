// The controlling terminal: taking it for full-screen use, giving it back on
// every way out, and the signals that ask for either.
//
// There is one terminal per process, and the signal handlers must reach it,
// so its state lives in this module rather than in an object.
#pragma once

#include <string>
#include <string_view>

struct TerminalSize {
    int rows;
    int columns;
};

// What the signals asked for since the last look.
struct SignalRequests {
    int terminate =
        0;  // the signal that ends the program (SIGINT, SIGTERM, SIGHUP, SIGPIPE, ...), or 0
    bool stop = false;     // SIGTSTP: give the terminal back and stop
    bool resumed = false;  // SIGCONT: the terminal may have been changed meanwhile
    bool resized = false;  // SIGWINCH
};

// Opens /dev/tty, which is there even when the standard streams are
// redirected. False, with the reason in `problem`, when the process has no
// terminal; then nothing has been changed.
bool tty_open(std::string& problem);

// Lets go of a terminal opened but never taken.
void tty_close();

// Raw mode (no echo, no line editing, no signals from keys, no output
// processing), the alternate screen, auto-wrap off, the cursor hidden; and
// the handlers that give all of it back however the program ends.
void tty_take();

// Undoes everything tty_take did to the terminal. Safe to call again.
void tty_give_back();

// Bytes written before the rest of the give-back on every way out, signal
// handlers included: what a host added to the terminal (images) taken off
// again. Set before tty_take; at most GIVE_BACK_EXTRA_LIMIT bytes are kept.
constexpr size_t GIVE_BACK_EXTRA_LIMIT = 64;
void tty_set_give_back_extra(std::string_view sequence);

// Sets the window title with `set_sequence`, saving the user's title on the
// terminal's title stack first. The user's title comes back with
// tty_restore_title and on every way out; a stop gives it back too, and
// taking the terminal again shows ours again.
void tty_show_title(const std::string& set_sequence);
void tty_restore_title();

// Gives the terminal back, stops the process as SIGTSTP would, and takes the
// terminal again once the process is continued.
void tty_suspend();

bool tty_signals_pending();
SignalRequests tty_take_signals();

// The descriptors a blocking wait must watch: the terminal's input, and the
// pipe the signal handlers write to so that the wait wakes up.
int tty_descriptor();
int tty_signal_descriptor();

TerminalSize tty_size();

// Writes all of `bytes` to the terminal, waiting while it takes none. False
// when they were not all written: the terminal has gone, or the program is
// to end and the terminal has stopped reading.
bool tty_write(std::string_view bytes);

// The same for any descriptor: retries a write cut short or interrupted,
// unless the program is to end.
void write_fully(int descriptor, std::string_view bytes);

// A signal that ends the program has come and waits to be acted on.
bool tty_ending();
