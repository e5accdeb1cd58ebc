#include "png_export/thumbnail.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "pixels/frame.h"
#include "pixels/palette.h"
#include "pixels/png/png_image.h"
#include "png_export/output_file.h"
#include "png_export/picture_image.h"
#include "png_export/png_export.h"

namespace {

constexpr int THUMBNAIL_ARGUMENTS = 5;  // program, --thumbnail, SIZE, IN, OUT
constexpr int THUMBNAIL_FAILED = 1;
constexpr char THE_PICTURE_ITSELF[] = "the picture itself, so no image is written over it";

bool read_size(const char* text, int& size)
{
    if (*text < '1' || *text > '9') return false;
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (*end != '\0' || value > THUMBNAIL_MOST_SIZE) return false;
    size = static_cast<int>(value);
    return true;
}

// The span of dots [first, last) under thumbnail pixel `index` of `count`
// along `length` dots: at least one dot, so that a thumbnail larger than
// the picture repeats its dots.
struct dot_span {
    size_t first, last;
};
dot_span span_under(size_t index, size_t count, size_t length)
{
    size_t first = index * length / count;
    return {first, std::max(first + 1, (index + 1) * length / count)};
}

// A dot's red, green and blue in one 64-bit word, 21 bits a channel: a
// span of up to PACKED_MOST_DOTS dots is summed with one add a dot, every
// channel at once.
constexpr int FIELD_BITS = 21;
constexpr uint64_t FIELD_MASK = (uint64_t{1} << FIELD_BITS) - 1;
constexpr size_t PACKED_MOST_DOTS = FIELD_MASK / UINT8_MAX;

struct packed_colours {
    uint64_t of[PALETTE_COLOURS];
};

packed_colours pack(const png_colours& colours)
{
    packed_colours packed{};
    for (int colour = 0; colour < PALETTE_COLOURS; ++colour)
        for (int channel = 0; channel < PALETTE_CHANNELS; ++channel)
            packed.of[colour] |= uint64_t{colours.rgb[colour][channel]} << (channel * FIELD_BITS);
    return packed;
}

// The sums of one thumbnail pixel's channels.
struct channel_sums {
    uint64_t of[PALETTE_CHANNELS];
};

// Adds the colours of a line's dots [span.first, span.last) to `sum`.
void add_span(const uint8_t* line, dot_span span, const packed_colours& packed, channel_sums& sum)
{
    for (size_t first = span.first; first < span.last; first += PACKED_MOST_DOTS) {
        const size_t last = std::min(span.last, first + PACKED_MOST_DOTS);
        uint64_t fields = 0;
        for (size_t x = first; x < last; ++x) fields += packed.of[line[x]];
        for (int channel = 0; channel < PALETTE_CHANNELS; ++channel)
            sum.of[channel] += fields >> (channel * FIELD_BITS) & FIELD_MASK;
    }
}

// The picture's dots, painted one text row at a time as the pixels over
// them are summed: what is held is a row of dots, however wide or tall the
// picture (a 4096-column XBin is 32768 dots wide; its top square alone
// would take a gigabyte).
class row_painter {
public:
    row_painter(const picture_page& page, const vga_font& font, int dots, size_t width)
        : page_(page), font_(font), dots_(dots), width_(width), row_(width * font.height)
    {
    }
    const uint8_t* line(size_t index)
    {
        size_t first = index / font_.height * font_.height;
        if (first != first_) {
            paint_picture(page_, font_, dots_, first, font_.height, row_.data());
            first_ = first;
        }
        return row_.data() + (index - first) * width_;
    }

private:
    const picture_page& page_;
    const vga_font& font_;
    int dots_;
    size_t width_;
    std::vector<uint8_t> row_;
    size_t first_ = SIZE_MAX;  // the first line of the row painted
};

// Each thumbnail pixel the mean colour of the dots under it, in `colours`,
// over the picture's top `height` lines.
std::vector<uint8_t> shrink(row_painter& painter, size_t width, size_t height, size_t out_width,
                            size_t out_height, const png_colours& colours)
{
    const packed_colours packed = pack(colours);
    std::vector<dot_span> columns(out_width);
    for (size_t x = 0; x < out_width; ++x) columns[x] = span_under(x, out_width, width);
    std::vector<uint8_t> rgb(out_width * out_height * PALETTE_CHANNELS);
    std::vector<channel_sums> sums(out_width);
    uint8_t* pixel = rgb.data();
    for (size_t y = 0; y < out_height; ++y) {
        const dot_span lines = span_under(y, out_height, height);
        std::fill(sums.begin(), sums.end(), channel_sums{});
        for (size_t line = lines.first; line < lines.last; ++line) {
            const uint8_t* dots = painter.line(line);
            for (size_t x = 0; x < out_width; ++x) add_span(dots, columns[x], packed, sums[x]);
        }
        for (size_t x = 0; x < out_width; ++x) {
            const uint64_t count =
                (lines.last - lines.first) * (columns[x].last - columns[x].first);
            for (int channel = 0; channel < PALETTE_CHANNELS; ++channel)
                *pixel++ = static_cast<uint8_t>((sums[x].of[channel] + count / 2) / count);
        }
    }
    return rgb;
}

}  // namespace

bool encode_thumbnail(const std::string& picture_path, int size, std::vector<uint8_t>& png,
                      std::string& problem)
{
    loaded_picture picture;
    if (!load_picture(picture_path, picture, problem)) return false;
    picture_page page = interpret_picture(picture);
    auto font = std::make_unique<vga_font>();  // 512 glyphs of 32 lines: not for the stack
    if (!picture_own_font(page, *font) &&
        !load_vga_font_glyphs(picture_font_height(picture, FOLLOW_AUTHOR_CODE_ROWS),
                              characters_shown(page), *font, problem))
        return false;
    png_colours colours;
    if (!picture_own_colours(page, colours)) std::memcpy(colours.rgb, VGA_PALETTE, sizeof colours.rgb);
    // The picture's top: as wide as it is, and at most as tall.
    const int dots = picture_dots(picture, page, FOLLOW_SAUCE_DOTS);
    const size_t width = frame_width(dots, page.columns);
    const size_t height = std::min(static_cast<size_t>(page.rows) * font->height, width);
    row_painter painter(page, *font, dots, width);
    auto out_width = static_cast<size_t>(size);
    size_t out_height = std::max<size_t>(1, height * out_width / width);
    std::vector<uint8_t> rgb = shrink(painter, width, height, out_width, out_height, colours);
    return encode_rgb_png(rgb.data(), out_width, out_height, png, problem);
}

bool run_thumbnail_command(int argc, char** argv, int& status)
{
    if (argc < 2 || std::strcmp(argv[1], "--thumbnail") != 0) return false;
    int size = 0;
    status = THUMBNAIL_FAILED;
    if (argc != THUMBNAIL_ARGUMENTS || !read_size(argv[2], size)) {
        std::fprintf(stderr,
                     "brindlecap: usage: brindlecap-png --thumbnail SIZE IN OUT (SIZE 1 to %d)\n",
                     THUMBNAIL_MOST_SIZE);
        return true;
    }
    // The image is written by the export's rules: the umask's permissions,
    // no temporary file left by a signal, never over the picture.
    bool signals_polled = !remove_temporary_files_on_signals();
    const char* picture = argv[3];
    const char* image = argv[4];
    std::string problem;
    std::vector<uint8_t> png;
    // The line names the file at fault: the picture, or the image.
    const char* at_fault = image;
    if (is_one_of(image, {picture})) {
        problem = THE_PICTURE_ITSELF;
    } else if (!encode_thumbnail(picture, size, png, problem)) {
        at_fault = picture;
    } else if (write_whole_file(image, png, problem)) {
        status = 0;
    }
    if (status != 0)
        std::fprintf(stderr, "brindlecap: %s: %s\n", shown_text(at_fault).c_str(),
                     shown_text(problem).c_str());
    if (signals_polled) end_if_signalled();
    return true;
}
