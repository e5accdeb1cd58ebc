// The escape sequences a terminal sends, read one byte at a time: what the
// byte after ESC opens, and how a control sequence or a string runs to its
// end. The one reader of the key decoder (keys, and the replies that come
// with them) and of the pixel host's answers to its questions.
//
// The grammar is one table: the byte after ESC opens a control sequence
// (ESC [, CSI), a single shift (ESC O, SS3) or a string (ESC ] OSC, ESC P
// DCS, ESC _ APC, ESC ^ PM, ESC X SOS); in a control sequence, bytes
// 40h-7Eh end it and every other byte is kept as a parameter; a string ends
// at BEL or at ESC \ (ST). Each reader takes the openers it knows (ESC P is
// Alt+P to the key decoder) and the few ways its terminals differ from the
// table (EscapeGrammar).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum class EscapeKind : uint8_t { none, control_sequence, single_shift, string };

// What the byte after ESC opens, in the table; none for any other byte.
EscapeKind escape_kind(uint8_t byte);

struct EscapeGrammar {
    const char* openers;      // the bytes after ESC this reader reads sequences of
    size_t longest;           // parameter (or string) bytes kept; more make it overlong
    bool controls_cut;        // a byte below 20h cuts a control sequence off (else it is kept)
    bool escape_ends_string;  // ESC in a string ends it, whatever follows (else only ST does)
    // rxvt and the Linux console: "$" ends a control sequence that is not
    // private (rxvt's shifted keys), and "[" right after CSI is a parameter
    // (the Linux console's F1-F5, CSI [ A to CSI [ E).
    bool rxvt_and_linux_finals;
};

// What one byte did.
enum class EscapeStep : uint8_t {
    more,       // the sequence or string goes on
    complete,   // it is whole: final_byte() ends a sequence
    reread,     // a string is whole, and this byte (ESC) starts what follows
    abandoned,  // cut off unfinished; this byte starts what follows
};

class EscapeReader {
public:
    explicit EscapeReader(const EscapeGrammar& grammar) : grammar_(grammar) {}

    // Whether the byte after ESC opens a sequence this reader reads.
    bool opens(uint8_t byte) const;
    // Starts reading what `opener`, the byte after ESC, opens.
    void start(uint8_t opener);
    // The next byte of the sequence or string started.
    EscapeStep feed(uint8_t byte);

    // What the last start opened, while it is read and once it is whole.
    EscapeKind kind() const { return kind_; }
    // A control sequence's parameter and intermediate bytes, or a string's
    // text, as far as `longest` keeps them.
    const std::string& parameters() const { return parameters_; }
    bool overlong() const { return overlong_; }
    // A private sequence: its parameters start with one of < = > ?.
    bool is_private() const;
    uint8_t final_byte() const { return final_byte_; }

private:
    EscapeStep sequence_byte(uint8_t byte);
    EscapeStep string_byte(uint8_t byte);
    bool ends_sequence(uint8_t byte) const;
    void keep(uint8_t byte);

    EscapeGrammar grammar_;
    EscapeKind kind_ = EscapeKind::none;
    std::string parameters_;
    bool overlong_ = false;
    bool string_escape_ = false;  // an ESC came in the string
    uint8_t final_byte_ = 0;
};
