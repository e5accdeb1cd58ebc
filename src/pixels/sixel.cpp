#include "pixels/sixel.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int BAND_LINES = 6;  // a sixel is six dots above each other
constexpr char SIXEL_BASE = '?';  // the sixel with no dot set
constexpr int SHORTEST_REPEAT = 4;  // "!n" pays from four sixels on
constexpr int PERCENT = 100;
constexpr int LEVEL_MAX = 255;

// P2 = 1: dots the image does not set keep what was there (none is left
// unset, and the terminal need not clear first); then a 1:1 aspect and the
// size, so the terminal reserves exactly the image.
constexpr const char* SIXEL_START = "\x1bP0;1;0q";
constexpr const char* SIXEL_END = "\x1b\\";

int percent_of(uint8_t level) { return (level * PERCENT + LEVEL_MAX / 2) / LEVEL_MAX; }

void append_number(std::string& out, int value) { out += std::to_string(value); }

void define_colours(const palette_colours& palette, std::string& out)
{
    for (int colour = 0; colour < PALETTE_COLOURS; ++colour) {
        out += '#';
        append_number(out, colour);
        out += ";2";
        for (int channel = 0; channel < PALETTE_CHANNELS; ++channel) {
            out += ';';
            append_number(out, percent_of(palette[colour][channel]));
        }
    }
}

void append_run(std::string& out, uint8_t bits, int count)
{
    char sixel = static_cast<char>(SIXEL_BASE + bits);
    if (count >= SHORTEST_REPEAT) {
        out += '!';
        append_number(out, count);
        out += sixel;
    } else {
        out.append(static_cast<size_t>(count), sixel);
    }
}

// One colour's sixels across a band, runs of equal sixels repeated; the
// blank end of the line is left out.
void append_colour_line(const uint8_t* bits, int width, int scale, std::string& out)
{
    int end = width;
    while (end > 0 && bits[end - 1] == 0) --end;
    for (int x = 0; x < end;) {
        int run = 1;
        while (x + run < end && bits[x + run] == bits[x]) ++run;
        append_run(out, bits[x], run * scale);
        x += run;
    }
}

// The band whose first image line is `top`: for each colour, a bit for each
// of its six lines at each source column.
class band_sixels {
public:
    explicit band_sixels(int width) : width_(width), bits_(PALETTE_COLOURS * width, 0) {}

    // Returns the colours used, one bit each.
    unsigned gather(const indexed_view& frame, int scale, int top, int image_height)
    {
        for (int colour = 0; colour < PALETTE_COLOURS; ++colour)
            if (used_ & 1u << colour) std::fill_n(line(colour), width_, 0);
        used_ = 0;
        int lines = std::min(BAND_LINES, image_height - top);
        for (int line_in_band = 0; line_in_band < lines; ++line_in_band) {
            const uint8_t* source = frame.pixels + static_cast<size_t>((top + line_in_band) / scale) *
                                                       static_cast<size_t>(frame.width);
            uint8_t bit = static_cast<uint8_t>(1u << line_in_band);
            for (int x = 0; x < width_; ++x) {
                int colour = source[x] & (PALETTE_COLOURS - 1);
                line(colour)[x] |= bit;
                used_ |= 1u << colour;
            }
        }
        return used_;
    }

    uint8_t* line(int colour) { return bits_.data() + static_cast<size_t>(colour) * width_; }

private:
    int width_;
    std::vector<uint8_t> bits_;
    unsigned used_ = (1u << PALETTE_COLOURS) - 1;  // all lines need clearing at first
};

}  // namespace

int sixel_band_height(int height) { return (height + BAND_LINES - 1) / BAND_LINES * BAND_LINES; }

void encode_sixel(const indexed_view& frame, int scale, const palette_colours& palette,
                  std::string& out)
{
    scale = std::max(scale, 1);
    int image_height = frame.height * scale;
    out += SIXEL_START;
    out += "\"1;1;";
    append_number(out, frame.width * scale);
    out += ';';
    append_number(out, image_height);
    define_colours(palette, out);
    band_sixels band(frame.width);
    for (int top = 0; top < image_height; top += BAND_LINES) {
        if (top > 0) out += '-';  // the next band
        unsigned used = band.gather(frame, scale, top, image_height);
        bool first = true;
        for (int colour = 0; colour < PALETTE_COLOURS; ++colour) {
            if ((used & 1u << colour) == 0) continue;
            if (!first) out += '$';  // back to the band's start for the next colour
            first = false;
            out += '#';
            append_number(out, colour);
            append_colour_line(band.line(colour), frame.width, scale, out);
        }
    }
    out += SIXEL_END;
}
