// Showing one picture: loading, the status panel, the key loop, hardware
// scrolling and the movable panels.
#pragma once

#include <cstdint>
#include <string>

#include "formats/picture_part.h"
#include "formats/text_picture.h"
#include "program/viewer/picture_reading.h"
#include "program/viewer/picture_view.h"

// What view_file returns: whether the file walk goes on.
constexpr int16_t VIEW_NEXT_FILE = 0;   // Enter, or the file could not be opened
constexpr int16_t VIEW_WALK_ENDED = 1;  // Esc
// A read of the file failed (the extended error says why): the walk goes on.
constexpr int16_t VIEW_NOT_READ = 2;

// Shows the picture at `path` (standard input for "-"), opened as given;
// the status panel names it as the user knows it: its bare name,
// "pack.zip:NAME" for a file in a pack, STANDARD_INPUT_NAME for standard
// input. VIEW_WALK_ENDED when the user left with Esc, VIEW_NOT_READ when a
// read of the file failed, else VIEW_NEXT_FILE.
int16_t view_file(const char* path);

// The steps view_file takes a picture through, which also read a picture
// aside, into a record of its own, while another is on show.

// What reading a picture file found before the picture is drawn: the
// file's parts, the reader chosen for it, what counting it found, and a
// picture of another format, which its reader reads whole.
struct picture_found {
    picture_part part;
    picture_format format = picture_format::ansi;
    picture_facts facts;
    text_picture other;
};

// Reads the picture at `path` into `view` (its page layout, what it asks
// of the card) and `found`, and counts it; nothing is drawn, and the
// screen, the card and the program-wide state other than file_buffer, which
// holds the file's first bytes, are left as they are. False when the file
// cannot be opened; when a read of it fails, found.facts.read_failed says
// so and the rest is not read.
bool read_into_view(const char* path, picture_view& view, picture_found& found);

// Draws the picture read into the view's page, a tall one's rows into a
// block of the view's own; found.facts.read_failed says when a read of the
// file failed. An animation is not drawn: it is played.
void draw_found_picture(const char* path, picture_view& view, picture_found& found);

// Puts the picture read on show, `view` being the one whose page is text
// memory: its author code becomes the current one, the row count is the one
// it asks for, its status panel is prepared, the page is cleared and the
// card set up for it, the picture drawn and its title shown.
void show_picture(const char* path, picture_view& view, picture_found& found);

// After a picture on show: its block freed, and blink, the card and the
// title as they were for the next picture. A mode set of the same mode puts
// the card back and keeps text memory, as on a real one.
void leave_picture(picture_view& view);

// The name the user knows the file by: "pack.zip:NAME" for a file in a
// pack, the status panel's name for standard input.
std::string bare_name(const char* path);

// A count as the status panel's fields show it: in decimal, or rounded to
// units of `unit` with the first of `suffixes` ("K"), to units of units
// with the next ("M"), and so on ("G"), the first of them that fits
// `width`. The file list's sizes, counted in KiB already, start at "M".
constexpr const char COUNT_SUFFIXES[] = "KMG";
std::string shortened(uint64_t value, int width, uint64_t unit,
                      const char* suffixes = COUNT_SUFFIXES);
