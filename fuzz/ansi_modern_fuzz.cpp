// The resumable interpreter over any bytes, in both readings. The exact
// reading, fed in two pieces split where the input's first byte says, must
// store what the plain reading of the rules in
// tests/support/reference_render.h stores; the modern reading, fed the same way into
// a page of every row it reaches, must store what the plain reading of the
// modern rules in tests/support/reference_modern.h stores, and through a
// 200-row window that moves over the same rows, the same again. The input
// is an exact-size heap copy, so a read past its end trips ASan.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "formats/ansi_stream.h"
#include "support/reference_modern.h"
#include "support/reference_render.h"

namespace {

// Rows a column up to 32767 reaches below the cursor's lowest row.
constexpr int64_t SPILL_ROWS = 410;
constexpr size_t MOST_BYTES = 1 << 16;

void check(bool condition)
{
    if (!condition) std::abort();
}

void feed_split(ansi_state& state, const std::vector<uint8_t>& data, size_t split)
{
    ansi_feed(state, data.data(), split);
    ansi_feed(state, data.data() + split, data.size() - split);
}

void exact_against_reference(const std::vector<uint8_t>& data, size_t split)
{
    std::vector<uint8_t> ours(PAGE_BYTES, 0x5A), theirs(PAGE_BYTES, 0x5A);
    ansi_state state;
    ansi_start(state, ansi_reading::exact, ours.data(), PAGE_ROWS);
    feed_split(state, data, split);
    const int16_t count = reference_render_ansi(
        data.data(), static_cast<uint16_t>(std::min<size_t>(data.size(), MAX_PICTURE_BYTES)),
        theirs.data());
    check(data.size() > static_cast<size_t>(MAX_PICTURE_BYTES) || ansi_line_count(state) == count);
    check(data.size() > static_cast<size_t>(MAX_PICTURE_BYTES) || ours == theirs);
}

struct window_owner {
    std::vector<uint8_t>* rows;
    std::vector<uint8_t> window = std::vector<uint8_t>(PAGE_BYTES);
};

bool move_window(ansi_state& state, int32_t row)
{
    auto& owner = *static_cast<window_owner*>(state.owner);
    const int64_t total = static_cast<int64_t>(owner.rows->size() / PAGE_ROW_BYTES);
    if (row >= total) return false;
    std::copy(owner.window.begin(), owner.window.end(),
              owner.rows->begin() + int64_t{state.page_first_row} * PAGE_ROW_BYTES);
    const int64_t first = std::clamp<int64_t>(row - 24, 0, total - PAGE_ROWS);
    std::copy(owner.rows->begin() + first * PAGE_ROW_BYTES,
              owner.rows->begin() + (first + PAGE_ROWS) * PAGE_ROW_BYTES, owner.window.begin());
    state.page_first_row = static_cast<int32_t>(first);
    return true;
}

void modern_against_reference(const std::vector<uint8_t>& data, size_t split)
{
    ansi_state counting;
    ansi_start(counting, ansi_reading::modern, nullptr, 0);
    ansi_feed(counting, data.data(), data.size());
    const int64_t rows = std::max<int64_t>(ansi_line_count(counting), PAGE_ROWS) + SPILL_ROWS;
    std::vector<uint8_t> ours(static_cast<size_t>(rows * PAGE_ROW_BYTES)), theirs(ours.size()),
        windowed(ours.size());

    ansi_state state;
    ansi_start(state, ansi_reading::modern, ours.data(), static_cast<int32_t>(rows));
    feed_split(state, data, split);
    check(reference_modern::read(data.data(), data.size(), theirs) == ansi_line_count(state));
    check(ansi_line_count(counting) == ansi_line_count(state));
    check(ours == theirs);

    window_owner owner{&windowed};
    ansi_start(state, ansi_reading::modern, owner.window.data(), PAGE_ROWS);
    state.move_window = move_window;
    state.owner = &owner;
    feed_split(state, data, split);
    std::copy(owner.window.begin(), owner.window.end(),
              windowed.begin() + int64_t{state.page_first_row} * PAGE_ROW_BYTES);
    check(windowed == theirs);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size)
{
    if (size == 0) return 0;
    const size_t length = std::min(size - 1, MOST_BYTES);
    const std::vector<uint8_t> data(input + 1, input + 1 + length);
    const size_t split = data.empty() ? 0 : input[0] % (data.size() + 1);
    exact_against_reference(data, split);
    modern_against_reference(data, split);
    return 0;
}
