/*
 * Builds kitty graphics protocol commands by appending text to the caller's string. Each command
 * sits between COMMAND_START and COMMAND_END, and its keys are written by append_key as the key
 * text followed by a decimal value. kitty_transmit_png base64-encodes PNG bytes and sends them in
 * chunks of at most CHUNK_BYTES. kitty_place and kitty_remove_placement each write a single
 * command naming an image id and a placement id.
 */
#include "pixels/kitty.h"

#include <algorithm>

namespace {

constexpr const char* COMMAND_START = "\x1b_G";
constexpr const char* COMMAND_END = "\x1b\\";
// The protocol takes at most 4096 bytes of base64 a command.
constexpr size_t CHUNK_BYTES = 4096;

constexpr char BASE64_DIGITS[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int SEXTET_BITS = 6;
constexpr unsigned SEXTET_MASK = 0x3F;
constexpr size_t GROUP_BYTES = 3;
constexpr size_t GROUP_DIGITS = 4;

void append_key(std::string& out, const char* key, long value)
{
    out += key;
    out += std::to_string(value);
}

}  // namespace

std::string base64_encode(const uint8_t* bytes, size_t count)
{
    std::string out;
    // Room for the padded output: the count is rounded up to whole groups of three bytes, at four
    // digits each, so 5 bytes take 2 groups and 8 digits.
    out.reserve((count + GROUP_BYTES - 1) / GROUP_BYTES * GROUP_DIGITS);
    for (size_t start = 0; start < count; start += GROUP_BYTES) {
        size_t taken = std::min(GROUP_BYTES, count - start);
        unsigned group = 0;
        // Packs up to three bytes into 24 bits, with zeros for the missing ones, so a short last
        // group still shifts into the same place.
        for (size_t index = 0; index < GROUP_BYTES; ++index)
            group = group << 8 | (index < taken ? bytes[start + index] : 0u);
        for (size_t digit = 0; digit < GROUP_DIGITS; ++digit) {
            unsigned sextet = group >> (SEXTET_BITS * (GROUP_DIGITS - 1 - digit)) & SEXTET_MASK;
            // With `taken` real bytes, digits 0 to `taken` carry data and the rest are padding;
            // one byte left gives two digits and "==".
            out += digit <= taken ? BASE64_DIGITS[sextet] : '=';
        }
    }
    return out;
}

void kitty_transmit_png(uint32_t image_id, const std::vector<uint8_t>& png, std::string& out)
{
    std::string payload = base64_encode(png.data(), png.size());
    // The `start == 0` test makes an empty PNG still send one command, carrying the keys and m=0.
    for (size_t start = 0; start < payload.size() || start == 0; start += CHUNK_BYTES) {
        bool last = start + CHUNK_BYTES >= payload.size();
        out += COMMAND_START;
        // The keys go with the first chunk; the others say only whether more come.
        if (start == 0) {
            append_key(out, "a=t,f=100,t=d,q=2,i=", image_id);
            out += ',';
        }
        out += last ? "m=0;" : "m=1;";
        // Near the end, a count past the payload takes only what is left, so the last chunk may be
        // shorter.
        out.append(payload, start, CHUNK_BYTES);
        out += COMMAND_END;
    }
}

void kitty_place(const kitty_placement& placement, std::string& out)
{
    out += COMMAND_START;
    append_key(out, "a=p,q=2,C=1,i=", placement.image_id);
    append_key(out, ",p=", placement.placement_id);
    append_key(out, ",x=", placement.source_x);
    append_key(out, ",y=", placement.source_y);
    append_key(out, ",w=", placement.source_width);
    append_key(out, ",h=", placement.source_height);
    append_key(out, ",X=", placement.cell_x_offset);
    append_key(out, ",Y=", placement.cell_y_offset);
    out += COMMAND_END;
}

void kitty_remove_placement(uint32_t image_id, uint32_t placement_id, std::string& out)
{
    out += COMMAND_START;
    append_key(out, "a=d,d=i,q=2,i=", image_id);
    append_key(out, ",p=", placement_id);
    out += COMMAND_END;
}
