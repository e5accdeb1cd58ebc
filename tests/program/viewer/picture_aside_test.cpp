// A second picture read into a record of its own while another is on show,
// as a list's preview or a gallery reads one: the picture on show keeps its
// screen, its card, its record, its rows in extended memory and the
// program-wide state it set, and the second one is whole in its own page.
#include <sstream>
#include <string>
#include <vector>

#include "console/dos.h"
#include "console/host.h"
#include "program/options/options.h"
#include "program/viewer/tall_picture.h"
#include "support/sauce_block.h"
#include "viewer_fixture.h"

namespace {

using PictureAside = ViewerTest;

// The glyphs of a page's first row, without the blanks after them, in a
// page of `cells` laid out as `page`.
std::string first_row_text(const uint8_t* cells, const page_layout& page)
{
    std::string text;
    for (int column = 0; column < page.columns; ++column)
        text += static_cast<char>(cells[column * CELL_BYTES]);
    text.erase(text.find_last_not_of(std::string(" \0", 2)) + 1);
    return text;
}

// Every field of a picture's record, so that a difference names itself.
std::string described(const picture_view& view)
{
    std::ostringstream out;
    const picture_card_settings& card = view.card;
    out << "modern " << view.modern << ", columns " << view.columns << ", cells "
        << static_cast<const void*>(view.cells) << ", page " << view.page.row_cells << "/"
        << view.page.columns << "/" << view.page.rows << ", iCE " << view.ice_colours << ", dots "
        << card.dots << ", ROM font " << card.font_height << ", palette " << card.has_palette
        << ", font " << card.has_font << "/" << card.font.bitmap.size() << ", block "
        << view.tall.handle << "/" << view.tall.rows << "/" << view.tall.first_row;
    return out.str();
}

// What the CRT shows besides text memory: where, in which mode and colours.
std::string described(const Display& display)
{
    std::ostringstream out;
    out << "start " << display.display_start << ", scan " << int(display.preset_row_scan)
        << ", rows " << display.rows << ", cell " << display.cell_height << ", blink "
        << display.blink_enabled << ", dots " << display.dots << ", row " << display.row_cells
        << ", panning " << display.pel_panning << ", card changes " << display.card_changes;
    for (const DisplayColour& colour : display.colours)
        out << " " << int(colour.red) << "." << int(colour.green) << "." << int(colour.blue);
    return out.str();
}

// All of the picture on show that reading another may not touch.
struct on_show {
    std::vector<uint8_t> text_memory;
    std::string display;
    std::string record;
    std::string author_code;
    uint8_t fifty_line_mode;
    std::vector<uint8_t> status_panel;
};

on_show seen_on_show(const picture_view& shown)
{
    const Display display = current_display();
    const auto* code = reinterpret_cast<const char*>(&current_author_code);
    return {
        std::vector<uint8_t>(display.text_memory, display.text_memory + display.text_memory_bytes),
        described(display),
        described(shown),
        std::string(code, sizeof current_author_code),
        fifty_line_mode,
        std::vector<uint8_t>(std::begin(status_panel), std::end(status_panel))};
}

void expect_unchanged(const on_show& before, const on_show& after)
{
    EXPECT_TRUE(after.text_memory == before.text_memory) << "text memory";
    EXPECT_EQ(after.display, before.display);
    EXPECT_EQ(after.record, before.record);
    EXPECT_EQ(after.author_code, before.author_code);
    EXPECT_EQ(after.fifty_line_mode, before.fifty_line_mode);
    EXPECT_TRUE(after.status_panel == before.status_panel) << "the status panel";
}

std::string with_card_sauce(const std::string& picture)
{
    sauce_fields fields;
    fields.flags = 0x03;  // iCE colours, 8-dot letters
    fields.font_name = "IBM EGA";
    return picture + sauce_block(fields);
}

TEST_F(PictureAside, ReadingAnotherPictureLeavesTheOneOnShowAsItIs)
{
    struct Case {
        const char* name;
        bool modern;
        std::string shown;  // rows named "row N"
        std::string aside;
        std::string aside_word;  // the name its rows have
        bool shown_tall, aside_tall;
    };
    const Case cases[] = {
        // Both tall: each has rows in a block of extended memory of its own.
        {"two tall pictures in the modern reading", true,
         with_author_code(picture_of_lines(1000), "Ann", "On show", 1),
         with_author_code(picture_of_lines(600, "aside"), "Bob", "Aside", 0), "aside", true, true},
        // The exact reading draws straight into a page: the aside's, not the screen.
        {"the exact reading", false, with_card_sauce(picture_of_lines(30)),
         picture_of_lines(30, "aside"), "aside", false, false},
        // A wide page of its own and a block for the rows past it.
        {"a tall wide picture of another format", false, with_card_sauce(picture_of_lines(30)),
         xbin_of_rows(300, 120), "row", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_viewer();
        program_options.modern = c.modern;
        folder.write("SHOWN.ANS", c.shown);
        folder.write("ASIDE", c.aside);

        picture_view shown = new_picture_view(text_memory());
        picture_found shown_found;
        host.run([&] {
            ASSERT_TRUE(read_into_view("SHOWN.ANS", shown, shown_found));
            show_picture("SHOWN.ANS", shown, shown_found);
        });
        const on_show before = seen_on_show(shown);

        uint8_t* aside_cells = far_reserve(TEXT_MEMORY_BYTES);
        ASSERT_NE(aside_cells, nullptr);
        picture_view aside = new_picture_view(aside_cells);
        picture_found aside_found;
        host.run([&] {
            ASSERT_TRUE(read_into_view("ASIDE", aside, aside_found));
            draw_found_picture("ASIDE", aside, aside_found);
        });
        ASSERT_EQ(shown.tall.handle != 0, c.shown_tall);
        ASSERT_EQ(aside.tall.handle != 0, c.aside_tall);
        expect_unchanged(before, seen_on_show(shown));
        EXPECT_EQ(first_row_text(aside_cells, aside.page), c.aside_word + " 0");

        // Each block still holds its own picture's last rows.
        host.run([&] {
            show_last_rows(shown);
            show_last_rows(aside);
        });
        const int shown_last = std::max(0, shown.tall.rows - shown.page.rows);
        EXPECT_EQ(first_row_text(text_memory(), shown.page), "row " + std::to_string(shown_last));
        const int aside_last = std::max(0, aside.tall.rows - aside.page.rows);
        EXPECT_EQ(first_row_text(aside_cells, aside.page),
                  c.aside_word + " " + std::to_string(aside_last));
        host.run([&] {
            close_tall_picture(aside);
            leave_picture(shown);
        });
        far_release(aside_cells);
    }
}

}  // namespace
