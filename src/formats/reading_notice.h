// What a reading of an ANSI picture lost, in the words the viewer shows on
// the screen's last row and the PNG export prints on stderr.
#pragma once

#include <cstdint>
#include <string>

struct reading_losses {
    bool modern = false;          // which reading: the notice points the exact one to --modern
    uint64_t picture_bytes = 0;   // the picture part of the file
    uint64_t bytes_read = 0;      // of it, the bytes the reading took
    int64_t line_count = 0;       // the highest row the cursor stood on
    int64_t rows_kept = 0;        // rows the page or picture holds
    uint8_t later_art = 0;        // LATER_ART_* bits the modern reading met
};

// Empty when nothing was lost; else one line, the commonest loss first:
//   "Cut at 64000 of 120000 bytes: --modern shows it whole"
//   "Cut at 200 of 479 rows: --modern shows it whole"
//   "The picture uses sequences of later art: --modern reads them"
// (the modern reading, cut at its own limits, says the first two without
// the advice, and never the third).
std::string reading_notice(const reading_losses& losses);
