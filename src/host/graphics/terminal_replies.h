// The pixel host in a terminal: the emulated VGA shown dot for dot through
// the terminal's graphics (kitty's protocol or sixel), with the keys, the
// signals and the give-back of the text host.
//
// This file: what the terminal answers to the questions asked once at start
// (kitty's query, the cell size, sixel's largest image, the device
// attributes, asked last so that its answer ends the wait). Pure: bytes in,
// answers out.
#pragma once

#include <cstdint>
#include <string>

#include "host/terminal/escape_reader.h"

// The questions, in the order they are sent.
std::string graphics_questions();

struct GraphicsAnswers {
    bool complete = false;  // the device attributes came: every answer is in
    bool kitty = false;     // kitty's query was answered OK
    bool sixel = false;     // the device attributes list sixel graphics (4)
    int cell_width = 0;     // dots of a cell, 0 when not answered
    int cell_height = 0;
    int sixel_width_limit = 0;  // the largest sixel image, 0 when not answered
    int sixel_height_limit = 0;
};

class TerminalReplies {
public:
    TerminalReplies();
    void feed(uint8_t byte);
    const GraphicsAnswers& answers() const { return answers_; }
    // Bytes that were no answer (keys typed meanwhile), in order.
    const std::string& other_bytes() const { return others_; }

private:
    enum class State { ground, escape, sequence };
    void in_sequence(uint8_t byte);
    void end_control_sequence(uint8_t final_byte);
    void end_string();

    State state_ = State::ground;
    EscapeReader reader_;  // the control sequence or string being read
    GraphicsAnswers answers_;
    std::string others_;
};
