// The frontend's file list: the pictures the command line matches, one a row
// under the frontend screen's headings, a highlight bar to choose one and
// the scroll bar beside them. Enter views the chosen picture; the list comes
// back when it ends.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/author_code.h"

// The list area of the frontend screen, counted from 1 as the console counts.
constexpr int LIST_TOP_ROW = 13;
constexpr int LIST_ROWS = 10;
constexpr int LIST_LEFT_COLUMN = 3;
constexpr int LIST_RIGHT_COLUMN = 76;
constexpr int LIST_SCROLL_BAR_COLUMN = 78;
// Where each field starts, under its heading; each ends before the next.
constexpr int FILENAME_COLUMN = 3;
constexpr int MODE_COLUMN = 16;
constexpr int ANIMATION_COLUMN = 19;
constexpr int SIZE_COLUMN = 22;
constexpr int AUTHOR_COLUMN = 26;
constexpr int DESCRIPTION_COLUMN = 47;

constexpr uint8_t LIST_ATTRIBUTE = 0x07;    // light grey on black, as the area is blank
constexpr uint8_t CHOSEN_ATTRIBUTE = 0x1F;  // bright white on blue: the highlight bar
constexpr uint8_t SCROLL_TRACK_ATTRIBUTE = 0x78;
constexpr uint8_t SCROLL_THUMB_ATTRIBUTE = 0x7F;
constexpr uint8_t SCROLL_TRACK_GLYPH = 0xB1;
constexpr uint8_t SCROLL_THUMB_GLYPH = 0xDB;
// Stands for the middle of a name too long for its column.
constexpr uint8_t CUT_MARK = '~';

// One picture of the list, its fields read when its row first comes on the
// screen: a folder of thousands lists as fast as the screenful shown.
struct list_entry {
    std::string path;
    bool fields_read = false;
    bool readable = true;
    std::string not_opened;  // why it could not be opened, for the shell to say
    bool has_author_code = false;
    author_code_fields code = {};
    uint32_t kib = 0;
    std::string sauce_author;  // with no author code, from SAUCE
    std::string sauce_title;
    // Why a read of it failed, when its row was read or when it was viewed,
    // for the shell to say once the run is over; empty when none did.
    std::string not_read;
};

// Runs the list of the pictures the shell's walk matched, in its order,
// until Esc; an entry's fields are read into it when its row first shows.
// Standard input ("-") is an entry like a file; one that cannot be opened
// says why on its row, and Enter passes it by.
// An empty list says that nothing matches and waits for a key. Returns
// whether anything matched.
bool show_file_list(std::vector<list_entry>& list);

// The fields of one entry, read from its file (size, author code, SAUCE).
void read_list_fields(list_entry* entry);
