#include "host/graphics/terminal_replies.h"

#include <cstdlib>
#include <vector>

#include "pixels/kitty.h"

namespace {

constexpr uint8_t ESC = 0x1B;

// The answers come as control sequences, and as strings (kitty's APC; OSC
// and DCS are read and dropped). No answer is longer than 256 bytes: a
// longer one is not ours, and its rest is dropped. An ESC in a string ends
// it, whatever follows; a second ESC starts a sequence of its own.
constexpr EscapeGrammar ANSWER_GRAMMAR{
    "[]P_",
    256,    // longest
    false,  // controls_cut
    true,   // escape_ends_string
    false,  // rxvt_and_linux_finals
};

// Cell size in dots: answered CSI 6 ; height ; width t.
constexpr const char* CELL_SIZE_QUESTION = "\x1b[16t";
constexpr int CELL_SIZE_ANSWER = 6;
// Sixel's largest image (the graphics attributes, item 2, read 1): answered
// CSI ? 2 ; 0 ; width ; height S when known.
constexpr const char* SIXEL_LIMIT_QUESTION = "\x1b[?2;1;0S";
constexpr int SIXEL_LIMIT_ITEM = 2;
constexpr int SIXEL_LIMIT_OK = 0;
constexpr const char* DEVICE_ATTRIBUTES_QUESTION = "\x1b[c";
constexpr int SIXEL_ATTRIBUTE = 4;

// The numbers between semicolons; an empty one counts as 0.
std::vector<int> numbers(const std::string& text)
{
    std::vector<int> values;
    size_t start = 0;
    for (;;) {
        size_t end = text.find(';', start);
        values.push_back(std::atoi(text.substr(start, end - start).c_str()));
        if (end == std::string::npos) return values;
        start = end + 1;
    }
}

}  // namespace

std::string graphics_questions()
{
    return std::string(KITTY_QUERY) + CELL_SIZE_QUESTION + SIXEL_LIMIT_QUESTION +
           DEVICE_ATTRIBUTES_QUESTION;
}

TerminalReplies::TerminalReplies() : reader_(ANSWER_GRAMMAR) {}

void TerminalReplies::feed(uint8_t byte)
{
    switch (state_) {
    case State::ground:
        if (byte == ESC)
            state_ = State::escape;
        else
            others_ += static_cast<char>(byte);
        return;
    case State::escape:
        if (reader_.opens(byte)) {
            reader_.start(byte);
            state_ = State::sequence;
        } else {
            // Not an answer: Esc and the byte were typed.
            others_ += static_cast<char>(ESC);
            others_ += static_cast<char>(byte);
            state_ = State::ground;
        }
        return;
    case State::sequence: in_sequence(byte); return;
    }
}

void TerminalReplies::in_sequence(uint8_t byte)
{
    const EscapeStep step = reader_.feed(byte);
    if (step == EscapeStep::more) return;
    state_ = step == EscapeStep::reread ? State::escape : State::ground;
    if (reader_.kind() == EscapeKind::string) {
        end_string();
    } else {
        end_control_sequence(reader_.final_byte());
    }
}

void TerminalReplies::end_control_sequence(uint8_t final_byte)
{
    const std::string& sequence = reader_.parameters();
    bool private_marker = !sequence.empty() && sequence[0] == '?';
    std::vector<int> values = numbers(private_marker ? sequence.substr(1) : sequence);
    if (final_byte == 'c' && private_marker) {
        answers_.complete = true;
        // The first number is the terminal's class; the rest are its features.
        for (size_t index = 1; index < values.size(); ++index)
            if (values[index] == SIXEL_ATTRIBUTE) answers_.sixel = true;
    } else if (final_byte == 't' && values.size() == 3 && values[0] == CELL_SIZE_ANSWER) {
        answers_.cell_height = values[1];
        answers_.cell_width = values[2];
    } else if (final_byte == 'S' && private_marker && values.size() == 4 &&
               values[0] == SIXEL_LIMIT_ITEM && values[1] == SIXEL_LIMIT_OK) {
        answers_.sixel_width_limit = values[2];
        answers_.sixel_height_limit = values[3];
    }
}

// kitty answers its query with G, the image id, and OK or an error.
void TerminalReplies::end_string()
{
    const std::string ok_answer = "Gi=" + std::to_string(KITTY_QUERY_IMAGE_ID) + ";OK";
    if (reader_.parameters() == ok_answer) answers_.kitty = true;
}
