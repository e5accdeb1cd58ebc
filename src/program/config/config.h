// The three settings and the menu that edits them.
#pragma once

#include <cstdint>

constexpr uint8_t VGA_NONE = 0;
constexpr uint8_t VGA_CHEAP = 1;
constexpr uint8_t VGA_GOOD = 2;

struct viewer_settings {
    uint8_t vga_type;
    uint8_t start_50_lines;
    uint8_t use_frontend;
};

extern viewer_settings viewer_config;

// Reads "bc3.cfg", or asks with the menu when it is missing. False when it
// is there but cannot be read: dos_error_reason() says why.
bool load_config();
void config_menu();
void show_config_values();
// Whether the menu's "Q" could not write "bc3.cfg": the settings then hold
// in memory for this run only.
bool config_save_failed();
void reset_config_state();
