#include "host/terminal/tty.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <algorithm>
#include <array>
#include <iterator>
#include <vector>

#include "host/terminal/title.h"
#include "machine/text_mode.h"

namespace {

constexpr const char* TERMINAL_DEVICE = "/dev/tty";

// Alternate screen (which also saves the cursor), auto-wrap off so the last
// column never scrolls the screen, cursor hidden, a clean slate.
constexpr char TAKE_SEQUENCE[] = "\x1b[?1049h\x1b[?7l\x1b[?25l\x1b[0m\x1b[2J";
// Plain colours, no scroll region, auto-wrap on, cursor shown, back to the
// normal screen and its cursor. Written from signal handlers as it stands.
constexpr char GIVE_BACK_SEQUENCE[] = "\x1b[0m\x1b[r\x1b[?7h\x1b[?25h\x1b[?1049l";
// The host's own undoing, written before GIVE_BACK_SEQUENCE.
char give_back_extra[GIVE_BACK_EXTRA_LIMIT];
size_t give_back_extra_length = 0;

// Every signal whose default action ends the process, so that no way out
// leaves the terminal raw: those that only terminate end the program between
// its steps; those that dump core give the terminal back from the handler.
// SIGXFSZ is not among them: the DOS services ignore it, so that a file
// grown to the size limit is a failed write, as on a full disk.
// The real-time signals (SIGRTMIN to SIGRTMAX, numbers known only at run
// time) are of the first kind too.
constexpr int TERMINATING_SIGNALS[] = {SIGINT,  SIGTERM,   SIGHUP,  SIGPIPE,   SIGUSR1, SIGUSR2,
                                       SIGALRM, SIGVTALRM, SIGPROF, SIGSTKFLT, SIGPOLL, SIGPWR};
constexpr int FATAL_SIGNALS[] = {SIGSEGV, SIGBUS,  SIGFPE, SIGABRT, SIGQUIT,
                                 SIGILL,  SIGTRAP, SIGSYS, SIGXCPU};
constexpr int FATAL_SIGNAL_COUNT = sizeof(FATAL_SIGNALS) / sizeof(FATAL_SIGNALS[0]);

// A terminal that does not tell its size is taken to be the PC's screen.
constexpr int DEFAULT_ROWS = ROWS_80X25;
constexpr int DEFAULT_COLUMNS = SCREEN_COLUMNS;

// Once the program is to end, how long the terminal may go on taking no byte
// before what is left to write to it is given up: a terminal that has
// stopped reading must not keep the process.
constexpr int ENDING_PATIENCE_MS = 50;
constexpr int WAIT_FOREVER = -1;

// Shared with the signal handlers: only these plain values.
int tty_fd = -1;
int wake_pipe[2] = {-1, -1};
termios saved_modes;
volatile sig_atomic_t taken = 0;
volatile sig_atomic_t pending_terminate = 0;
volatile sig_atomic_t pending_stop = 0;
volatile sig_atomic_t pending_resume = 0;
volatile sig_atomic_t pending_resize = 0;
volatile sig_atomic_t pending_any = 0;
struct sigaction fatal_previous[FATAL_SIGNAL_COUNT];
bool handlers_installed = false;
// Whether the user's title is on the terminal's title stack, and the
// sequence that sets ours (empty while none is shown).
volatile sig_atomic_t title_pushed = 0;
std::string shown_title;

// After the output so far has gone out; at once when a signal cuts that wait
// short, since the modes must come back whatever happens.
void restore_modes()
{
    if (tcsetattr(tty_fd, TCSADRAIN, &saved_modes) != 0) tcsetattr(tty_fd, TCSANOW, &saved_modes);
}

// Async-signal-safe: write() and tcsetattr() only.
void restore_from_handler()
{
    if (!taken) return;
    taken = 0;
    if (title_pushed) {
        title_pushed = 0;
        ssize_t ignored = write(tty_fd, TITLE_POP_SEQUENCE, sizeof TITLE_POP_SEQUENCE - 1);
        (void)ignored;
    }
    ssize_t ignored = write(tty_fd, give_back_extra, give_back_extra_length);
    ignored = write(tty_fd, GIVE_BACK_SEQUENCE, sizeof GIVE_BACK_SEQUENCE - 1);
    (void)ignored;
    restore_modes();
}

void wake_up()
{
    int saved_errno = errno;
    char byte = 0;
    ssize_t ignored = write(wake_pipe[1], &byte, 1);
    (void)ignored;
    errno = saved_errno;
}

void on_request(int signal_number)
{
    switch (signal_number) {
    case SIGTSTP: pending_stop = 1; break;
    case SIGCONT: pending_resume = 1; break;
    case SIGWINCH: pending_resize = 1; break;
    default: pending_terminate = signal_number; break;
    }
    pending_any = 1;
    wake_up();
}

// A fault: the program cannot go on, so the terminal is given back here and
// the signal goes on to whatever handled it before (the default: a core).
void on_fatal(int signal_number)
{
    restore_from_handler();
    for (int index = 0; index < FATAL_SIGNAL_COUNT; ++index)
        if (FATAL_SIGNALS[index] == signal_number)
            sigaction(signal_number, &fatal_previous[index], nullptr);
    raise(signal_number);
}

// `restart` resumes a system call the signal interrupted. The signals that
// end the program must not: a read or write that waits on a stalled device
// has to come back, so that the program ends now and not when the device
// moves.
void install(int signal_number, void (*handler)(int), struct sigaction* previous, bool restart)
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = restart ? SA_RESTART : 0;
    sigaction(signal_number, &action, previous);
}

// A signal the program was started with ignored stays ignored, as whoever
// started it asked (nohup for a hang-up, a shell for a background job's
// interrupt). A terminal that hangs up still ends the program: its input
// reaches its end.
bool ignored_on_entry(int signal_number)
{
    struct sigaction current;
    return sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

void install_handlers()
{
    if (handlers_installed) return;
    handlers_installed = true;
    std::vector<int> terminating(std::begin(TERMINATING_SIGNALS), std::end(TERMINATING_SIGNALS));
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number)
        terminating.push_back(signal_number);
    for (int signal_number : terminating)
        if (!ignored_on_entry(signal_number)) install(signal_number, on_request, nullptr, false);
    for (int signal_number : {SIGTSTP, SIGCONT, SIGWINCH})
        install(signal_number, on_request, nullptr, true);
    for (int index = 0; index < FATAL_SIGNAL_COUNT; ++index)
        install(FATAL_SIGNALS[index], on_fatal, &fatal_previous[index], true);
    std::atexit(tty_give_back);
}

bool write_to_terminal(std::string_view bytes, int patience_ms);

termios raw_modes()
{
    termios raw = saved_modes;
    raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_oflag &= ~OPOST;
    raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    return raw;
}

}  // namespace

bool tty_open(std::string& problem)
{
    int fd = open(TERMINAL_DEVICE, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        problem = std::string("no terminal to run in (") + TERMINAL_DEVICE + ": " +
                  std::strerror(errno) + ")";
        return false;
    }
    if (tcgetattr(fd, &saved_modes) != 0) {
        problem = std::string("no terminal to run in (") + std::strerror(errno) + ")";
        close(fd);
        return false;
    }
    if (pipe2(wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
        problem = std::string("cannot prepare the terminal (") + std::strerror(errno) + ")";
        close(fd);
        return false;
    }
    // The terminal is written without blocking and waited on with poll, so
    // that a terminal that stops reading never keeps a signal from being
    // acted on. This open of the device is the program's own: the shell's
    // descriptors keep their modes.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    tty_fd = fd;
    return true;
}

void tty_close()
{
    for (int* descriptor : {&tty_fd, &wake_pipe[0], &wake_pipe[1]}) {
        if (*descriptor >= 0) close(*descriptor);
        *descriptor = -1;
    }
}

void tty_take()
{
    install_handlers();
    termios raw = raw_modes();
    tcsetattr(tty_fd, TCSADRAIN, &raw);
    tty_write(TAKE_SEQUENCE);
    taken = 1;
    if (!shown_title.empty()) tty_show_title(shown_title);
}

void tty_show_title(const std::string& set_sequence)
{
    shown_title = set_sequence;
    if (!taken) return;
    if (!title_pushed) tty_write(TITLE_PUSH_SEQUENCE);
    title_pushed = 1;
    tty_write(set_sequence);
}

void tty_restore_title()
{
    shown_title.clear();
    if (!title_pushed) return;
    title_pushed = 0;
    tty_write(TITLE_POP_SEQUENCE);
}

void tty_give_back()
{
    if (tty_fd < 0 || !taken) return;
    // Written with the patience of a normal write first, so a busy terminal
    // still gets the whole sequence; the handler's write is then a no-op.
    // The user's title comes back on every way out (a signal ends the
    // program without leaving its picture), as in the handler's.
    bool title_back = !title_pushed || write_to_terminal(TITLE_POP_SEQUENCE, ENDING_PATIENCE_MS);
    if (title_back) title_pushed = 0;
    if (title_back &&
        write_to_terminal(std::string_view(give_back_extra, give_back_extra_length),
                          ENDING_PATIENCE_MS) &&
        write_to_terminal(GIVE_BACK_SEQUENCE, ENDING_PATIENCE_MS)) {
        taken = 0;
        restore_modes();
        return;
    }
    restore_from_handler();
}

void tty_set_give_back_extra(std::string_view sequence)
{
    give_back_extra_length = std::min(sequence.size(), GIVE_BACK_EXTRA_LIMIT);
    std::memcpy(give_back_extra, sequence.data(), give_back_extra_length);
}

void tty_suspend()
{
    tty_give_back();
    struct sigaction own;
    struct sigaction stop_default;
    std::memset(&stop_default, 0, sizeof stop_default);
    stop_default.sa_handler = SIG_DFL;
    sigaction(SIGTSTP, &stop_default, &own);
    raise(SIGTSTP);
    // Here again once continued.
    sigaction(SIGTSTP, &own, nullptr);
    pending_resume = 0;
    tty_take();
}

bool tty_signals_pending() { return pending_any != 0; }

// The flag is cleared before the pipe is drained, and each request is read
// and cleared together: a signal that comes meanwhile leaves its flag and
// its pipe byte for the next look, so none is lost and the pipe never stays
// readable with nothing to do.
SignalRequests tty_take_signals()
{
    pending_any = 0;
    std::array<char, 64> drain;
    while (read(wake_pipe[0], drain.data(), drain.size()) > 0) {
    }
    SignalRequests requests;
    requests.terminate = pending_terminate;
    requests.stop = pending_stop != 0;
    pending_stop = 0;
    requests.resumed = pending_resume != 0;
    pending_resume = 0;
    requests.resized = pending_resize != 0;
    pending_resize = 0;
    return requests;
}

int tty_descriptor() { return tty_fd; }
int tty_signal_descriptor() { return wake_pipe[0]; }

TerminalSize tty_size()
{
    winsize size;
    if (ioctl(tty_fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0)
        return {DEFAULT_ROWS, DEFAULT_COLUMNS};
    return {size.ws_row, size.ws_col};
}

bool tty_ending() { return pending_terminate != 0; }

namespace {

// Waits until the terminal takes bytes again. A signal wakes the wait through
// its pipe; its byte is drained here, and its flag stays for the program's
// next look. False when the program is to end and the terminal has taken
// nothing for `patience_ms`.
bool wait_until_writable(int patience_ms)
{
    std::array<pollfd, 2> watched = {{{tty_fd, POLLOUT, 0}, {wake_pipe[0], POLLIN, 0}}};
    if (tty_ending() && patience_ms == 0) return false;
    int ready = poll(watched.data(), watched.size(), tty_ending() ? patience_ms : WAIT_FOREVER);
    if (ready == 0) return false;
    if (ready > 0 && watched[1].revents != 0) {
        std::array<char, 64> drain;
        while (read(wake_pipe[0], drain.data(), drain.size()) > 0) {
        }
    }
    return true;
}

bool write_to_terminal(std::string_view bytes, int patience_ms)
{
    while (!bytes.empty()) {
        ssize_t written = write(tty_fd, bytes.data(), bytes.size());
        if (written > 0) {
            bytes.remove_prefix(static_cast<size_t>(written));
            continue;
        }
        if (written < 0 && errno != EAGAIN && errno != EINTR) return false;
        if (!wait_until_writable(patience_ms)) return false;
    }
    return true;
}

}  // namespace

// A frame is not worth waiting for once the program is to end.
bool tty_write(std::string_view bytes) { return write_to_terminal(bytes, 0); }

void write_fully(int descriptor, std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t written = write(descriptor, bytes.data(), bytes.size());
        // Interrupted by a signal that ends the program: what is left of the
        // text would wait on whoever reads it.
        if (written < 0 && errno == EINTR && !tty_ending()) continue;
        if (written <= 0) return;
        bytes.remove_prefix(static_cast<size_t>(written));
    }
}
