#include "pixels/sixel.h"

#include <algorithm>
#include <vector>

// Runs of equal sixels are found sixteen at a time where the machine has
// SSE2; the portable loop serves elsewhere.
#if defined(__SSE2__)
#include <emmintrin.h>
#define SIXEL_USE_SSE2 1
#else
#define SIXEL_USE_SSE2 0
#endif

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

constexpr int DIGITS_MAX = 10;  // an int's decimal digits

// The decimal digits of a value that is not negative, at the end of
// `digits`; returns how many.
int decimal_digits(int value, char (&digits)[DIGITS_MAX])
{
    int count = 0;
    unsigned rest = static_cast<unsigned>(value);
    do {
        digits[DIGITS_MAX - 1 - count++] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    return count;
}

void append_number(std::string& out, int value)
{
    char digits[DIGITS_MAX];
    int count = decimal_digits(value, digits);
    out.append(digits + DIGITS_MAX - count, static_cast<size_t>(count));
}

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

// Where the run of sixels equal to bits[x] that starts at x ends (at most
// at `end`): on sparse art most of a colour's line is one long run of blanks.
int run_end(const uint8_t* bits, int x, int end)
{
    const uint8_t value = bits[x];
    int next = x + 1;
#if SIXEL_USE_SSE2
    constexpr int BLOCK = 16;
    const __m128i wanted = _mm_set1_epi8(static_cast<char>(value));
    for (; next + BLOCK <= end; next += BLOCK) {
        __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bits + next));
        unsigned same = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, wanted)));
        if (same != 0xFFFFu) return next + __builtin_ctz(~same);
    }
#endif
    while (next < end && bits[next] == value) ++next;
    return next;
}

// The most bytes one source column can cost in a colour's line: a run of
// one, repeated as "!n" and the sixel when the scale is large.
constexpr int COLUMN_BYTES_MAX = 2 + DIGITS_MAX;
constexpr int LINE_HEAD_BYTES_MAX = 2 + DIGITS_MAX;  // "$#n"

// One colour's sixels across a band, written with a pointer into a buffer
// that holds the longest such line, then appended whole: per-byte appends
// to the string cost more than finding the runs on dense art.
class colour_line_writer {
public:
    explicit colour_line_writer(int width)
        : bytes_(static_cast<size_t>(width) * COLUMN_BYTES_MAX + LINE_HEAD_BYTES_MAX)
    {
    }

    // Runs of equal sixels repeated; the blank end of the line is left out.
    void append(bool first, int colour, const uint8_t* bits, int width, int scale, std::string& out)
    {
        at_ = bytes_.data();
        if (!first) *at_++ = '$';  // back to the band's start for the next colour
        *at_++ = '#';
        number(colour);
        for (int x = 0; x < width;) {
            int end = run_end(bits, x, width);
            if (bits[x] == 0 && end == width) break;
            run(bits[x], (end - x) * scale);
            x = end;
        }
        out.append(bytes_.data(), static_cast<size_t>(at_ - bytes_.data()));
    }

private:
    void number(int value)
    {
        char digits[DIGITS_MAX];
        int count = decimal_digits(value, digits);
        at_ = std::copy(digits + DIGITS_MAX - count, digits + DIGITS_MAX, at_);
    }

    void run(uint8_t bits, int count)
    {
        char sixel = static_cast<char>(SIXEL_BASE + bits);
        if (count >= SHORTEST_REPEAT) {
            *at_++ = '!';
            number(count);
            *at_++ = sixel;
        } else {
            at_ = std::fill_n(at_, count, sixel);
        }
    }

    std::vector<char> bytes_;
    char* at_ = nullptr;
};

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
        // A scaled frame repeats each source line `scale` times: each source
        // line is read once, with the bits of all the band lines it fills.
        for (int line_in_band = 0; line_in_band < lines;) {
            int source_line = (top + line_in_band) / scale;
            uint8_t bits = 0;
            for (; line_in_band < lines && (top + line_in_band) / scale == source_line;
                 ++line_in_band)
                bits = static_cast<uint8_t>(bits | 1u << line_in_band);
            gather_line(
                frame.pixels + static_cast<size_t>(source_line) * static_cast<size_t>(frame.width),
                bits);
        }
        return used_;
    }

    uint8_t* line(int colour) { return bits_.data() + static_cast<size_t>(colour) * width_; }

private:
    void gather_line(const uint8_t* source, uint8_t bits)
    {
        for (int x = 0; x < width_; ++x) {
            int colour = source[x] & (PALETTE_COLOURS - 1);
            line(colour)[x] |= bits;
            used_ |= 1u << colour;
        }
    }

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
    colour_line_writer writer(frame.width);
    for (int top = 0; top < image_height; top += BAND_LINES) {
        if (top > 0) out += '-';  // the next band
        unsigned used = band.gather(frame, scale, top, image_height);
        bool first = true;
        for (int colour = 0; colour < PALETTE_COLOURS; ++colour) {
            if ((used & 1u << colour) == 0) continue;
            writer.append(first, colour, band.line(colour), frame.width, scale, out);
            first = false;
        }
    }
    out += SIXEL_END;
}
