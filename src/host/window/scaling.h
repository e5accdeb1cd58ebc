// Where the picture goes in the window: enlarged by a whole number, so that
// every dot of the card becomes the same square of screen pixels, and
// centred on black.
#pragma once

struct viewport {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int scale = 1;
};

// The largest whole-number enlargement that fits; a window smaller than the
// picture shows its middle at 1:1 (x and y are then negative).
viewport fit_picture(int window_width, int window_height, int picture_width, int picture_height);

// The enlargement a new window opens at: the largest that leaves room around
// it on the desktop, at least 1.
int opening_scale(int desktop_width, int desktop_height, int picture_width, int picture_height);
