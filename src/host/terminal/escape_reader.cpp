/*
 * Reads an escape sequence byte by byte, after the caller has seen ESC and the opener. A table
 * built at compile time gives each opener's kind and sorts the bytes of a sequence. The reader
 * joins this table with its EscapeGrammar to find where a sequence or string ends. Call start once
 * opens accepts a byte, then feed until the step is not more.
 */
#include "host/terminal/escape_reader.h"

#include <array>
#include <cstring>

namespace {

constexpr uint8_t ESC = 0x1B;
constexpr uint8_t BEL = 0x07;
constexpr uint8_t STRING_TERMINATOR_FINAL = '\\';
constexpr uint8_t RXVT_SHIFTED_FINAL = '$';
constexpr uint8_t LINUX_FUNCTION_PREFIX = '[';

// The bytes of a control sequence, by what they do there.
enum class SequenceByte : uint8_t { control, kept, final };

struct Grammar {
    std::array<EscapeKind, 256> opened{};
    std::array<SequenceByte, 256> in_sequence{};
};

constexpr Grammar make_grammar()
{
    constexpr uint8_t FIRST_KEPT = 0x20;   // intermediates 20h-2Fh, parameters 30h-3Fh
    constexpr uint8_t FIRST_FINAL = 0x40;
    constexpr uint8_t LAST_FINAL = 0x7E;
    Grammar g{};
    g.opened['['] = EscapeKind::control_sequence;
    g.opened['O'] = EscapeKind::single_shift;
    for (uint8_t opener : {']', 'P', '_', '^', 'X'}) g.opened[opener] = EscapeKind::string;
    for (int b = 0; b < 256; ++b) {
        g.in_sequence[b] = b < FIRST_KEPT                          ? SequenceByte::control
                           : (b >= FIRST_FINAL && b <= LAST_FINAL) ? SequenceByte::final
                                                                   : SequenceByte::kept;
    }
    return g;
}

constexpr Grammar GRAMMAR = make_grammar();

}  // namespace

EscapeKind escape_kind(uint8_t byte) { return GRAMMAR.opened[byte]; }

bool EscapeReader::opens(uint8_t byte) const
{
    // The opener must be both in the table and in this reader's openers. Byte 0 is refused because
    // strchr would match the terminator of the openers string.
    return escape_kind(byte) != EscapeKind::none && byte != 0 &&
           std::strchr(grammar_.openers, byte) != nullptr;
}

void EscapeReader::start(uint8_t opener)
{
    kind_ = escape_kind(opener);
    parameters_.clear();
    overlong_ = false;
    string_escape_ = false;
    final_byte_ = 0;
}

EscapeStep EscapeReader::feed(uint8_t byte)
{
    return kind_ == EscapeKind::string ? string_byte(byte) : sequence_byte(byte);
}

bool EscapeReader::is_private() const
{
    return !parameters_.empty() && std::strchr("<=>?", parameters_[0]) != nullptr;
}

void EscapeReader::keep(uint8_t byte)
{
    // Past `longest`, bytes are dropped but reading still runs to the end; overlong records the
    // loss.
    if (parameters_.size() < grammar_.longest) {
        parameters_ += static_cast<char>(byte);
    } else {
        overlong_ = true;
    }
}

bool EscapeReader::ends_sequence(uint8_t byte) const
{
    if (!grammar_.rxvt_and_linux_finals) return GRAMMAR.in_sequence[byte] == SequenceByte::final;
    // '$' ends CSI 2 $, but CSI ? 2 $ goes on.
    if (byte == RXVT_SHIFTED_FINAL) return !is_private();
    // A '[' right after CSI is kept, which gives CSI [ A.
    if (byte == LINUX_FUNCTION_PREFIX && kind_ == EscapeKind::control_sequence &&
        parameters_.empty())
        return false;
    return GRAMMAR.in_sequence[byte] == SequenceByte::final;
}

EscapeStep EscapeReader::sequence_byte(uint8_t byte)
{
    if (grammar_.controls_cut && GRAMMAR.in_sequence[byte] == SequenceByte::control)
        return EscapeStep::abandoned;
    if (ends_sequence(byte)) {
        final_byte_ = byte;
        return EscapeStep::complete;
    }
    keep(byte);
    return EscapeStep::more;
}

EscapeStep EscapeReader::string_byte(uint8_t byte)
{
    // One byte of state: whether the previous byte was ESC. ESC is never kept, and neither is the
    // byte after an ESC that does not end the string.
    const bool after_escape = string_escape_;
    string_escape_ = false;
    if (byte == BEL ||
        (after_escape && (byte == STRING_TERMINATOR_FINAL || grammar_.escape_ends_string))) {
        // With escape_ends_string, ESC ESC reports reread so that the caller starts a new sequence
        // at the second ESC. ESC followed by any other byte ends the string and uses up that byte.
        return after_escape && byte == ESC ? EscapeStep::reread : EscapeStep::complete;
    }
    if (byte == ESC) {
        string_escape_ = true;
    } else if (!after_escape) {
        keep(byte);
    }
    return EscapeStep::more;
}
