// The help (F1) and status (Del) panels over the picture on show: each
// opens at the same place, moves with the arrow keys and closes with Esc,
// and the cells it covered come back.
#pragma once

#include <cstdint>

#include "program/viewer/picture_view.h"

// `page` is the picture's page, `top_offset` where the display starts in it.
void help_overlay(const page_layout& page, int16_t top_offset);
void status_overlay(const page_layout& page, int16_t top_offset);
