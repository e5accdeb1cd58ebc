/*
 * Builds the window title shown with a picture: picture_title_text joins the code-page-437 title,
 * author and group into one line, and set_title_sequence wraps it in the terminal's set-title
 * escape.
 */
#include "host/terminal/title.h"

#include "formats/cp437_text.h"

namespace {
constexpr char SET_TITLE_START[] = "\x1b]2;";
constexpr char STRING_TERMINATOR[] = "\x1b\\";
constexpr char AUTHOR_SEPARATOR[] = " \xe2\x80\x94 ";  // an em dash between spaces
constexpr char ASCII_AUTHOR_SEPARATOR[] = " - ";
}  // namespace

std::string picture_title_text(std::string_view title, std::string_view author,
                               std::string_view group, TextEncoding encoding)
{
    std::string text = cp437_text(title, encoding);
    std::string by = cp437_text(author, encoding);
    std::string crew = cp437_text(group, encoding);
    const char* separator =
        encoding == TextEncoding::ascii ? ASCII_AUTHOR_SEPARATOR : AUTHOR_SEPARATOR;
    // An empty part drops its punctuation: with no title, author "A" and group "G" give "A (G)".
    if (!by.empty()) text += (text.empty() ? "" : separator) + by;
    if (!crew.empty()) text += (text.empty() ? "(" : " (") + crew + ")";
    return text;
}

std::string set_title_sequence(const std::string& utf8_title)
{
    return SET_TITLE_START + utf8_title + STRING_TERMINATOR;
}
