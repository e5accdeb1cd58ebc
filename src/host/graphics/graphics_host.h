// The host that shows the card's own dots inside a terminal that can draw
// pixels, with the text host's keys, signals and give-back. The graphics are
// chosen once at start from the terminal's answers; a terminal without them
// (or tmux, which answers for the terminal and places images wrongly) gets
// the text host's picture and a notice saying why.
#pragma once

#include <memory>
#include <string>

#include "host/graphics/kitty_screen.h"
#include "host/graphics/pixel_frame.h"
#include "host/graphics/pixel_layout.h"
#include "host/graphics/sixel_screen.h"
#include "host/graphics/terminal_replies.h"
#include "host/terminal/terminal_host.h"
#include "pixels/font.h"

enum class PixelProtocol { none, kitty, sixel };

// What the user asked for: the terminal's own answer, or one forced.
enum class PixelRequest { detect, kitty, sixel };

// Which graphics to use, and the notice when none: pure, for the tests.
struct PixelChoice {
    PixelProtocol protocol = PixelProtocol::none;
    std::string notice;  // why the picture is in text, empty otherwise
};
PixelChoice choose_pixel_protocol(PixelRequest request, const GraphicsAnswers& answers,
                                  bool inside_tmux, const CellSize& cell);

// The cell size the answers give, else the terminal's dots over its cells;
// zero when neither is known.
CellSize terminal_cell_size(const GraphicsAnswers& answers, int pixel_width, int pixel_height,
                            int columns, int rows);

class GraphicsHost : public TerminalHost {
public:
    // Takes the terminal as the text host does, then asks it once what it
    // can draw (waiting at most a second for the answer). Null as
    // TerminalHost::open is.
    static std::unique_ptr<GraphicsHost> open(PixelRequest request, std::string& problem,
                                              bool& terminal_found);

    void present(const Display& display) override;
    PixelProtocol protocol() const { return protocol_; }

protected:
    void redraw() override;
    void terminal_changed() override { laid_out_ = false; }
    bool blinking_shown() const override;
    uint64_t redraw_due_us() const override;

private:
    explicit GraphicsHost(TextEncoding text) : TerminalHost(text) {}
    GraphicsAnswers ask_terminal();
    void start(PixelRequest request);
    void lay_out();

    PixelProtocol protocol_ = PixelProtocol::none;
    GraphicsAnswers answers_;
    CellSize cell_;
    RomFonts rom_fonts_;
    PixelFrame frame_;
    bool have_frame_ = false;
    bool laid_out_ = false;
    int laid_out_height_ = 0;
    int laid_out_width_ = 0;
    KittyScreen kitty_;
    SixelScreen sixel_;
    std::string unwritten_;       // the part of the last sixel frame not yet taken
    uint64_t redraw_due_us_ = 0;  // the retrace at which to go on, 0: none
};
