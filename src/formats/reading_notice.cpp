#include "formats/reading_notice.h"

namespace {

std::string cut_at(uint64_t shown, uint64_t whole, const char* unit, bool modern)
{
    return "Cut at " + std::to_string(shown) + " of " + std::to_string(whole) + " " + unit +
           (modern ? "" : ": --modern shows it whole");
}

}  // namespace

std::string reading_notice(const reading_losses& losses)
{
    if (losses.bytes_read < losses.picture_bytes)
        return cut_at(losses.bytes_read, losses.picture_bytes, "bytes", losses.modern);
    // The cursor went on past the kept rows: what it drew there is lost (a
    // picture that ends with a line feed on its last kept row loses nothing).
    if (losses.line_count > losses.rows_kept)
        return cut_at(static_cast<uint64_t>(losses.rows_kept),
                      static_cast<uint64_t>(losses.line_count), "rows", losses.modern);
    if (!losses.modern && losses.later_art != 0)
        return "The picture uses sequences of later art: --modern reads them";
    return "";
}
