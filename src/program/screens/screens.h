// The program's five screen images: 80 x 25 cells, a character byte and an
// attribute byte each, row by row. Each is built while compiling, from the
// grids in its own file.
#pragma once

#include <cstdint>

#include "machine/text_mode.h"

extern const uint8_t (&usage_screen)[SCREEN_80X25_BYTES];
extern const uint8_t (&frontend_screen)[SCREEN_80X25_BYTES];
extern const uint8_t (&config_screen)[SCREEN_80X25_BYTES];
extern const uint8_t (&status_screen)[SCREEN_80X25_BYTES];
extern const uint8_t (&help_screen)[SCREEN_80X25_BYTES];
