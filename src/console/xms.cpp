// The XMS driver. Blocks are host memory; a handle is an index into the
// driver's table, from 1, so that 0 stays conventional memory.
#include "console/xms.h"

#include <cstring>
#include <new>

namespace {

struct xms_block {
    uint8_t* bytes = nullptr;  // null: the handle is free
    uint32_t length = 0;
};

xms_block blocks[XMS_HANDLES + 1];  // index 0 unused
uint32_t capacity_kilobytes = XMS_KILOBYTES;
// used_kilobytes is the sum over live blocks and never exceeds capacity_kilobytes, which keeps
// capacity - used from wrapping.
uint32_t used_kilobytes = 0;

xms_block* block_of(uint16_t handle)
{
    if (handle == XMS_CONVENTIONAL || handle > XMS_HANDLES) return nullptr;
    return blocks[handle].bytes != nullptr ? &blocks[handle] : nullptr;
}

// The place a move names, or null when it lies outside its block.
const uint8_t* place_in(uint16_t handle, uint32_t offset, const uint8_t* address,
                        uint32_t length, bool& bad_handle)
{
    bad_handle = false;
    // Conventional addresses pass through with no range check.
    if (handle == XMS_CONVENTIONAL) return address;  // null: no place, refused
    const xms_block* block = block_of(handle);
    if (block == nullptr) {
        bad_handle = true;
        return nullptr;
    }
    // Written as a subtraction so offset + length cannot wrap: a 1024-byte block refuses offset
    // 1000, length 100, since 100 > 24.
    if (offset > block->length || length > block->length - offset) return nullptr;
    return block->bytes + offset;
}

}  // namespace

uint8_t xms_allocate(uint32_t kilobytes, uint16_t* handle)
{
    // kilobytes * XMS_KILOBYTE must fit in 32 bits.
    constexpr uint32_t LARGEST_BLOCK_KILOBYTES = UINT32_MAX / XMS_KILOBYTE;
    if (kilobytes > capacity_kilobytes - used_kilobytes || kilobytes > LARGEST_BLOCK_KILOBYTES)
        return XMS_ERROR_NO_MEMORY;
    for (uint16_t h = 1; h <= XMS_HANDLES; ++h) {
        if (blocks[h].bytes != nullptr) continue;
        const uint32_t length = kilobytes * XMS_KILOBYTE;
        // The host's own shortage is the machine's: reported, never fatal.
        auto* bytes = new (std::nothrow) uint8_t[length == 0 ? 1 : length];
        if (bytes == nullptr) return XMS_ERROR_NO_MEMORY;
        blocks[h] = {bytes, length};
        used_kilobytes += kilobytes;
        *handle = h;
        return XMS_OK;
    }
    return XMS_ERROR_NO_HANDLES;
}

uint8_t xms_free(uint16_t handle)
{
    xms_block* block = block_of(handle);
    if (block == nullptr) return XMS_ERROR_INVALID_HANDLE;
    delete[] block->bytes;
    // Takes back exactly the kilobytes xms_allocate added, since length is kilobytes *
    // XMS_KILOBYTE.
    used_kilobytes -= block->length / XMS_KILOBYTE;
    *block = {};
    return XMS_OK;
}

uint8_t xms_move(const xms_move_block& move)
{
    bool bad_handle = false;
    const uint8_t* source = place_in(move.source_handle, move.source_offset, move.source_address,
                                     move.length, bad_handle);
    // The source is checked fully before the destination, and a bad handle is reported ahead of a
    // bad offset.
    if (bad_handle) return XMS_ERROR_INVALID_SOURCE_HANDLE;
    if (source == nullptr) return XMS_ERROR_INVALID_SOURCE_OFFSET;
    const uint8_t* destination =
        place_in(move.destination_handle, move.destination_offset, move.destination_address,
                 move.length, bad_handle);
    if (bad_handle) return XMS_ERROR_INVALID_DESTINATION_HANDLE;
    if (destination == nullptr) return XMS_ERROR_INVALID_DESTINATION_OFFSET;
    if (move.length == 0) return XMS_OK;
    // memmove, since source and destination may overlap within one block.
    std::memmove(const_cast<uint8_t*>(destination), source, move.length);
    return XMS_OK;
}

uint32_t xms_free_kilobytes() { return capacity_kilobytes - used_kilobytes; }

void set_xms_capacity(uint32_t kilobytes)
{
    // Capacity is never set below what is in use; blocks already allocated stay.
    capacity_kilobytes = kilobytes > used_kilobytes ? kilobytes : used_kilobytes;
}

void reset_xms()
{
    for (uint16_t h = 1; h <= XMS_HANDLES; ++h) {
        delete[] blocks[h].bytes;
        blocks[h] = {};
    }
    used_kilobytes = 0;
    capacity_kilobytes = XMS_KILOBYTES;
}
