// Terminal input is outside input: any bytes, at any pace. The decoder must
// give only DOS key codes, keep every extended key's pair together, and
// never wait longer than its timeouts.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "formats/cp437_text.h"
#include "host/terminal/key_decoder.h"

namespace {

constexpr int LARGEST_KEY_CODE = 255;
// Each input byte pair is a byte and the pause before it: a flag (below) and
// steps of 5 ms, up to a little more than the longest timeout.
constexpr unsigned PAUSE_STEP_MS = 5;
static_assert(0x7F * PAUSE_STEP_MS > SEQUENCE_TIMEOUT_MS);

void check_keys(const std::vector<int>& keys)
{
    for (size_t index = 0; index < keys.size(); ++index) {
        if (keys[index] < 0 || keys[index] > LARGEST_KEY_CODE) std::abort();
        // An extended key is 0 and its scan code, never 0 alone.
        if (keys[index] == 0) {
            if (index + 1 == keys.size()) std::abort();
            ++index;
        }
    }
}

void check_printable(std::string_view text)
{
    for (char c : printable_text(text)) {
        auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && byte != '\n') || byte == 0x7F) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    KeyDecoder decoder;
    std::vector<int> keys;
    uint64_t now = 0;
    for (size_t index = 0; index + 1 < size; index += 2) {
        // The pause's top bit tells whether the host found nothing waiting
        // during it (then the timeouts run) or the byte was waiting already.
        constexpr uint8_t NOTHING_WAITING = 0x80;
        now += (data[index + 1] & ~NOTHING_WAITING) * PAUSE_STEP_MS;
        if (data[index + 1] & NOTHING_WAITING) decoder.expire(now, keys);
        decoder.feed(data[index], now, keys);
        int64_t wait = decoder.ms_until_expiry(now);
        if (wait > static_cast<int64_t>(SEQUENCE_TIMEOUT_MS)) std::abort();
    }
    now += SEQUENCE_TIMEOUT_MS;
    decoder.expire(now, keys);
    if (decoder.ms_until_expiry(now) != -1) std::abort();
    check_keys(keys);
    check_printable(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
