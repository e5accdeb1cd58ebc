/*
 * Checks KeyDecoder, which turns the bytes a terminal sends into DOS key codes. A table gives each
 * key's byte sequences and the codes they must yield, and every entry is fed whole, a byte a
 * millisecond, and with long gaps between bytes. feed() takes one byte and its time and appends
 * any finished keys to the caller's vector. expire() is what ends a wait: it releases a lone Esc
 * after ESCAPE_TIMEOUT_MS and drops an unfinished sequence after SEQUENCE_TIMEOUT_MS.
 * ms_until_expiry() tells how long until that happens, or -1 when nothing waits.
 */
#include "host/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Keys = std::vector<int>;

// Every test clock starts here, and the timeouts are added to it; the tests only rely on time
// differences, never on this value.
constexpr uint64_t START_MS = 1000;

// One table entry: the bytes a terminal sends for a key and the codes the decoder must append for
// them, in order.
struct Case {
    // Only used to label a failing expectation.
    const char* name;
    // A std::string, so that embedded NULs, as in the ctrl space entry, keep their length.
    std::string bytes;
    // Empty where the bytes must give no key at all, such as a reply or a character with no code
    // page byte.
    Keys keys;
};

// An extended key appends two codes, a zero and then the scan code; for example, up gives {0, 72}.
Keys extended(int scan) { return {0, scan}; }

// What the terminals send for each key, and the DOS codes it must give.
const std::vector<Case>& cases()
{
    // Built once, as a function-local static. Many spellings of one key map to the same code: up,
    // for example, comes as CSI A and as SS3 A, and both give {0, 72}. The unknown and reply
    // entries end in a plain letter, so the test sees exactly where the swallowing stopped. In the
    // too long entry, 40 digits overflow the sequence and the whole run is still dropped. In the
    // cut by a control entry, the CR breaks off the sequence and then gives Enter.
    static const std::vector<Case> table = {
        // Cursor keys: normal mode (CSI), application mode (SS3).
        {"up", "\x1b[A", extended(72)},
        {"down", "\x1b[B", extended(80)},
        {"right", "\x1b[C", extended(77)},
        {"left", "\x1b[D", extended(75)},
        {"up ss3", "\x1bOA", extended(72)},
        {"left ss3", "\x1bOD", extended(75)},
        // Home and End: xterm, SS3, VT220/tmux, rxvt.
        {"home", "\x1b[H", extended(71)},
        {"end", "\x1b[F", extended(79)},
        {"home ss3", "\x1bOH", extended(71)},
        {"end ss3", "\x1bOF", extended(79)},
        {"home vt220", "\x1b[1~", extended(71)},
        {"end vt220", "\x1b[4~", extended(79)},
        {"home rxvt", "\x1b[7~", extended(71)},
        {"end rxvt", "\x1b[8~", extended(79)},
        {"page up", "\x1b[5~", extended(73)},
        {"page down", "\x1b[6~", extended(81)},
        {"insert", "\x1b[2~", extended(82)},
        {"delete", "\x1b[3~", extended(83)},
        // Function keys.
        {"f1 ss3", "\x1bOP", extended(59)},
        {"f4 ss3", "\x1bOS", extended(62)},
        {"f1 vt220", "\x1b[11~", extended(59)},
        {"f5", "\x1b[15~", extended(63)},
        {"f6", "\x1b[17~", extended(64)},
        {"f10", "\x1b[21~", extended(68)},
        {"f11", "\x1b[23~", extended(133)},
        {"f12", "\x1b[24~", extended(134)},
        {"f1 linux", "\x1b[[A", extended(59)},
        {"f5 linux", "\x1b[[E", extended(63)},
        {"shift f1", "\x1b[1;2P", extended(84)},
        {"shift f5", "\x1b[15;2~", extended(88)},
        {"shift f10", "\x1b[21;2~", extended(93)},
        {"shift f11", "\x1b[23;2~", extended(135)},
        {"shift f12", "\x1b[24;2~", extended(136)},
        {"shift f3 rxvt", "\x1b[25~", extended(86)},
        {"shift f10 rxvt", "\x1b[34~", extended(93)},
        {"shift f11 rxvt", "\x1b[23$", extended(135)},
        {"ctrl f1", "\x1b[1;5P", extended(94)},
        {"ctrl f10", "\x1b[21;5~", extended(103)},
        {"ctrl f11", "\x1b[23;5~", extended(137)},
        {"ctrl f12", "\x1b[24;5~", extended(138)},
        {"ctrl f1 rxvt", "\x1b[11^", extended(94)},
        {"ctrl f2 ss3", "\x1bO5Q", extended(95)},
        {"alt f1", "\x1b[1;3P", extended(104)},
        {"alt f10", "\x1b[21;3~", extended(113)},
        {"alt f11", "\x1b[23;3~", extended(139)},
        {"alt f12", "\x1b[24;3~", extended(140)},
        {"alt f4 rxvt", "\x1b\x1b[14~", extended(107)},
        // Modified cursor keys.
        {"shift up", "\x1b[1;2A", extended(72)},
        {"shift up rxvt", "\x1b[a", extended(72)},
        {"ctrl up", "\x1b[1;5A", extended(141)},
        {"ctrl down", "\x1b[1;5B", extended(145)},
        {"ctrl left", "\x1b[1;5D", extended(115)},
        {"ctrl right", "\x1b[1;5C", extended(116)},
        {"ctrl home", "\x1b[1;5H", extended(119)},
        {"ctrl end", "\x1b[1;5F", extended(117)},
        {"ctrl page up", "\x1b[5;5~", extended(132)},
        {"ctrl page down", "\x1b[6;5~", extended(118)},
        {"ctrl insert", "\x1b[2;5~", extended(146)},
        {"ctrl delete", "\x1b[3;5~", extended(147)},
        {"ctrl up rxvt", "\x1bOa", extended(141)},
        {"ctrl left rxvt", "\x1bOd", extended(115)},
        {"ctrl page up rxvt", "\x1b[5^", extended(132)},
        {"ctrl shift up", "\x1b[1;6A", extended(141)},
        {"alt up", "\x1b[1;3A", extended(152)},
        {"alt down", "\x1b[1;3B", extended(160)},
        {"alt left", "\x1b[1;3D", extended(155)},
        {"alt right", "\x1b[1;3C", extended(157)},
        {"alt home", "\x1b[1;3H", extended(151)},
        {"alt end", "\x1b[1;3F", extended(159)},
        {"alt page up", "\x1b[5;3~", extended(153)},
        {"alt page down", "\x1b[6;3~", extended(161)},
        {"alt insert", "\x1b[2;3~", extended(162)},
        {"alt delete", "\x1b[3;3~", extended(163)},
        {"alt ctrl up", "\x1b[1;7A", extended(152)},
        {"meta up", "\x1b[1;9A", extended(152)},
        {"alt up rxvt", "\x1b\x1b[A", extended(152)},
        // Alt with a character key.
        {"alt q", "\x1bq", extended(16)},
        {"alt shift q", "\x1bQ", extended(16)},
        {"alt a",
         "\x1b"
         "a",
         extended(30)},
        {"alt l", "\x1bl", extended(38)},
        {"alt z", "\x1bz", extended(44)},
        {"alt m", "\x1bm", extended(50)},
        {"alt x", "\x1bx", extended(45)},
        {"alt 1",
         "\x1b"
         "1",
         extended(120)},
        {"alt 0",
         "\x1b"
         "0",
         extended(129)},
        {"alt backspace", "\x1b\x7f", extended(14)},
        // Plain keys.
        {"enter", "\r", {13}},
        {"backspace del", "\x7f", {8}},
        {"backspace bs", "\x08", {8}},
        {"tab", "\t", {9}},
        {"ctrl c", "\x03", {3}},
        {"ctrl z", "\x1a", {26}},
        {"ctrl space", std::string(1, '\0'), extended(3)},
        {"shift tab", "\x1b[Z", extended(15)},
        {"letters", "aZ+", {'a', 'Z', '+'}},
        {"keypad enter", "\x1bOM", {13}},
        // UTF-8: the code page 437 byte where there is one, else nothing.
        {"e acute", "\xc3\xa9", {0x82}},
        {"light shade", "\xe2\x96\x91", {0xB0}},
        {"full block", "\xe2\x96\x88", {0xDB}},
        {"no-break space", "\xc2\xa0", {0xFF}},
        {"euro sign", "\xe2\x82\xac", {}},
        {"emoji", "\xf0\x9f\x98\x80", {}},
        {"smiley is no ctrl a", "\xe2\x98\xba", {}},
        {"left arrow is no esc", "\xe2\x86\x90", {}},
        {"overlong slash", "\xc0\xaf", {}},
        {"surrogate", "\xed\xa0\x80", {}},
        {"stray continuation",
         "\x80"
         "a",
         {'a'}},
        {"cut character", "\xc3(", {'('}},
        {"invalid lead",
         "\xff"
         "b",
         {'b'}},
        // Unknown sequences are swallowed whole.
        {"unknown tilde", "\x1b[99~x", {'x'}},
        {"unknown final", "\x1b[1;5Xy", {'y'}},
        {"device attributes", "\x1b[?1;2c", {}},
        {"private mode report", "\x1b[?1;2$yq", {'q'}},
        {"mouse report", "\x1b[<0;10;20M", {}},
        {"colour reply bel", "\x1b]11;rgb:0000/0000/0000\x07z", {'z'}},
        {"title reply st", "\x1b]l title \x1b\\z", {'z'}},
        // kitty's answer to the graphics query, when it comes after the wait.
        {"kitty graphics reply", "\x1b_Gi=31;OK\x1b\\z", {'z'}},
        {"privacy message", "\x1b^1 pm\x07z", {'z'}},
        {"too long", "\x1b[" + std::string(40, '1') + "~k", {'k'}},
        {"alt with unmapped key", "\x1b!", {}},
        {"cut by a control", "\x1b[1;\r", {13}},
        {"two keys", "\x1b[A\x1b[B", {0, 72, 0, 80}},
        {"sequence then text", "\x1bOPab", {0, 59, 'a', 'b'}},
        // The kitty keyboard protocol, left on by an earlier program.
        {"kitty esc", "\x1b[27u", {27}},
        {"kitty enter", "\x1b[13u", {13}},
        {"kitty backspace", "\x1b[127u", {8}},
        {"kitty shift tab", "\x1b[9;2u", extended(15)},
        {"kitty alt enter", "\x1b[13;3u", extended(28)},
        {"kitty ctrl c", "\x1b[99;5u", {3}},
        {"kitty alt q", "\x1b[113;3u", extended(16)},
        {"kitty shift a with alternate", "\x1b[97:65;2u", {'A'}},
        {"kitty q repeated", "\x1b[113;1:2u", {'q'}},
        {"kitty q released", "\x1b[113;1:3u", {}},
        {"kitty keypad key", "\x1b[57399u", {}},
        // Shift with a key that is no letter: the shifted key when reported.
        {"kitty shift 1 with alternate", "\x1b[49:33;2u", {'!'}},
        {"kitty shift = with alternate", "\x1b[61:43;2u", {'+'}},
        // Ctrl with digits and signs, as a PC's keyboard gives them.
        {"kitty ctrl 2", "\x1b[50;5u", extended(3)},
        {"kitty ctrl 6", "\x1b[54;5u", {0x1E}},
        {"kitty ctrl minus", "\x1b[45;5u", {0x1F}},
        {"kitty ctrl [", "\x1b[91;5u", {27}},
        {"kitty ctrl backslash", "\x1b[92;5u", {0x1C}},
        {"kitty ctrl ]", "\x1b[93;5u", {0x1D}},
        {"kitty ctrl 1 gives nothing", "\x1b[49;5u", {}},
        {"kitty flags reply", "\x1b[?1u", {}},
    };
    // Each call returns the same vector, so every test below iterates the same entries.
    return table;
}

// All bytes share one timestamp, so no timeout can fall between them, and expire() is never
// called. Every entry must therefore finish its keys from the bytes alone.
Keys feed_whole(const std::string& bytes)
{
    // A fresh decoder for each run, so nothing pending leaks from one entry into the next.
    KeyDecoder decoder;
    Keys keys;
    // The cast keeps bytes of 80h and above from turning negative where char is signed.
    for (char byte : bytes) decoder.feed(static_cast<uint8_t>(byte), START_MS, keys);
    return keys;
}

// One byte a millisecond: a slow terminal, still well inside the timeouts.
Keys feed_spread(const std::string& bytes)
{
    // Same as feed_whole, but each byte is one millisecond later.
    KeyDecoder decoder;
    Keys keys;
    uint64_t now = START_MS;
    // For example, "\x1b[A" is fed at 1000, 1001 and 1002.
    for (char byte : bytes) decoder.feed(static_cast<uint8_t>(byte), now++, keys);
    return keys;
}

// A held key piles its sequences up while the program is busy, and a read
// may end anywhere in them: the rest is read much later, but it was waiting
// all along, so the pause between the reads means nothing.
Keys feed_with_pauses(const std::string& bytes, uint64_t pause_ms)
{
    // No expire() is called between the bytes, so any gap, even 8500 ms, must change nothing.
    KeyDecoder decoder;
    Keys keys;
    uint64_t now = START_MS;
    for (char byte : bytes) {
        // The byte is fed first and the clock advanced after it, so the first byte is at START_MS
        // and the gap falls before each later byte.
        decoder.feed(static_cast<uint8_t>(byte), now, keys);
        now += pause_ms;
    }
    return keys;
}

// Runs every table entry through every way of feeding it.
TEST(KeyDecoder, EverySequenceWholeAndByteByByte)
{
    // Gaps of exactly the Esc timeout, just past the sequence timeout, and far beyond both.
    constexpr uint64_t PAUSES_MS[] = {ESCAPE_TIMEOUT_MS, SEQUENCE_TIMEOUT_MS + 1, 8500};
    for (const Case& c : cases()) {
        EXPECT_EQ(feed_whole(c.bytes), c.keys) << c.name << " (whole)";
        EXPECT_EQ(feed_spread(c.bytes), c.keys) << c.name << " (byte by byte)";
        for (uint64_t pause : PAUSES_MS)
            EXPECT_EQ(feed_with_pauses(c.bytes, pause), c.keys)
                << c.name << " (a read after each byte, " << pause << " ms apart)";
    }
}

// Down held: the reads split the stream at every place in turn, each part
// read long after the one before. Every press is a Down, none an Esc.
TEST(KeyDecoder, HeldKeySplitAnywhereStaysThatKey)
{
    // Four Downs make a 12-byte stream, so splits 1 to 11 cover every boundary: inside a sequence,
    // and between two of them.
    constexpr int PRESSES = 4;
    std::string held;
    for (int i = 0; i < PRESSES; ++i) held += "\x1b[B";
    Keys downs;
    for (int i = 0; i < PRESSES; ++i) downs.insert(downs.end(), {0, 80});
    // For example, split 1 feeds the first Esc at 1000 and the remaining bytes at 9500. Because
    // expire() is not called in between, they must still join into a Down.
    for (size_t split = 1; split < held.size(); ++split) {
        KeyDecoder decoder;
        Keys keys;
        uint64_t now = START_MS;
        for (size_t at = 0; at < held.size(); ++at) {
            // The clock jumps once, before the byte at the split, and keeps that value for the
            // rest.
            if (at == split) now += 8500;
            decoder.feed(static_cast<uint8_t>(held[at]), now, keys);
        }
        // Flushes whatever still waits. Nothing may come out, since a stray 27 here would be an
        // Esc the user never typed.
        decoder.expire(now + SEQUENCE_TIMEOUT_MS, keys);
        EXPECT_EQ(keys, downs) << "split before byte " << split;
    }
}

// Each complete entry must leave the decoder idle. Otherwise the host would keep waiting on a
// timer after a finished key.
TEST(KeyDecoder, NothingIsLeftWaitingAfterACompleteSequence)
{
    for (const Case& c : cases()) {
        KeyDecoder decoder;
        Keys keys;
        for (char byte : c.bytes) decoder.feed(static_cast<uint8_t>(byte), START_MS, keys);
        // A return of -1 means no Esc and no partial sequence is pending.
        EXPECT_EQ(decoder.ms_until_expiry(START_MS), -1) << c.name;
    }
}

// Pins down the Esc timeout boundary to the millisecond.
TEST(KeyDecoder, LoneEscIsTheEscKeyOnceItsTimeIsUp)
{
    KeyDecoder decoder;
    Keys keys;
    decoder.feed(0x1b, START_MS, keys);
    // The remaining time is measured from the Esc's own feed time: 20 ms after it,
    // ESCAPE_TIMEOUT_MS - 20 are left.
    EXPECT_EQ(decoder.ms_until_expiry(START_MS + 20), static_cast<int64_t>(ESCAPE_TIMEOUT_MS - 20));
    decoder.expire(START_MS + ESCAPE_TIMEOUT_MS - 1, keys);
    EXPECT_TRUE(keys.empty());
    // The deadline is inclusive: at exactly ESCAPE_TIMEOUT_MS the Esc comes out as 27, while one
    // millisecond earlier it did not.
    decoder.expire(START_MS + ESCAPE_TIMEOUT_MS, keys);
    EXPECT_EQ(keys, Keys{27});
    // Once released, nothing waits.
    EXPECT_EQ(decoder.ms_until_expiry(START_MS + ESCAPE_TIMEOUT_MS), -1);
}

TEST(KeyDecoder, ByteAfterTheTimeoutIsAKeyOfItsOwn)
{
    // Whether 'a' after Esc is its own key depends only on whether expire() ran first, not on the
    // gap between the two feeds.
    KeyDecoder decoder;
    Keys keys;
    decoder.feed(0x1b, START_MS, keys);
    // The host found nothing waiting once the Esc's time was up.
    decoder.expire(START_MS + ESCAPE_TIMEOUT_MS + 10, keys);
    // The Esc was already released, so this 'a' is a plain letter.
    decoder.feed('a', START_MS + ESCAPE_TIMEOUT_MS + 10, keys);
    EXPECT_EQ(keys, (Keys{27, 'a'}));

    // Within the timeout, the same two bytes are alt a.
    KeyDecoder quick;
    Keys alt;
    quick.feed(0x1b, START_MS, alt);
    // Ten milliseconds later, with no expire() between, the pair becomes alt a.
    quick.feed('a', START_MS + 10, alt);
    EXPECT_EQ(alt, extended(30));
}

// Esc followed by Esc cannot end as an alt key here, because the second Esc has nothing after it.
// Each press must come out as 27 once the time is up.
TEST(KeyDecoder, EscTypedTwiceAndThrice)
{
    for (int presses : {2, 3}) {
        KeyDecoder decoder;
        Keys keys;
        // All presses share one timestamp, so only expire() can end the wait.
        for (int i = 0; i < presses; ++i) decoder.feed(0x1b, START_MS, keys);
        decoder.expire(START_MS + ESCAPE_TIMEOUT_MS, keys);
        // For example, three presses give {27, 27, 27}.
        EXPECT_EQ(keys, Keys(presses, 27)) << presses;
    }
}

// Once bytes follow the Esc, the longer SEQUENCE_TIMEOUT_MS governs, and at its end the partial
// sequence is discarded rather than typed as Esc and letters.
TEST(KeyDecoder, UnfinishedSequenceIsDroppedNotTyped)
{
    KeyDecoder decoder;
    Keys keys;
    for (char byte : std::string("\x1b[1;5"))
        decoder.feed(static_cast<uint8_t>(byte), START_MS, keys);
    decoder.expire(START_MS + ESCAPE_TIMEOUT_MS, keys);
    EXPECT_TRUE(keys.empty()) << "a slow link must not cut a sequence at the Esc timeout";
    // At the sequence timeout the partial bytes are dropped, and no keys are appended.
    decoder.expire(START_MS + SEQUENCE_TIMEOUT_MS, keys);
    EXPECT_TRUE(keys.empty());
    EXPECT_EQ(decoder.ms_until_expiry(START_MS + SEQUENCE_TIMEOUT_MS), -1);
    // The decoder is back to its idle state, so a later letter is just that letter.
    decoder.feed('q', START_MS + SEQUENCE_TIMEOUT_MS + 1, keys);
    EXPECT_EQ(keys, Keys{'q'});
}

// An Esc in the middle of a CSI discards the bytes before it, and the new sequence alone gives the
// key: here only Down, {0, 80}.
TEST(KeyDecoder, EscInsideASequenceStartsAFreshOne)
{
    // The abandoned "\x1b[1;" yields nothing, not even an Esc.
    EXPECT_EQ(feed_whole("\x1b[1;\x1b[B"), extended(80));
}

}  // namespace
