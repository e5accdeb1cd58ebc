// The terminal's escape-sequence reader: the grammar's one table, read the
// ways its two readers differ (the key decoder's and the pixel host's
// answers', each tested whole in its own tests).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/terminal/escape_reader.h"

namespace {

constexpr size_t LONGEST = 4;
// The key decoder's ways, and the answers' ways.
constexpr EscapeGrammar KEYS{"[O]_^", LONGEST, true, false, true};
constexpr EscapeGrammar ANSWERS{"[]P_", LONGEST, false, true, false};

struct reading {
    std::vector<EscapeStep> steps;  // one a byte after the opener
    std::string parameters;
    bool overlong;
    uint8_t final_byte;
};

reading read(const EscapeGrammar& grammar, const std::string& bytes)
{
    EscapeReader reader(grammar);
    reader.start(static_cast<uint8_t>(bytes[0]));
    reading r{};
    for (size_t i = 1; i < bytes.size(); ++i) r.steps.push_back(reader.feed(static_cast<uint8_t>(bytes[i])));
    r.parameters = reader.parameters();
    r.overlong = reader.overlong();
    r.final_byte = reader.final_byte();
    return r;
}

constexpr EscapeStep M = EscapeStep::more;
constexpr EscapeStep C = EscapeStep::complete;
constexpr EscapeStep R = EscapeStep::reread;
constexpr EscapeStep A = EscapeStep::abandoned;

TEST(EscapeReader, OpensWhatTheTableAndItsReaderKnow)
{
    EXPECT_EQ(escape_kind('['), EscapeKind::control_sequence);
    EXPECT_EQ(escape_kind('O'), EscapeKind::single_shift);
    for (uint8_t opener : {']', 'P', '_', '^', 'X'}) EXPECT_EQ(escape_kind(opener), EscapeKind::string);
    EXPECT_EQ(escape_kind('x'), EscapeKind::none);
    EXPECT_EQ(escape_kind(0), EscapeKind::none);
    // ESC P is Alt+P to the key decoder, a DCS string in an answer.
    EXPECT_FALSE(EscapeReader(KEYS).opens('P'));
    EXPECT_TRUE(EscapeReader(ANSWERS).opens('P'));
    EXPECT_FALSE(EscapeReader(ANSWERS).opens('O'));
    EXPECT_FALSE(EscapeReader(KEYS).opens('x'));
}

TEST(EscapeReader, ReadsEachWayToItsEnd)
{
    struct {
        const char* name;
        const EscapeGrammar& grammar;
        std::string bytes;  // the opener, then what follows it
        reading expected;
    } cases[] = {
        {"a key", KEYS, "[1;5A", {{M, M, M, C}, "1;5", false, 'A'}},
        {"rxvt's shifted key", KEYS, "[2$", {{M, C}, "2", false, '$'}},
        {"a private $ goes on", KEYS, "[?1$y", {{M, M, M, C}, "?1$", false, 'y'}},
        {"$ in an answer goes on", ANSWERS, "[2$y", {{M, M, C}, "2$", false, 'y'}},
        {"the Linux console's F1", KEYS, "[[A", {{M, C}, "[", false, 'A'}},
        {"[ ends an answer", ANSWERS, "[[", {{C}, "", false, '['}},
        {"a control byte cuts a key", KEYS, "[1\r", {{M, A}, "1", false, 0}},
        {"an answer keeps it", ANSWERS, "[1\rc", {{M, M, C}, "1\r", false, 'c'}},
        {"too long", KEYS, "[123456~", {{M, M, M, M, M, M, C}, "1234", true, '~'}},
        {"a string to BEL", KEYS, "]ab\a", {{M, M, C}, "ab", false, 0}},
        {"a string to ST", ANSWERS, "_ok\x1b\\", {{M, M, M, C}, "ok", false, 0}},
        {"ESC x goes on in a key's string", KEYS, "]a\x1bxb\x1b\\", {{M, M, M, M, M, C}, "ab", false, 0}},
        {"and ends an answer", ANSWERS, "]a\x1bx", {{M, M, C}, "a", false, 0}},
        {"ESC ESC starts an answer's next", ANSWERS, "]a\x1b\x1b", {{M, M, R}, "a", false, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const reading r = read(c.grammar, c.bytes);
        EXPECT_EQ(r.steps, c.expected.steps);
        EXPECT_EQ(r.parameters, c.expected.parameters);
        EXPECT_EQ(r.overlong, c.expected.overlong);
        EXPECT_EQ(r.final_byte, c.expected.final_byte);
    }
}

}  // namespace
