// SAUCE blocks made up for tests: a record with the fields given, the
// comment block before it and the 1Ah that usually comes first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct sauce_fields {
    std::string version = "00";
    std::string title = "Title";
    std::string author = "Ann";
    std::string group = "Crew";
    std::string date = "19960412";
    uint32_t file_size = 0;
    uint8_t data_type = 1;  // character
    uint8_t file_type = 1;  // ANSI
    uint16_t columns = 80;  // the first type info
    uint16_t lines = 25;    // the second
    uint8_t flags = 0;
    std::string font_name = "IBM VGA";
    std::vector<std::string> comments;
    int comment_count = -1;  // what the record says; -1: as many as there are
    bool end_of_file = true;
    char padding = ' ';  // what fills the record's texts after their end
};

// The 128-byte record alone.
std::string sauce_record_bytes(const sauce_fields& fields);

// The whole block: 1Ah (when asked for), "COMNT" and the 64-byte lines (when
// there are any), the record.
std::string sauce_block(const sauce_fields& fields);
