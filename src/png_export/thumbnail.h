// Thumbnails for file managers: the top of a picture, as the card draws it,
// made small. A freedesktop thumbnailer runs
//   brindlecap-png --thumbnail SIZE IN OUT
// and shows OUT in place of the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int THUMBNAIL_MOST_SIZE = 4096;

// "--thumbnail SIZE IN OUT": false when argv is not that call; true with
// `status` set when it was, the thumbnail written or a line said on stderr.
bool run_thumbnail_command(int argc, char** argv, int& status);

// The picture's top as a PNG SIZE pixels wide and at most SIZE tall, each
// pixel the mean of the card's dots it covers. False with a one-line
// problem of the picture's.
bool encode_thumbnail(const std::string& picture, int size, std::vector<uint8_t>& png,
                      std::string& problem);
