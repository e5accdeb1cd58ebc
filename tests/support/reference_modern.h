// A plain reading of the modern rules (the table in formats/ansi_stream.h),
// written apart from the resumable interpreter and kept simple: the whole
// data at once, a position that walks it, the colours as separate fields,
// and a page as tall as the caller makes it (a vector of rows, zeroed, as
// the program's pages start). The differential tests and the fuzzer hold
// the modern reading to it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace reference_modern {

// go_to_row clamps every row to ±ROW_LIMIT, which keeps row*160 arithmetic far from int64_t
// overflow.
constexpr int64_t ROW_LIMIT = 1 << 28;

// Keeps the low 16 bits as a signed value. For example, 0x1FFFF keeps 0xFFFF and gives -1, and
// 32768 gives -32768.
inline int32_t wrap16(int64_t v)
{
    const int32_t low = static_cast<int32_t>(v & 0xFFFF);
    return low >= 0x8000 ? low - 0x10000 : low;
}

struct reader {
    const uint8_t* data;
    size_t length;
    // The page is owned by the caller and written in place. Each 160-byte row holds 80 cells of a
    // glyph byte followed by an attribute byte.
    std::vector<uint8_t>& page;  // rows of 160 bytes
    size_t at = 0;
    // highest is the largest row that go_to_row ever set, and it is what read returns.
    int64_t row = 0, column = 0, saved_row = 0, saved_column = 0, highest = 0;
    int foreground = 7, background = 0;
    bool bold = false, blink = false, reverse = false;
    // These are the parameters of the current control sequence. given marks those that had digits,
    // so value() can substitute a default for empty ones, as in "ESC[;5H".
    std::vector<int32_t> values;
    std::vector<bool> given;

    reader(const uint8_t* bytes, size_t count, std::vector<uint8_t>& cells)
        : data(bytes), length(count), page(cells)
    {
    }

    int64_t rows() const { return static_cast<int64_t>(page.size() / 160); }

    // Foreground goes in bits 0-2, bold in bit 3, background in bits 4-6 and blink in bit 7.
    // Reverse swaps the two nibbles, so normal 0x1F becomes 0xF1.
    uint8_t attribute() const
    {
        const int normal = foreground | (bold ? 8 : 0) | background << 4 | (blink ? 128 : 0);
        return static_cast<uint8_t>(reverse ? ((normal << 4) | (normal >> 4)) & 0xFF : normal);
    }

    // Every change of row passes through here, so highest always follows the cursor's furthest
    // row.
    void go_to_row(int64_t r)
    {
        row = std::clamp<int64_t>(r, -ROW_LIMIT, ROW_LIMIT);
        highest = std::max(highest, row);
    }

    // Cells outside the page are dropped, but the cursor still advances. Reaching column 80 moves
    // the cursor to column 0 of the next row.
    void glyph(uint8_t b)
    {
        const int64_t address = row * 160 + column * 2;
        if (address >= 0 && address < rows() * 160) {
            page[static_cast<size_t>(address)] = b;
            page[static_cast<size_t>(address) + 1] = attribute();
        }
        column = wrap16(column + 1);
        if (column == 80) {
            column = 0;
            go_to_row(row + 1);
        }
    }

    void erase(int64_t r, int64_t from, int64_t to)
    {
        // Rows off the page are skipped. final_byte clamps the column to 0..79 before any J or K,
        // so from and to stay inside a row.
        if (r < 0 || r >= rows()) return;
        for (int64_t c = from; c <= to; ++c) {
            page[static_cast<size_t>(r * 160 + c * 2)] = 0;
            page[static_cast<size_t>(r * 160 + c * 2 + 1)] = 0;
        }
    }

    int32_t value(size_t i, int32_t otherwise) const
    {
        return i < values.size() && given[i] ? values[i] : otherwise;
    }

    // Maps ANSI colour order to PC attribute order; for example, ANSI index 1 gives 4.
    static int pc(int ansi)
    {
        static const int order[8] = {0, 4, 2, 6, 1, 5, 3, 7};
        return order[ansi];
    }

    // Uses squared RGB distance to the 16-colour table. Only a strictly smaller distance replaces
    // the best, so ties go to the lower index.
    static int nearest(int64_t r, int64_t g, int64_t b)
    {
        static const int rgb[16][3] = {
            {0, 0, 0},        {0, 0, 170},     {0, 170, 0},     {0, 170, 170},
            {170, 0, 0},      {170, 0, 170},   {170, 85, 0},    {170, 170, 170},
            {85, 85, 85},     {85, 85, 255},   {85, 255, 85},   {85, 255, 255},
            {255, 85, 85},    {255, 85, 255},  {255, 255, 85},  {255, 255, 255}};
        int best = 0;
        int64_t best_d = -1;
        for (int c = 0; c < 16; ++c) {
            const int64_t d = (r - rgb[c][0]) * (r - rgb[c][0]) + (g - rgb[c][1]) * (g - rgb[c][1]) +
                              (b - rgb[c][2]) * (b - rgb[c][2]);
            if (best_d < 0 || d < best_d) {
                best = c;
                best_d = d;
            }
        }
        return best;
    }

    // Indices 0-15 go through pc, 16-231 form a 6x6x6 cube and 232-255 are greys. For example,
    // n=196 gives i=180 and RGB (255,0,0); the distance is 7225 to index 4 and 14450 to index 12,
    // so the result is 4.
    static int from_palette(int n)
    {
        if (n < 8) return pc(n);
        if (n < 16) return pc(n - 8) + 8;
        if (n < 232) {
            static const int level[6] = {0, 95, 135, 175, 215, 255};
            const int i = n - 16;
            return nearest(level[i / 36], level[(i / 6) % 6], level[i % 6]);
        }
        // This gives greys from 8 for n=232 up to 238 for n=255.
        const int grey = 8 + 10 * (n - 232);
        return nearest(grey, grey, grey);
    }

    // An attribute holds only three bits per colour, so indices 8-15 set bold (foreground) or
    // blink (background) as the bright bit.
    void colour(bool fore, int c)
    {
        if (fore) {
            foreground = c & 7;
            bold = c >= 8;
        } else {
            background = c & 7;
            blink = c >= 8;
        }
    }

    void sgr()
    {
        // A bare "ESC[m" leaves values empty and resets the same way a 0 does.
        if (values.empty()) {
            foreground = 7;
            background = 0;
            bold = blink = reverse = false;
            return;
        }
        for (size_t i = 0; i < values.size(); ++i) {
            const int32_t p = values[i];
            const size_t left = values.size() - i - 1;
            // "38;5;n" takes palette entry n, and "38;2;r;g;b" takes the nearest colour to r,g,b.
            // Any other form drops all remaining parameters.
            if (p == 38 || p == 48) {
                if (left >= 2 && values[i + 1] == 5 && values[i + 2] >= 0 && values[i + 2] <= 255) {
                    colour(p == 38, from_palette(values[i + 2]));
                    i += 2;
                } else if (left >= 4 && values[i + 1] == 2) {
                    colour(p == 38, nearest(values[i + 2], values[i + 3], values[i + 4]));
                    i += 4;
                } else {
                    i = values.size();
                }
            } else if (p == 0) {
                foreground = 7;
                background = 0;
                bold = blink = reverse = false;
            } else if (p == 1) bold = true;
            else if (p == 5) blink = true;
            else if (p == 7) reverse = true;
            else if (p == 22) bold = false;
            else if (p == 25) blink = false;
            else if (p == 27) reverse = false;
            else if (p >= 30 && p <= 37) foreground = pc(p - 30);
            else if (p == 39) foreground = 7;
            else if (p >= 40 && p <= 47) background = pc(p - 40);
            else if (p == 49) background = 0;
            else if (p >= 90 && p <= 97) colour(true, pc(p - 90) + 8);
            else if (p >= 100 && p <= 107) colour(false, pc(p - 100) + 8);
        }
    }

    // The steps run in this fixed order. The column clamps below apply after every final byte, not
    // only after C and D.
    void final_byte(uint8_t f)
    {
        const int32_t n = value(0, 1);
        if (f == 'C') column = wrap16(column + n);
        if (column > 79) column = 79;
        if (f == 'D') column = wrap16(column - n);
        if (column < 0) column = 0;
        // top is the first row of a 25-row window that ends at the cursor, taken before A or B
        // move it. For example, row 30 gives top 6.
        const int64_t top = row < 25 ? 0 : row - 24;
        if (f == 'A') go_to_row(row - n);
        if (f == 'B') go_to_row(row + n);
        if (f == 's') {
            saved_row = row;
            saved_column = column;
        }
        if (f == 'u') {
            column = saved_column;
            go_to_row(saved_row);
        }
        // Mode 0 erases from the cursor to the end of the window, and mode 1 from the window's top
        // to the cursor. Any other mode homes the cursor, and only mode 2 also clears the whole
        // page.
        if (f == 'J') {
            const int32_t how = value(0, 0);
            if (how == 0) {
                erase(row, column, 79);
                for (int64_t r = row + 1; r <= top + 24; ++r) erase(r, 0, 79);
            } else if (how == 1) {
                for (int64_t r = top; r < row; ++r) erase(r, 0, 79);
                erase(row, 0, column);
            } else {
                if (how == 2) std::fill(page.begin(), page.end(), 0);
                column = 0;
                go_to_row(0);
            }
        }
        if (f == 'K') {
            const int32_t how = value(0, 0);
            if (how == 0) erase(row, column, 79);
            if (how == 1) erase(row, 0, column);
            if (how == 2) erase(row, 0, 79);
        }
        // Row and column are counted from 1, and the row is relative to top. For example,
        // "ESC[5;10H" at row 3 gives row 4, column 9.
        if (f == 'H' || f == 'F' || f == 'f') {
            if (values.empty()) {
                column = 0;
                go_to_row(top);
            } else {
                column = values.size() >= 2 ? wrap16(value(1, 1) - 1) : 0;
                go_to_row(top + value(0, 1) - 1);
            }
        }
        if (f == 'm') sgr();
        // Exactly four parameters with a first of 1 set the foreground, or with a first of 0 set
        // the background, from the RGB values.
        if (f == 't' && values.size() == 4 && (values[0] == 0 || values[0] == 1))
            colour(values[0] == 1, nearest(values[1], values[2], values[3]));
    }

    // From the byte after the one after ESC. False when the data ended.
    bool control_sequence()
    {
        values.clear();
        given.clear();
        bool odd = false;
        int64_t v = 0;
        int digits = 0;
        for (; at < length; ++at) {
            const uint8_t b = data[at];
            if (b >= '0' && b <= '9') {
                // Digits after the fifth are ignored but still mark the parameter as given, so
                // "1234567" keeps 12345.
                if (digits < 5) v = v * 10 + (b - '0');
                ++digits;
            } else if (b == ';') {
                // Only the first 16 parameters are kept; ';' still resets the digit state for each
                // later one.
                if (values.size() < 16) {
                    values.push_back(wrap16(v));
                    given.push_back(digits > 0);
                }
                v = 0;
                digits = 0;
            } else if (b >= 0x20 && b <= 0x3F) {
                // A sequence with any of these bytes is still consumed up to its final byte, but
                // it has no effect.
                odd = true;  // ':', private bytes, intermediates
            } else if (b == 0x1B) {
                return true;  // at stays on the ESC, which starts anew
            } else {
                // The last parameter is kept only if it had digits or a ';' came before it, so
                // "ESC[5;m" gives [5,0] with the 0 not given.
                if ((digits > 0 || !values.empty()) && values.size() < 16) {
                    values.push_back(wrap16(v));
                    given.push_back(digits > 0);
                }
                ++at;
                if (!odd) final_byte(b);
                return true;
            }
        }
        return false;
    }

    // From the byte after the string's introducer. False when the data ended
    // or 1Ah was met.
    bool string()
    {
        // The string ends at BEL or at ESC followed by '\'. A 1Ah stops the whole read.
        for (; at < length; ++at) {
            if (data[at] == 0x07) {
                ++at;
                return true;
            }
            if (data[at] == 0x1A) return false;
            if (data[at] == 0x1B) {
                if (at + 1 >= length) return false;
                if (data[at + 1] == '\\') at += 2;
                return true;  // any other byte: the ESC starts a sequence
            }
        }
        return false;
    }

    bool escape()
    {
        // A lone ESC as the last byte ends the read.
        if (at + 1 >= length) return false;
        const uint8_t c = data[at + 1];
        at += 2;
        if (c == ']' || c == 'P' || c == '_' || c == '^' || c == 'X') return string();
        if (c == '7') {
            saved_row = row;
            saved_column = column;
            return true;
        }
        if (c == '8') {
            column = saved_column;
            go_to_row(saved_row);
            return true;
        }
        // Every byte after ESC other than those above, not only '[', starts a control sequence.
        return control_sequence();
    }

    void run()
    {
        while (at < length) {
            uint8_t b = data[at];
            if (b == 0x1A) return;
            // The CR itself is consumed. A CR or 1Ah right after it is drawn as a glyph, and any
            // other byte is handled normally below.
            if (b == 0x0D) {
                if (++at >= length) return;
                b = data[at];
                if (b == 0x0D || b == 0x1A) {
                    glyph(b);
                    ++at;
                    continue;
                }
            }
            if (b == 0x1B) {
                if (!escape()) return;
                continue;
            }
            ++at;
            if (b == 0x0A) {
                column = 0;
                go_to_row(row + 1);
            } else if (b == 0x08) {
                // Backspace moves two columns left with no clamp here. Only a later final_byte
                // clamps it.
                column = wrap16(column - 2);
            } else if (b != 0x09 && b != 0x1C) {
                glyph(b);
            }
        }
    }
};

// Reads data into page (a whole number of 160-byte rows, zeroed by the
// caller) and returns the highest row the cursor stood on.
inline int64_t read(const uint8_t* data, size_t length, std::vector<uint8_t>& page)
{
    reader r(data, length, page);
    r.run();
    // highest starts at 0, so the result is never negative even when the cursor only went up.
    return r.highest;
}

}  // namespace reference_modern
