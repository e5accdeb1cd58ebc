// Indexed frames as sixel images and kitty commands: read back by a plain
// decoder of each, the image is the frame, scaled, dot for dot.
#include "pixels/sixel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "pixels/kitty.h"

namespace {

// What decode_sixel reads back: the raster's size from its attributes, one colour register per dot
// and the percent values each register was defined with. pixels stays empty until a raster
// attribute command sizes it, so a sixel before one fails the bounds check.
struct decoded_image {
    int width = 0;
    int height = 0;
    std::vector<int> pixels;  // colour index, -1 where no sixel set a dot
    int colour_percent[PALETTE_COLOURS][PALETTE_CHANNELS] = {};
};

// Reads the decimal digits starting at `at` and leaves `at` on the first byte that is no digit.
// With no digits it returns 0 and does not move `at`.
int read_number(const std::string& text, size_t& at)
{
    size_t start = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    return std::atoi(text.substr(start, at - start).c_str());
}

// A sixel decoder written from the format's description: raster
// attributes, colour definitions and choices, repeats, carriage return and
// next band. A dot set twice fails the test: every dot has one colour.
decoded_image decode_sixel(const std::string& text)
{
    decoded_image image;
    // rfind with position 0 only matches at the start, so this checks that the text opens with
    // DCS.
    EXPECT_EQ(text.rfind("\x1bP", 0), 0u);
    // The parameters between DCS and 'q' are skipped; sixel data starts after the first 'q'.
    size_t at = text.find('q');
    EXPECT_NE(at, std::string::npos);
    ++at;
    EXPECT_EQ(text.substr(text.size() - 2), "\x1b\\");
    size_t end = text.size() - 2;
    int colour = 0, x = 0, band = 0;
    while (at < end) {
        char byte = text[at];
        if (byte == '"') {
            // Each ++at steps over the '"' or ';' that comes before the number. The aspect ratio
            // is read and thrown away.
            read_number(text, ++at);  // aspect numerator, denominator
            read_number(text, ++at);
            image.width = read_number(text, ++at);
            image.height = read_number(text, ++at);
            // Every dot starts at -1, so a dot no sixel reached, or one reached twice, can be
            // seen.
            image.pixels.assign(static_cast<size_t>(image.width) * image.height, -1);
        } else if (byte == '#') {
            // '#n' alone chooses register n; '#n;2;r;g;b' also defines it, with r, g and b in
            // percent.
            colour = read_number(text, ++at);
            if (at < end && text[at] == ';') {
                EXPECT_EQ(read_number(text, ++at), 2);  // RGB in percent
                for (int channel = 0; channel < PALETTE_CHANNELS; ++channel)
                    image.colour_percent[colour][channel] = read_number(text, ++at);
            }
        } else if (byte == '$') {
            // '$' returns to column 0 of the same band, so the next colour can paint over the same
            // six lines.
            x = 0;
            ++at;
        } else if (byte == '-') {
            // '-' starts the next band, six lines further down.
            x = 0;
            ++band;
            ++at;
        } else {
            int count = 1;
            // '!n' repeats the following sixel byte n times.
            if (byte == '!') {
                count = read_number(text, ++at);
                byte = text[at];
            }
            ++at;
            // A sixel byte holds six dots above '?' (3Fh), with bit 0 on the band's top line: '~'
            // (7Eh) gives 63, all six lines, and '@' gives 1, the top line only.
            int bits = byte - '?';
            EXPECT_TRUE(bits >= 0 && bits < 64) << "byte " << int(byte);
            // x advances on every step, even for '?', which leaves a blank column.
            for (int step = 0; step < count; ++step, ++x)
                for (int line = 0; line < 6; ++line) {
                    if ((bits & 1 << line) == 0) continue;
                    int y = band * 6 + line;
                    EXPECT_TRUE(x < image.width && y < image.height) << x << "," << y;
                    // A dot outside the raster has already failed the test; skipping it keeps the
                    // index inside pixels.
                    if (x >= image.width || y >= image.height) continue;
                    int& dot = image.pixels[static_cast<size_t>(y) * image.width + x];
                    EXPECT_EQ(dot, -1) << "dot " << x << "," << y << " set twice";
                    dot = colour;
                }
        }
    }
    return image;
}

// x / (1 + y % 7) makes runs whose length grows from 1 to 7 with the row, and y / 3 shifts the
// colours. Row 0 has a new colour on every dot, and row 6 has runs of seven.
std::vector<uint8_t> patterned_frame(int width, int height)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height);
    // Runs of every length and lone dots, in all sixteen colours.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[static_cast<size_t>(y) * width + x] =
                static_cast<uint8_t>((x / (1 + y % 7) + y / 3) % PALETTE_COLOURS);
    return pixels;
}

TEST(Sixel, DecodesToTheFrameScaledDotForDot)
{
    struct {
        int width, height, scale;
    } cases[] = {{1, 1, 1}, {7, 6, 1},  {33, 13, 1}, {40, 25, 2},
                 {9, 5, 3}, {50, 4, 5}, {720, 16, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " scale " +
                     std::to_string(c.scale));
        std::vector<uint8_t> frame = patterned_frame(c.width, c.height);
        std::string out;
        encode_sixel({frame.data(), c.width, c.height}, c.scale, VGA_PALETTE, out);
        decoded_image image = decode_sixel(out);
        ASSERT_EQ(image.width, c.width * c.scale);
        ASSERT_EQ(image.height, c.height * c.scale);
        // Each decoded dot must equal the frame dot at (x / scale, y / scale): at scale 3, dot
        // (7,4) comes from frame dot (2,1).
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                ASSERT_EQ(image.pixels[static_cast<size_t>(y) * image.width + x],
                          frame[static_cast<size_t>(y / c.scale) * c.width + x / c.scale])
                    << "at " << x << "," << y;
    }
}

TEST(Sixel, ColoursAreTheNearestWholePercents)
{
    // The frame uses only colour 0, yet registers 6 and 15 are read below, so the encoder must
    // define colours the frame never uses.
    std::vector<uint8_t> frame(1, 0);
    std::string out;
    encode_sixel({frame.data(), 1, 1}, 1, VGA_PALETTE, out);
    decoded_image image = decode_sixel(out);
    // Brown (AA5500h) and white: AAh is 67 %, 55h 33 %, FFh 100 %.
    EXPECT_EQ(image.colour_percent[6][0], 67);
    EXPECT_EQ(image.colour_percent[6][1], 33);
    EXPECT_EQ(image.colour_percent[6][2], 0);
    EXPECT_EQ(image.colour_percent[15][1], 100);
}

TEST(Sixel, RepeatsRunsAndLeavesOutBlankEnds)
{
    // One colour over a whole band: a single repeat per band.
    std::vector<uint8_t> frame(720 * 6, 3);
    std::string out;
    encode_sixel({frame.data(), 720, 6}, 2, VGA_PALETTE, out);
    // At scale 2 a 720-wide band is 1440 dots of colour 3. The 12 lines make two bands, each one
    // repeat of '~' with all six lines set.
    EXPECT_NE(out.find("#3!1440~"), std::string::npos) << out.substr(0, 200);
    EXPECT_LT(out.size(), 400u);
    // 400 rounds up to 402, the next multiple of six (67 bands); 402 stays as it is.
    EXPECT_EQ(sixel_band_height(400), 402);
    EXPECT_EQ(sixel_band_height(402), 402);
}

// ---- kitty

TEST(Kitty, Base64MatchesTheStandardVectors)
{
    struct {
        const char* in;
        const char* out;
    } cases[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},
                 {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},   {"fooba", "Zm9vYmE="},
                 {"foobar", "Zm9vYmFy"}, {"\xff\xfe", "//4="}};
    for (const auto& c : cases) {
        std::string in = c.in;
        EXPECT_EQ(base64_encode(reinterpret_cast<const uint8_t*>(in.data()), in.size()), c.out)
            << c.in;
    }
}

// The payloads of a transmission, and the keys of its first command.
std::vector<std::string> split_commands(const std::string& out)
{
    // Each entry is the text between ESC _ G and ESC \, that is "keys;payload".
    std::vector<std::string> commands;
    size_t at = 0;
    while (at < out.size()) {
        EXPECT_EQ(out.compare(at, 3, "\x1b_G"), 0);
        size_t end = out.find("\x1b\\", at);
        EXPECT_NE(end, std::string::npos);
        commands.push_back(out.substr(at + 3, end - at - 3));
        at = end + 2;
    }
    return commands;
}

TEST(Kitty, TransmissionIsQuietChunkedAndCarriesTheImageWhole)
{
    // Base64 of 3072 bytes is exactly 4096 characters, one chunk; 3073 bytes need 4100 characters,
    // two chunks; 10000 bytes give 13336 characters, four chunks.
    for (size_t size : {size_t{10}, size_t{3072}, size_t{3073}, size_t{10000}}) {
        std::vector<uint8_t> png(size);
        for (size_t index = 0; index < size; ++index) png[index] = static_cast<uint8_t>(index * 7);
        std::string out;
        kitty_transmit_png(9, png, out);
        std::vector<std::string> commands = split_commands(out);
        ASSERT_FALSE(commands.empty());
        // The first command carries the whole set of keys: transmit (a=t), PNG (f=100), direct
        // data (t=d), no replies (q=2) and the image id; m says whether more chunks follow.
        EXPECT_EQ(commands[0].rfind("a=t,f=100,t=d,q=2,i=9,m=", 0), 0u) << commands[0];
        std::string payload;
        for (size_t index = 0; index < commands.size(); ++index) {
            const std::string& command = commands[index];
            size_t semicolon = command.find(';');
            std::string keys = command.substr(0, semicolon);
            std::string chunk = command.substr(semicolon + 1);
            EXPECT_LE(chunk.size(), 4096u);
            bool last = index + 1 == commands.size();
            EXPECT_NE(keys.find(last ? "m=0" : "m=1"), std::string::npos) << keys;
            // Chunks after the first carry only the m key.
            if (index > 0) {
                EXPECT_EQ(keys, last ? "m=0" : "m=1");
            }
            payload += chunk;
        }
        // The chunks split the base64 text, not the PNG bytes, so joined together they must equal
        // the encoding of the whole image.
        EXPECT_EQ(payload, base64_encode(png.data(), png.size()));
    }
}

TEST(Kitty, PlacementNamesTheRectangleAndKeepsTheCursor)
{
    // source_x is left unset and comes out as x=0. C=1 keeps the cursor where it was, and p=1 is
    // the placement id.
    kitty_placement placement;
    placement.image_id = 4;
    placement.source_y = 320;
    placement.source_width = 1440;
    placement.source_height = 800;
    placement.cell_x_offset = 3;
    placement.cell_y_offset = 5;
    std::string out;
    kitty_place(placement, out);
    EXPECT_EQ(out, "\x1b_Ga=p,q=2,C=1,i=4,p=1,x=0,y=320,w=1440,h=800,X=3,Y=5\x1b\\");
    // A scroll's whole cost: well under a hundred bytes.
    EXPECT_LT(out.size(), 100u);
}

}  // namespace
