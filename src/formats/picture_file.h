// Which reader a picture file takes, and which of its bytes are the
// picture: the one choice the viewer, the PNG export and --info share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/sauce.h"
#include "formats/text_picture.h"

// SAUCE's types that name a format (data type, and for Character its file type).
constexpr uint8_t SAUCE_DATA_TYPE_XBIN = 6;
constexpr uint8_t SAUCE_CHARACTER_ASCII = 0;
constexpr uint8_t SAUCE_CHARACTER_ANSI = 1;
constexpr uint8_t SAUCE_CHARACTER_ANSIMATION = 2;
constexpr uint8_t SAUCE_CHARACTER_PCBOARD = 4;
constexpr uint8_t SAUCE_CHARACTER_AVATAR = 5;
constexpr uint8_t SAUCE_CHARACTER_TUNDRA = 8;

// The most bytes of a picture of the other formats that are read: more
// than an XBin of the most cells the readers keep, with its font.
constexpr size_t MAX_FORMAT_FILE_BYTES = size_t{64} << 20;

// The most columns --columns takes.
constexpr int MAX_COLUMNS_OPTION = MAX_PICTURE_WIDTH;
constexpr int NO_COLUMNS_OPTION = 0;

struct picture_file_part {
    picture_format format = picture_format::ansi;
    sauce_record sauce;
    uint64_t picture_bytes = 0;  // from the file's start: everything before the SAUCE block
};

// The format: a SAUCE type that names one; else the file's signature; else
// its name's extension (.BIN .XB .ADF .IDF .PCB .AVT .TND, any letter case);
// else ANSI. A SAUCE record that says ASCII or ANSI overrules neither
// signature nor extension. `head` is the file's first bytes (any number).
picture_format choose_picture_format(const uint8_t* head, size_t head_size,
                                     const sauce_record& sauce, const std::string& name);

// The format and the picture part of a file `file_size` bytes long, from
// its first bytes and its last ones (SAUCE_BLOCK_MAX_BYTES of them, or the
// whole file, see read_sauce).
picture_file_part picture_file(const uint8_t* head, size_t head_size, const uint8_t* tail,
                               size_t tail_size, uint64_t file_size, const std::string& name);

// A binary text picture's width: --columns when given (not
// NO_COLUMNS_OPTION); else twice SAUCE's file type when SAUCE says binary
// text; else 160.
int bin_width(const sauce_record& sauce, int columns_option);

// Reads the picture part data[0 .. size) of a file and applies what its SAUCE record
// says of the display: iCE colours and the letter width.
// ANSI is read by the exact interpreter, as the viewer reads it: the first
// 64000 bytes into a page of 200 rows, kept down to its last row in use.
text_picture read_picture(picture_format format, const uint8_t* data, size_t size,
                          const sauce_record& sauce, int columns_option);
