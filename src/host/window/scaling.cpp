#include "host/window/scaling.h"

#include <algorithm>

namespace {
// A new window leaves a tenth of the desktop for its frame and the panels.
constexpr int DESKTOP_SHARE_NUMERATOR = 9;
constexpr int DESKTOP_SHARE_DENOMINATOR = 10;

int whole_fit(int room_width, int room_height, int width, int height)
{
    if (width <= 0 || height <= 0) return 1;
    return std::max(1, std::min(room_width / width, room_height / height));
}
}  // namespace

viewport fit_picture(int window_width, int window_height, int picture_width, int picture_height)
{
    viewport shown;
    shown.scale = whole_fit(window_width, window_height, picture_width, picture_height);
    shown.width = picture_width * shown.scale;
    shown.height = picture_height * shown.scale;
    // Halving a negative margin rounds toward zero, so the middle stays shown.
    shown.x = (window_width - shown.width) / 2;
    shown.y = (window_height - shown.height) / 2;
    return shown;
}

int opening_scale(int desktop_width, int desktop_height, int picture_width, int picture_height)
{
    return whole_fit(desktop_width * DESKTOP_SHARE_NUMERATOR / DESKTOP_SHARE_DENOMINATOR,
                     desktop_height * DESKTOP_SHARE_NUMERATOR / DESKTOP_SHARE_DENOMINATOR,
                     picture_width, picture_height);
}
