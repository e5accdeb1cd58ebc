// The control bytes both readings of the ANSI interpreter act on, named once.
#pragma once

#include <cstdint>

constexpr uint8_t BYTE_BACKSPACE = 0x08;
constexpr uint8_t BYTE_TAB = 0x09;
constexpr uint8_t BYTE_LINE_FEED = 0x0A;
constexpr uint8_t BYTE_CARRIAGE_RETURN = 0x0D;
constexpr uint8_t BYTE_END_OF_PICTURE = 0x1A;
constexpr uint8_t BYTE_ESC = 0x1B;
constexpr uint8_t BYTE_NOTHING = 0x1C;
