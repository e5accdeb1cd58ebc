// The terminal's escape-sequence reader over any bytes, in every grammar it
// can be given (the first input byte chooses), read as its readers use it:
// ESC, an opener, then bytes until the sequence or string is whole or cut
// off. It must keep no more parameter bytes than its grammar allows, end a
// sequence only at a final byte its grammar knows, cut one off only at a
// control byte where the grammar says so, and ask for a byte to be read
// again only where a string's ESC is followed by another. The pixel host's
// answers are read from the same bytes too, keeping no more of what was no
// answer than came.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "host/graphics/terminal_replies.h"
#include "host/terminal/escape_reader.h"

namespace {

constexpr uint8_t ESC = 0x1B;
constexpr size_t LONGEST = 16;

void check(bool condition)
{
    if (!condition) std::abort();
}

EscapeGrammar grammar_of(uint8_t choice)
{
    return EscapeGrammar{"[O]P_^X", LONGEST, (choice & 1) != 0, (choice & 2) != 0,
                         (choice & 4) != 0};
}

bool may_end(const EscapeGrammar& grammar, uint8_t byte)
{
    constexpr uint8_t FIRST_FINAL = 0x40, LAST_FINAL = 0x7E;
    return (byte >= FIRST_FINAL && byte <= LAST_FINAL) ||
           (grammar.rxvt_and_linux_finals && byte == '$');
}

void check_step(const EscapeGrammar& grammar, const EscapeReader& reader, EscapeKind kind,
                uint8_t byte, EscapeStep step)
{
    constexpr uint8_t FIRST_PRINTABLE = 0x20;
    check(reader.kind() == kind);
    check(reader.parameters().size() <= grammar.longest);
    if (step == EscapeStep::abandoned) {
        check(kind != EscapeKind::string && grammar.controls_cut && byte < FIRST_PRINTABLE);
    }
    if (step == EscapeStep::reread) check(kind == EscapeKind::string && byte == ESC);
    if (step == EscapeStep::complete && kind != EscapeKind::string) {
        check(may_end(grammar, byte) && reader.final_byte() == byte);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const EscapeGrammar grammar = grammar_of(data[0]);
    EscapeReader reader(grammar);
    TerminalReplies replies;
    bool after_escape = false;
    bool reading = false;
    EscapeKind kind = EscapeKind::none;
    for (size_t index = 1; index < size; ++index) {
        const uint8_t byte = data[index];
        replies.feed(byte);
        if (reading) {
            const EscapeStep step = reader.feed(byte);
            check_step(grammar, reader, kind, byte, step);
            reading = step == EscapeStep::more;
            after_escape = step == EscapeStep::reread;
        } else if (after_escape && reader.opens(byte)) {
            reader.start(byte);
            kind = escape_kind(byte);
            check(kind != EscapeKind::none);
            reading = true;
            after_escape = false;
        } else {
            after_escape = byte == ESC;
        }
    }
    // What was no answer is kept byte for byte, never more than came.
    check(replies.other_bytes().size() < size);
    return 0;
}
