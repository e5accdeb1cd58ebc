// The commands of the kitty graphics protocol that show the card's frames:
// images sent once as PNG, then placed, whole or a rectangle of them, at a
// cell and a dot offset within it. Every command is quiet (q=2): the
// terminal answers none of them, so nothing comes back among the keys.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The place on the screen and the part of the image a placement shows.
struct kitty_placement {
    uint32_t image_id = 0;
    uint32_t placement_id = 1;  // the same ids again replace the placement
    int source_x = 0, source_y = 0, source_width = 0, source_height = 0;
    int cell_x_offset = 0, cell_y_offset = 0;  // dots within the cursor's cell
};

// Sends `png` as image `image_id` (it replaces an image of that id), in
// chunks of the size the protocol allows.
void kitty_transmit_png(uint32_t image_id, const std::vector<uint8_t>& png, std::string& out);

// Shows part of an image at the cursor; the cursor does not move.
void kitty_place(const kitty_placement& placement, std::string& out);

// Takes a placement of an image off the screen; the image stays for later.
void kitty_remove_placement(uint32_t image_id, uint32_t placement_id, std::string& out);

// Takes every image off the screen and frees them: the terminal as it was.
constexpr const char* KITTY_DELETE_ALL = "\x1b_Ga=d,d=A,q=2\x1b\\";

// The question whether the terminal has the protocol: a one-pixel image it
// is asked to check and not keep. A terminal that has it answers with an
// APC string for image 31; others ignore it.
constexpr const char* KITTY_QUERY = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
constexpr uint32_t KITTY_QUERY_IMAGE_ID = 31;

// The standard base64 of `bytes`, with padding.
std::string base64_encode(const uint8_t* bytes, size_t count);
