// A small terminal for tests: it understands exactly the sequences the
// renderer may send and records anything else as an error, so a test can
// replay the renderer's bytes and compare the cells with the frame wanted.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

struct ModelCell {
    char32_t glyph = U' ';
    std::string pen = "0";  // the SGR parameters in force when it was drawn
    bool operator==(const ModelCell& other) const
    {
        return glyph == other.glyph && pen == other.pen;
    }
};

class TerminalModel {
public:
    TerminalModel(int rows, int columns);

    void apply(const std::string& bytes);

    // Cells are stored row by row, so with 80 columns the cell at row 2, column 3 is at index 163;
    // the position is not checked.
    const ModelCell& at(int row, int column) const { return cells_[row * columns_ + column]; }
    const std::vector<std::string>& errors() const { return errors_; }
    bool cursor_visible() const { return cursor_visible_; }
    int cursor_row() const { return row_; }
    int cursor_column() const { return column_; }
    int rows() const { return rows_; }
    int columns() const { return columns_; }

private:
    void control_sequence(const std::string& parameters, char final_byte);
    void scroll_from(int top, int lines);
    void put(char32_t glyph);

    int rows_, columns_;
    std::vector<ModelCell> cells_;
    std::vector<std::string> errors_;
    std::string pen_ = "0";
    int row_ = 0, column_ = 0;
    int region_top_ = 0, region_bottom_;
    bool cursor_visible_ = true;
};

namespace model_detail {

inline int number_or(const std::string& text, int fallback)
{
    // A parameter left empty takes the fallback, so in "5;" the second part becomes the default;
    // text std::atoi cannot read gives 0.
    return text.empty() ? fallback : std::atoi(text.c_str());
}

inline std::vector<std::string> split(const std::string& parameters)
{
    // The vector starts with one empty part, so parts[0] exists even for no parameters; "1;;3"
    // gives three parts, the middle one empty.
    std::vector<std::string> parts(1);
    for (char c : parameters) {
        if (c == ';') {
            parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    return parts;
}

// Length of the UTF-8 character a lead byte starts, 0 for a bad lead.
inline int utf8_length(unsigned char lead)
{
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 0;
}

}  // namespace model_detail

inline TerminalModel::TerminalModel(int rows, int columns)
    : rows_(rows),
      columns_(columns),
      cells_(static_cast<size_t>(rows) * columns),
      region_bottom_(rows - 1)
{
}

inline void TerminalModel::apply(const std::string& bytes)
{
    size_t i = 0;
    while (i < bytes.size()) {
        unsigned char byte = static_cast<unsigned char>(bytes[i]);
        if (byte == 0x1b) {
            // Only CSI sequences are understood; any other escape ends the replay, since the bytes
            // after it can no longer be lined up with cells.
            if (i + 1 >= bytes.size() || bytes[i + 1] != '[') {
                errors_.push_back("escape not followed by [ at byte " + std::to_string(i));
                return;
            }
            size_t end = i + 2;
            while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7e)) ++end;
            if (end >= bytes.size()) {
                errors_.push_back("unterminated sequence");
                return;
            }
            control_sequence(bytes.substr(i + 2, end - i - 2), bytes[end]);
            i = end + 1;
        } else if (byte < 0x20 || byte == 0x7f) {
            errors_.push_back("raw control byte " + std::to_string(byte) + " at " +
                              std::to_string(i));
            ++i;
        } else {
            int length = model_detail::utf8_length(byte);
            if (length == 0 || i + length > bytes.size()) {
                errors_.push_back("bad UTF-8 at " + std::to_string(i));
                return;
            }
            // The mask keeps the lead byte's payload bits: 0x1F for two bytes, 0x0F for three,
            // 0x07 for four. For C3 A9, 0xC3 & 0x1F is 3, and (3 << 6) | 0x29 gives U+00E9.
            char32_t glyph = length == 1 ? byte : byte & (0x7f >> length);
            for (int k = 1; k < length; ++k) {
                unsigned char next = static_cast<unsigned char>(bytes[i + k]);
                // A bad continuation byte is recorded, but its low bits are still merged so
                // decoding keeps its length.
                if ((next & 0xC0) != 0x80) errors_.push_back("bad UTF-8 continuation");
                glyph = (glyph << 6) | (next & 0x3f);
            }
            put(glyph);
            i += length;
        }
    }
}

inline void TerminalModel::control_sequence(const std::string& parameters, char final_byte)
{
    std::vector<std::string> parts = model_detail::split(parameters);
    if (final_byte == 'H') {
        // Positions are one-based: "5H" puts the cursor at row 4, column 0. An off-screen position
        // is still kept after the error, so later glyphs are judged by put().
        row_ = model_detail::number_or(parts[0], 1) - 1;
        column_ = parts.size() > 1 ? model_detail::number_or(parts[1], 1) - 1 : 0;
        if (row_ < 0 || row_ >= rows_ || column_ < 0 || column_ >= columns_)
            errors_.push_back("cursor moved off the screen: " + parameters);
    } else if (final_byte == 'm') {
        // The pen is the parameter text as sent, not merged with the previous one, so "31" then
        // "1" leaves just "1". An empty list and "0" both store "0".
        pen_ = parameters.empty() ? "0" : parameters;
    } else if (final_byte == 'J' && parameters == "2") {
        std::fill(cells_.begin(), cells_.end(), ModelCell{U' ', pen_});
    } else if (final_byte == 'r') {
        // With fewer than two parameters the region becomes the whole screen. Every r homes the
        // cursor.
        region_top_ = parts.size() > 1 ? model_detail::number_or(parts[0], 1) - 1 : 0;
        region_bottom_ =
            parts.size() > 1 ? model_detail::number_or(parts[1], rows_) - 1 : rows_ - 1;
        row_ = column_ = 0;
    } else if (final_byte == 'M' || final_byte == 'L') {
        // The error is recorded, but the lines are still moved.
        if (row_ < region_top_ || row_ > region_bottom_)
            errors_.push_back("lines changed outside the region");
        int lines = model_detail::number_or(parameters, 1);
        scroll_from(row_, final_byte == 'M' ? lines : -lines);
    } else if ((final_byte == 'h' || final_byte == 'l') && parameters == "?25") {
        cursor_visible_ = final_byte == 'h';
    } else {
        errors_.push_back("unexpected sequence: " + parameters + final_byte);
    }
}

// Deleting lines (positive) moves the lines from `top` to the region's
// bottom up; inserting (negative) moves them down. The lines that come in
// are blank in the current pen, as terminals fill them.
inline void TerminalModel::scroll_from(int top, int lines)
{
    // The region runs from `top` to the region's bottom. With rows 2–5 and one line deleted,
    // height is 4: rows 2–4 take sources 1–3, and row 5's source is 4, out of range, so it is
    // blanked. With lines = -1, row 2 is blanked and row 3 takes old row 2.
    int height = region_bottom_ - top + 1;
    // The region is copied first so that rows already overwritten are never read as sources.
    std::vector<ModelCell> region(cells_.begin() + top * columns_,
                                  cells_.begin() + (region_bottom_ + 1) * columns_);
    for (int row = 0; row < height; ++row) {
        int source = row + lines;
        for (int column = 0; column < columns_; ++column)
            cells_[(top + row) * columns_ + column] = source >= 0 && source < height
                                                          ? region[source * columns_ + column]
                                                          : ModelCell{U' ', pen_};
    }
}

// Auto-wrap is off: at the last column the cursor stays put.
inline void TerminalModel::put(char32_t glyph)
{
    // Only the row is checked here.
    if (row_ < 0 || row_ >= rows_) {
        errors_.push_back("glyph drawn off the screen");
        return;
    }
    cells_[row_ * columns_ + column_] = ModelCell{glyph, pen_};
    // The cursor stays on the last column, so the next glyph overwrites that cell.
    if (column_ < columns_ - 1) ++column_;
}
