// The XMS driver: blocks by the kilobyte, moves between them and
// conventional memory, and the error codes a program checks.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "console/console.h"
#include "console/xms.h"
#include "host/headless/headless_host.h"

namespace {

// Tests rely on reset_console to give back every XMS block and to undo a capacity change.
class XmsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        attach_host(&host);
        reset_console();
    }
    HeadlessHost host;
};

// Sets only the length, the source address and the destination handle and offset of the move.
xms_move_block to_block(uint16_t handle, uint32_t offset, const uint8_t* from, uint32_t length)
{
    xms_move_block move;
    move.length = length;
    move.source_address = from;
    move.destination_handle = handle;
    move.destination_offset = offset;
    return move;
}

// Sets only the length, the source handle and offset and the destination address of the move.
xms_move_block from_block(uint16_t handle, uint32_t offset, uint8_t* to, uint32_t length)
{
    xms_move_block move;
    move.length = length;
    move.source_handle = handle;
    move.source_offset = offset;
    move.destination_address = to;
    return move;
}

TEST_F(XmsTest, BytesGoInAndComeBackBetweenBlocks)
{
    uint16_t first = 0, second = 0;
    ASSERT_EQ(xms_allocate(2, &first), XMS_OK);
    ASSERT_EQ(xms_allocate(1, &second), XMS_OK);
    EXPECT_NE(first, XMS_CONVENTIONAL);
    EXPECT_NE(first, second);
    // 2 + 1 kilobytes are allocated.
    EXPECT_EQ(xms_free_kilobytes(), XMS_KILOBYTES - 3);

    const char text[] = "rows of cells";
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    // 14 bytes from offset 1020 run from the first kilobyte into the second of the 2 KB block.
    ASSERT_EQ(xms_move(to_block(first, 1020, bytes, sizeof text)), XMS_OK);  // across a kilobyte
    xms_move_block between;
    between.length = sizeof text;
    between.source_handle = first;
    between.source_offset = 1020;
    between.destination_handle = second;
    between.destination_offset = 1;
    ASSERT_EQ(xms_move(between), XMS_OK);
    char back[sizeof text] = {};
    ASSERT_EQ(xms_move(from_block(second, 1, reinterpret_cast<uint8_t*>(back), sizeof back)),
              XMS_OK);
    EXPECT_STREQ(back, text);

    EXPECT_EQ(xms_free(first), XMS_OK);
    // A second free of the same handle is refused; freeing the 2 KB leaves only the 1 KB block
    // counted.
    EXPECT_EQ(xms_free(first), XMS_ERROR_INVALID_HANDLE);
    EXPECT_EQ(xms_free_kilobytes(), XMS_KILOBYTES - 1);
}

TEST_F(XmsTest, MovesOutsideABlockAreRefused)
{
    uint16_t handle = 0;
    ASSERT_EQ(xms_allocate(1, &handle), XMS_OK);
    uint8_t buffer[16] = {};
    // 1024 - 8 + 16 ends 8 bytes past the 1 KB block.
    EXPECT_EQ(xms_move(to_block(handle, XMS_KILOBYTE - 8, buffer, 16)),
              XMS_ERROR_INVALID_DESTINATION_OFFSET);
    // 0xFFFFFFF0 + 0x20 wraps to 0x10 in 32 bits and must still be refused.
    EXPECT_EQ(xms_move(to_block(handle, 0xFFFFFFF0u, buffer, 0x20)),
              XMS_ERROR_INVALID_DESTINATION_OFFSET);  // an offset that wraps
    EXPECT_EQ(xms_move(from_block(handle, XMS_KILOBYTE, buffer, 1)),
              XMS_ERROR_INVALID_SOURCE_OFFSET);
    // handle + 1 was never allocated.
    EXPECT_EQ(xms_move(from_block(handle + 1, 0, buffer, 1)), XMS_ERROR_INVALID_SOURCE_HANDLE);
    EXPECT_EQ(xms_move(to_block(XMS_HANDLES + 1, 0, buffer, 1)),
              XMS_ERROR_INVALID_DESTINATION_HANDLE);
    // A null conventional address is reported as a bad destination offset.
    EXPECT_EQ(xms_move(from_block(handle, 0, nullptr, 1)), XMS_ERROR_INVALID_DESTINATION_OFFSET);
    EXPECT_EQ(xms_move(from_block(handle, XMS_KILOBYTE, buffer, 0)), XMS_OK);  // empty, at the end
}

TEST_F(XmsTest, MemoryAndHandlesRunOut)
{
    // With 10 KB, 11 is refused, 10 fits, and then nothing is left for 1 more.
    set_xms_capacity(10);
    uint16_t handle = 0;
    EXPECT_EQ(xms_allocate(11, &handle), XMS_ERROR_NO_MEMORY);
    ASSERT_EQ(xms_allocate(10, &handle), XMS_OK);
    EXPECT_EQ(xms_allocate(1, &handle), XMS_ERROR_NO_MEMORY);

    reset_console();
    std::vector<uint16_t> handles(XMS_HANDLES);
    // Zero-kilobyte blocks still take handles, so XMS_HANDLES of them use up the handles without
    // using memory.
    for (uint16_t& h : handles) ASSERT_EQ(xms_allocate(0, &h), XMS_OK);
    EXPECT_EQ(xms_allocate(0, &handle), XMS_ERROR_NO_HANDLES);
    EXPECT_EQ(xms_free(handles[5]), XMS_OK);
    EXPECT_EQ(xms_allocate(0, &handle), XMS_OK);
    // The freed handle is the one handed out next.
    EXPECT_EQ(handle, handles[5]);
}

TEST_F(XmsTest, ResetGivesEverythingBack)
{
    uint16_t handle = 0;
    set_xms_capacity(4);
    // The block takes the whole 4 KB capacity, so the checks after the reset show it was given
    // back.
    ASSERT_EQ(xms_allocate(4, &handle), XMS_OK);
    reset_console();
    EXPECT_EQ(xms_free_kilobytes(), XMS_KILOBYTES);
    EXPECT_EQ(xms_free(handle), XMS_ERROR_INVALID_HANDLE);
}

}  // namespace
