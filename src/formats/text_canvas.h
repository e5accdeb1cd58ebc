// The screen the text formats (PCBoard, Avatar, TundraDraw) are drawn on: a
// cursor and an attribute over a picture that grows downwards as far as
// the cursor writes, as a terminal of the picture's width with no bottom
// would show it. ANSI escape sequences mixed into such a file are read here
// as a terminal reads them, not by the exact interpreter of .ANS pictures.
#pragma once

#include <cstddef>
#include <cstdint>

#include "formats/text_picture.h"

constexpr uint8_t CANVAS_START_ATTRIBUTE = 0x07;  // light grey on black
constexpr size_t CANVAS_NO_CELL = SIZE_MAX;

struct text_canvas {
    text_picture& picture;
    int row = 0;
    int column = 0;
    int saved_row = 0;
    int saved_column = 0;
    uint8_t attribute = CANVAS_START_ATTRIBUTE;
};

// Stores a glyph at the cursor and moves it right, to the next row's start
// after the last column. The index of the cell written, or
// CANVAS_NO_CELL when it lies past the picture's bound (it is dropped).
size_t canvas_put(text_canvas& canvas, uint8_t glyph);

// The cursor to (row, column), counted from 0, kept on the picture.
void canvas_place(text_canvas& canvas, int row, int column);

// Every cell gone, the cursor at the top left.
void canvas_clear(text_canvas& canvas);

// The cells from the cursor to its row's end blanked in the attribute.
void canvas_clear_to_line_end(text_canvas& canvas);

// Carriage return, line feed, tab and backspace as a terminal takes them;
// false for any other byte.
bool canvas_control(text_canvas& canvas, uint8_t byte);

// An escape sequence at data[0] (ESC): acts on it and returns the bytes it
// takes (at least 1); 0 when the data ends inside it.
size_t canvas_escape(text_canvas& canvas, const uint8_t* data, size_t size);

// One step of plain text: an escape sequence, a control byte, or a glyph;
// the bytes taken, 0 when the data ends inside it.
size_t canvas_text_step(text_canvas& canvas, const uint8_t* data, size_t size);

// A format's step: its own codes, else canvas_text_step.
using canvas_step = size_t (*)(text_canvas& canvas, const uint8_t* data, size_t size);

// Runs the steps over the data up to its end or a 1Ah (the DOS end of
// file); a step that the data's end cuts short ends the picture with a
// notice.
void run_canvas(text_canvas& canvas, const uint8_t* data, size_t size, canvas_step step);

// A picture of the format drawn by running its steps over the data on a
// canvas 80 columns wide.
text_picture read_on_canvas(picture_format format, const uint8_t* data, size_t size,
                            canvas_step step);
