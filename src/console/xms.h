// Extended memory, as an XMS driver gives it to a DOS program: blocks
// allocated by the kilobyte and named by handles, which the program cannot
// address; it moves bytes between them and conventional memory. The room for
// pictures taller than the 200-row page and for files longer than the
// 64000-byte buffer.
#pragma once

#include <cstdint>

// What the driver reports: 0, or the XMS error code.
constexpr uint8_t XMS_OK = 0x00;
constexpr uint8_t XMS_ERROR_NO_MEMORY = 0xA0;      // all extended memory is allocated
constexpr uint8_t XMS_ERROR_NO_HANDLES = 0xA1;     // all handles are in use
constexpr uint8_t XMS_ERROR_INVALID_HANDLE = 0xA2; // in free
constexpr uint8_t XMS_ERROR_INVALID_SOURCE_HANDLE = 0xA3;
constexpr uint8_t XMS_ERROR_INVALID_SOURCE_OFFSET = 0xA4;
constexpr uint8_t XMS_ERROR_INVALID_DESTINATION_HANDLE = 0xA5;
constexpr uint8_t XMS_ERROR_INVALID_DESTINATION_OFFSET = 0xA6;
constexpr uint8_t XMS_ERROR_INVALID_LENGTH = 0xA7;

// The machine's extended memory and the driver's handles.
constexpr uint32_t XMS_KILOBYTES = 65536;  // 64 MiB
constexpr int XMS_HANDLES = 32;
constexpr uint32_t XMS_KILOBYTE = 1024;

// Handle 0 in a move stands for conventional memory: its place is then the
// address, not the offset.
constexpr uint16_t XMS_CONVENTIONAL = 0;

// The driver's move structure.
struct xms_move_block {
    uint32_t length = 0;
    uint16_t source_handle = XMS_CONVENTIONAL;
    uint32_t source_offset = 0;
    const uint8_t* source_address = nullptr;  // with handle 0
    uint16_t destination_handle = XMS_CONVENTIONAL;
    uint32_t destination_offset = 0;
    uint8_t* destination_address = nullptr;  // with handle 0
};

// A block of at least `kilobytes` KiB (its contents undefined, as on the
// machine); *handle is set when XMS_OK is returned.
uint8_t xms_allocate(uint32_t kilobytes, uint16_t* handle);
uint8_t xms_free(uint16_t handle);
// Copies length bytes; both places must lie inside their blocks. Overlapping
// places in one block are copied as memmove does.
uint8_t xms_move(const xms_move_block& move);
uint32_t xms_free_kilobytes();

// Tests make extended memory small to reach the out-of-memory paths.
void set_xms_capacity(uint32_t kilobytes);
// Frees every block and restores the capacity (part of reset_console).
void reset_xms();
