// The colour VGA in text mode, as the program touches it: text memory, the
// CRT controller's index and data ports, the input status port.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/text_mode.h"

// What hosts are shown; only they and tests need its members (console/host.h).
struct Display;

// The program's window onto display memory (segment B800h) starts at offset
// 0; the viewer's page is its first 32000 bytes.

constexpr uint16_t CRTC_INDEX_PORT = 0x3D4;
constexpr uint16_t CRTC_DATA_PORT = 0x3D5;
constexpr uint16_t INPUT_STATUS_PORT = 0x3DA;
// The attribute controller: one port takes an index and then its data, in
// turn; reading the input status port makes the next write an index again.
constexpr uint16_t ATTRIBUTE_PORT = 0x3C0;
constexpr uint16_t ATTRIBUTE_DATA_READ_PORT = 0x3C1;
constexpr uint8_t ATTRIBUTE_INDEX_MASK = 0x1F;
constexpr uint8_t ATTRIBUTE_PALETTE_SOURCE = 0x20;  // keeps the screen on while indexing
constexpr uint8_t ATTRIBUTE_MODE_CONTROL = 0x10;
constexpr uint8_t MODE_CONTROL_BLINK_ENABLE = 0x08;
// What a text mode set loads: line graphics and blink on.
constexpr uint8_t MODE_CONTROL_TEXT = 0x0C;
constexpr uint8_t CRTC_PRESET_ROW_SCAN = 0x08;
constexpr uint8_t CRTC_START_ADDRESS_HIGH = 0x0C;
constexpr uint8_t CRTC_START_ADDRESS_LOW = 0x0D;
constexpr uint8_t INPUT_STATUS_RETRACE_BIT = 0x08;

// One frame of the 70 Hz text modes, and how long the vertical retrace
// (bit 3 of the input status port) stays set at its start.
constexpr uint64_t FRAME_MICROSECONDS = 1000000 / 70;
constexpr uint64_t RETRACE_MICROSECONDS = 64;

// B800h:0000.
uint8_t* text_memory();

void port_out(uint16_t port, uint8_t value);
uint8_t port_in(uint16_t port);

// Low byte to register 0Dh, then high byte to register 0Ch. No retrace wait.
void set_display_start(uint16_t offset_in_cells);

// Attribute bit 7 blinks the character (on) or brightens the background
// (off). Written to the attribute controller's mode control register, other
// bits kept; a text mode set turns blink on again.
void set_blink_enabled(bool enabled);
bool blink_enabled();

// Masks interrupts, waits while the retrace bit is set, then until it is set
// again; returns at the start of the next retrace.
void wait_retrace();

// The adapter's state as a Display, for hosts and tests.
Display current_display();

// Register values, for tests and hosts.
uint16_t crtc_display_start();
uint8_t crtc_preset_row_scan();
bool interrupts_masked();
