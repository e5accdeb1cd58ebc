#include "host/graphics/graphics_host.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "console/vga.h"
#include "host/terminal/tty.h"
#include "pixels/kitty.h"

namespace {

// The longest wait for the device attributes: a terminal that has not
// answered by then answers nothing.
constexpr uint64_t ANSWER_PATIENCE_US = 1000000;
constexpr uint64_t MICROSECONDS_PER_MILLISECOND = 1000;
constexpr size_t READ_CHUNK = 256;
constexpr int SIXEL_BAND_LINES = 6;
// The string terminator: ends an image cut short by a signal, so that what
// follows is read as commands again.
constexpr const char* STRING_TERMINATOR = "\x1b\\";
// Black around the frame, as the card's border, whatever the terminal's colours.
constexpr const char* BLACK_SCREEN = "\x1b[0;40m\x1b[2J";

bool inside_tmux()
{
    const char* tmux = std::getenv("TMUX");
    const char* term = std::getenv("TERM");
    return (tmux != nullptr && *tmux != '\0') ||
           (term != nullptr && std::strncmp(term, "tmux", std::strlen("tmux")) == 0);
}

// Writes what the terminal takes now of `bytes` without waiting, and keeps
// the rest there. False when the terminal has gone.
bool write_what_fits(std::string& bytes)
{
    while (!bytes.empty()) {
        ssize_t written = write(tty_descriptor(), bytes.data(), bytes.size());
        if (written > 0) {
            bytes.erase(0, static_cast<size_t>(written));
            continue;
        }
        return written < 0 && (errno == EAGAIN || errno == EINTR);
    }
    return true;
}

}  // namespace

PixelChoice choose_pixel_protocol(PixelRequest request, const GraphicsAnswers& answers,
                                  bool tmux, const CellSize& cell)
{
    PixelChoice choice;
    if (request == PixelRequest::kitty) choice.protocol = PixelProtocol::kitty;
    if (request == PixelRequest::sixel) choice.protocol = PixelProtocol::sixel;
    if (request == PixelRequest::detect) {
        if (tmux) {
            choice.notice = "Pixels are not shown inside tmux: the picture is in text";
            return choice;
        }
        if (answers.kitty)
            choice.protocol = PixelProtocol::kitty;
        else if (answers.sixel)
            choice.protocol = PixelProtocol::sixel;
        else {
            choice.notice = "This terminal shows no pixels: the picture is in text";
            return choice;
        }
    }
    if (cell.width <= 0 || cell.height <= 0) {
        choice.protocol = PixelProtocol::none;
        choice.notice = "The terminal does not tell its cell size: the picture is in text";
    }
    return choice;
}

CellSize terminal_cell_size(const GraphicsAnswers& answers, int pixel_width, int pixel_height,
                            int columns, int rows)
{
    if (answers.cell_width > 0 && answers.cell_height > 0)
        return {answers.cell_width, answers.cell_height};
    if (pixel_width <= 0 || pixel_height <= 0 || columns <= 0 || rows <= 0) return {};
    return {pixel_width / columns, pixel_height / rows};
}

std::unique_ptr<GraphicsHost> GraphicsHost::open(PixelRequest request, std::string& problem,
                                                 bool& terminal_found)
{
    TextEncoding text = TextEncoding::utf8;
    if (!open_terminal(problem, terminal_found, text)) return nullptr;
    std::unique_ptr<GraphicsHost> host(new GraphicsHost(text));
    tty_take();
    host->start(request);
    return host;
}

// Asks once and waits for the device attributes, which every terminal
// answers last; keys typed meanwhile are kept.
GraphicsAnswers GraphicsHost::ask_terminal()
{
    TerminalReplies replies;
    tty_write(graphics_questions());
    uint64_t deadline_us = clock_us() + ANSWER_PATIENCE_US;
    while (!replies.answers().complete && !tty_ending()) {
        uint64_t now_us = clock_us();
        if (now_us >= deadline_us) break;
        pollfd watched{tty_descriptor(), POLLIN, 0};
        int wait_ms = static_cast<int>((deadline_us - now_us + MICROSECONDS_PER_MILLISECOND - 1) /
                                       MICROSECONDS_PER_MILLISECOND);
        if (poll(&watched, 1, wait_ms) <= 0) continue;
        std::array<uint8_t, READ_CHUNK> bytes;
        ssize_t count = read(tty_descriptor(), bytes.data(), bytes.size());
        for (ssize_t index = 0; index < count; ++index) replies.feed(bytes[index]);
    }
    take_typed_bytes(replies.other_bytes());
    return replies.answers();
}

void GraphicsHost::start(PixelRequest request)
{
    answers_ = ask_terminal();
    winsize size{};
    ioctl(tty_descriptor(), TIOCGWINSZ, &size);
    cell_ = terminal_cell_size(answers_, size.ws_xpixel, size.ws_ypixel, size.ws_col, size.ws_row);
    PixelChoice choice = choose_pixel_protocol(request, answers_, inside_tmux(), cell_);
    std::string problem;
    if (choice.protocol != PixelProtocol::none && !rom_fonts_.load(problem)) {
        choice.protocol = PixelProtocol::none;
        choice.notice = problem;
    }
    protocol_ = choice.protocol;
    if (!choice.notice.empty()) show_notice(choice.notice);
    if (protocol_ == PixelProtocol::kitty)
        tty_set_give_back_extra(std::string(STRING_TERMINATOR) + KITTY_DELETE_ALL);
    if (protocol_ == PixelProtocol::sixel) tty_set_give_back_extra(STRING_TERMINATOR);
}

void GraphicsHost::present(const Display& display)
{
    if (protocol_ != PixelProtocol::none) {
        frame_ = capture_pixel_frame(display);
        have_frame_ = true;
    }
    TerminalHost::present(display);
}

void GraphicsHost::lay_out()
{
    PixelRoom room;
    room.columns = terminal_columns();
    room.rows = terminal_rows();
    room.cell = cell_;
    if (protocol_ == PixelProtocol::sixel) {
        room.whole_cells = true;
        room.width_limit = answers_.sixel_width_limit;
        room.height_limit = answers_.sixel_height_limit;
        room.band_lines = SIXEL_BAND_LINES;
    }
    PixelLayout layout = lay_out_frame(room, frame_.picture.width(), frame_.picture.height());
    kitty_.reset(layout);
    sixel_.reset(layout);
    // Images placed for the old layout would stay where they were.
    if (protocol_ == PixelProtocol::kitty) tty_write(KITTY_DELETE_ALL);
    tty_write(BLACK_SCREEN);
    laid_out_ = true;
    laid_out_height_ = frame_.picture.height();
    laid_out_width_ = frame_.picture.width();
}

void GraphicsHost::redraw()
{
    if (protocol_ == PixelProtocol::none) {
        TerminalHost::redraw();
        return;
    }
    if (!have_frame_) return;
    // The frame's size (its height, and its width in 8- or 9-dot letters)
    // sets the scale.
    if (frame_.picture.height() != laid_out_height_ || frame_.picture.width() != laid_out_width_)
        laid_out_ = false;
    uint64_t now_us = clock_us();
    bool characters_on = blink_on(now_us);
    const vga_font& font = rom_fonts_.for_height(frame_.picture.cell_height);
    if (protocol_ == PixelProtocol::kitty) {
        if (!laid_out_) lay_out();
        tty_write(kitty_.show(frame_, characters_on, font));
        return;
    }
    // A sixel frame waits for none before it: while the terminal has not
    // taken the last one whole, new ones are dropped, and the rest of the
    // last goes out at the next retraces. The newest frame follows it.
    uint64_t next_retrace_us = (now_us / FRAME_MICROSECONDS + 1) * FRAME_MICROSECONDS;
    if (!write_what_fits(unwritten_)) unwritten_.clear();
    if (!unwritten_.empty()) {
        redraw_due_us_ = next_retrace_us;
        return;
    }
    redraw_due_us_ = 0;
    if (!laid_out_) lay_out();
    unwritten_ = sixel_.show(frame_.picture, characters_on, font);
    if (!write_what_fits(unwritten_)) unwritten_.clear();
    if (!unwritten_.empty()) redraw_due_us_ = next_retrace_us;
}

bool GraphicsHost::blinking_shown() const
{
    if (protocol_ == PixelProtocol::none) return TerminalHost::blinking_shown();
    return have_frame_ && shows_blinking_cells(frame_.picture);
}

uint64_t GraphicsHost::redraw_due_us() const { return redraw_due_us_; }
