// The run's options: BRINDLECAP_OPTIONS, the leading --words of the command
// line, their values, and the DOS switches that may follow the files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program/options/options.h"

namespace {

// One call's outcome, with the command line's words copied into strings so the checks do not
// depend on the argv built for the call.
struct reading {
    bool read;
    run_options options;
    std::vector<std::string> rest;  // after the program's name
    std::vector<std::string> options_given;
    std::string problem;
};

// Prepends the program's name as argv[0], as a real command line has, and passes the variable's
// text, or null for none, to read_run_options.
reading read_words(const char* variable, std::vector<std::string> words)
{
    words.insert(words.begin(), "brindlecap");
    std::vector<char*> argv;
    // The pointers point into words, which is not resized after this, so they stay valid through
    // the call.
    for (std::string& word : words) argv.push_back(word.data());
    reading result;
    command_line line;
    result.read = read_run_options(variable, static_cast<int>(argv.size()), argv.data(),
                                   result.options, line);
    // line.rest starts with the program's name, which this loop skips.
    for (size_t i = 1; i < line.rest.size(); ++i) result.rest.emplace_back(line.rest[i]);
    for (char* word : line.option_words) result.options_given.emplace_back(word);
    result.problem = line.problem;
    return result;
}

using words = std::vector<std::string>;

// The bare "--preview" puts preview_ms back to its default after "--preview=3". "*.ans" ends the
// options, so the later "--list" is neither an option nor listed in options_given.
TEST(RunOptions, LeadingOptionsCombineAndEndAtTheFirstOtherWord)
{
    reading r = read_words(nullptr, {"--list", "--preview=3", "--preview", "*.ans", "--list"});
    ASSERT_TRUE(r.read) << r.problem;
    EXPECT_TRUE(r.options.list);
    EXPECT_TRUE(r.options.preview);
    EXPECT_EQ(r.options.preview_ms, DEFAULT_PREVIEW_MS) << "the last one given wins";
    EXPECT_EQ(r.rest, (words{"*.ans", "--list"})) << "a word after a file is a file";
    EXPECT_EQ(r.options_given, (words{"--list", "--preview=3", "--preview"}));
}

TEST(RunOptions, ColumnsForBinaryText)
{
    // Both forms give a value: a separate following word, or "=" in the same word.
    EXPECT_EQ(read_words(nullptr, {"--columns", "80", "a.bin"}).options.columns, 80);
    EXPECT_EQ(read_words(nullptr, {"--columns=4096"}).options.columns, 4096);
    EXPECT_EQ(read_words(nullptr, {"a.bin"}).options.columns, 0) << "SAUCE's width, else 160";
}

TEST(RunOptions, ValuesInEachForm)
{
    struct Case {
        words given;
        bool preview;
        uint16_t preview_ms;
    } cases[] = {
        {{"--preview"}, true, DEFAULT_PREVIEW_MS},
        {{"--preview=20"}, true, 20},
        {{"--preview=1000"}, true, 1000},
        {{"--list"}, false, DEFAULT_PREVIEW_MS},
    };
    for (const Case& c : cases) {
        reading r = read_words(nullptr, c.given);
        SCOPED_TRACE(c.given.front());
        ASSERT_TRUE(r.read) << r.problem;
        EXPECT_EQ(r.options.preview, c.preview);
        EXPECT_EQ(r.options.preview_ms, c.preview_ms);
        EXPECT_TRUE(r.rest.empty());
    }
}

// Each bad value makes the read fail with one fixed message per option. An absent value, a
// non-digit ("6O"), an overflowing number and an out-of-range one all get the same text.
// "--preview" alone is valid, but "--preview=" with nothing after it is not.
TEST(RunOptions, WrongValuesAreOneLineEach)
{
    struct Case {
        words given;
        const char* problem;
    } cases[] = {
        {{"--columns=0"}, "option --columns needs a count from 1 to 4096"},
        {{"--columns", "4097"}, "option --columns needs a count from 1 to 4096"},
        {{"--columns"}, "option --columns needs a count from 1 to 4096"},
        {{"--preview=0"}, "option --preview needs milliseconds from 1 to 1000"},
        {{"--preview="}, "option --preview needs milliseconds from 1 to 1000"},
        {{"--preview=1001"}, "option --preview needs milliseconds from 1 to 1000"},
        {{"--preview=6O"}, "option --preview needs milliseconds from 1 to 1000"},
        {{"--preview=99999999999999999999"}, "option --preview needs milliseconds from 1 to 1000"},
        {{"--list=yes"}, "option --list takes no value"},
        {{"--pixels=vt340"}, "option --pixels needs kitty or sixel"},
        {{"--pixels="}, "option --pixels needs kitty or sixel"},
        {{"--dots=10"}, "option --dots needs 8 or 9"},
        {{"--dots"}, "option --dots needs 8 or 9"},
        {{"--animate=0"}, "option --animate needs milliseconds a byte from 1 to 1000"},
        {{"--baud=299"}, "option --baud needs a rate from 300 to 115200"},
        {{"--baud=115201"}, "option --baud needs a rate from 300 to 115200"},
        {{"--baud"}, "option --baud needs a rate from 300 to 115200"},
    };
    for (const Case& c : cases) {
        reading r = read_words(nullptr, c.given);
        EXPECT_FALSE(r.read) << c.given.front();
        EXPECT_EQ(r.problem, c.problem) << c.given.front();
    }
}

TEST(RunOptions, DotsOverrideWhatSauceAsks)
{
    // 0 leaves the dot width to each picture.
    EXPECT_EQ(read_words(nullptr, {"*.ans"}).options.dots, 0) << "as each picture asks";
    EXPECT_EQ(read_words(nullptr, {"--dots=8", "*.ans"}).options.dots, 8);
    EXPECT_EQ(read_words(nullptr, {"--dots", "9", "*.ans"}).options.dots, 9);
}

// Commands and unknown words end the options and stay in rest for the dispatch. "--png" also ends
// them, so a later "--list" stays in rest as well.
TEST(RunOptions, CommandsAndUnknownWordsAreLeftForTheDispatch)
{
    EXPECT_EQ(read_words(nullptr, {"--list", "--help"}).rest, (words{"--help"}));
    EXPECT_EQ(read_words(nullptr, {"--list", "--frob", "a"}).rest, (words{"--frob", "a"}));
    EXPECT_EQ(read_words(nullptr, {"--list", "-C"}).rest, (words{"-C"}));
    EXPECT_EQ(read_words(nullptr, {"--png", "--list", "x"}).rest, (words{"--png", "--list", "x"}))
        << "--png keeps the words after it";
    EXPECT_EQ(read_words(nullptr, {"--list", "--", "--preview"}).rest, (words{"--preview"}))
        << "-- ends the options and is dropped";
}

TEST(RunOptions, TheVariableComesFirstAndHoldsOnlyOptions)
{
    // Spaces and tabs separate the variable's words. "--list" from the variable survives, while
    // the command line's preview value replaces the variable's 12.
    reading r = read_words(" --preview=12\t--list ", {"--preview=24", "-A", "pic.ans"});
    ASSERT_TRUE(r.read) << r.problem;
    EXPECT_TRUE(r.options.list);
    EXPECT_EQ(r.options.preview_ms, 24) << "the command line comes after";
    EXPECT_EQ(r.rest, (words{"-A", "pic.ans"})) << "the dispatch still sees -A first";
    EXPECT_EQ(r.options_given, (words{"--preview=24"})) << "the variable's are not the line's";

    // An empty variable adds nothing and leaves rest as the command line gave it.
    EXPECT_EQ(read_words("", {"-C"}).rest, (words{"-C"}));
    // In the variable, any word that is not a known option is refused. A value error also gets "
    // (in BRINDLECAP_OPTIONS)" appended.
    struct Case {
        const char* variable;
        const char* problem;
    } cases[] = {
        {"--help", "unknown option \"--help\" in BRINDLECAP_OPTIONS"},
        {"--list pic.ans", "unknown option \"pic.ans\" in BRINDLECAP_OPTIONS"},
        {"--preview=0",
         "option --preview needs milliseconds from 1 to 1000 (in BRINDLECAP_OPTIONS)"},
    };
    for (const Case& c : cases) {
        reading bad = read_words(c.variable, {"pic.ans"});
        EXPECT_FALSE(bad.read) << c.variable;
        EXPECT_EQ(bad.problem, c.problem) << c.variable;
    }
}

TEST(RunOptions, DosSwitchesAfterTheFiles)
{
    struct Case {
        const char* argument;
        bool taken;
        uint16_t preview_ms;
    } cases[] = {
        {"/P10", true, 10},
        {"/p", true, DEFAULT_PREVIEW_MS},
        {"/P0", false, DEFAULT_PREVIEW_MS},
        {"/Pics", false, DEFAULT_PREVIEW_MS},  // a folder, not a switch
        {"/C", false, DEFAULT_PREVIEW_MS},
        {"pic.ans", false, DEFAULT_PREVIEW_MS},
    };
    for (const Case& c : cases) {
        // Fresh options in each case, so a refused switch must leave preview false and preview_ms
        // at its default.
        run_options options;
        EXPECT_EQ(take_dos_switch(c.argument, options), c.taken) << c.argument;
        EXPECT_EQ(options.preview, c.taken) << c.argument;
        EXPECT_EQ(options.preview_ms, c.preview_ms) << c.argument;
    }
}

TEST(RunOptions, AnimationPaceFromEveryFormTheLastGivenWins)
{
    // Worked numbers: "--baud R" gives {R, 10000}, R bytes every 10000 ms, and "--animate=N" gives
    // {1, N}, one byte every N ms. The last form given wins, so "--baud=300 --animate=5" ends at
    // {1, 5}.
    constexpr animation_pace DEFAULT_PACE = pace_of_baud(DEFAULT_BAUD);
    struct Case {
        const char* variable;
        words given;          // before the files
        const char* after;    // a DOS switch after them, or null
        bool animate;
        animation_pace pace;  // bytes every so many milliseconds
    } cases[] = {
        {nullptr, {"a.ans"}, nullptr, false, DEFAULT_PACE},
        {nullptr, {"--animate", "a.ans"}, nullptr, true, {9600, 10000}},
        {nullptr, {"--animate=20", "a.ans"}, nullptr, true, {1, 20}},
        {nullptr, {"--baud", "2400", "a.ans"}, nullptr, true, {2400, 10000}},
        {nullptr, {"--baud=115200", "a.ans"}, nullptr, true, {115200, 10000}},
        {nullptr, {"--list", "--animate", "--baud", "300", "a.ans"}, nullptr, true, {300, 10000}},
        {nullptr, {"--baud=300", "--animate=5", "a.ans"}, nullptr, true, {1, 5}},
        {nullptr, {"--baud=300", "a.ans"}, "/A", true, DEFAULT_PACE},
        {nullptr, {"a.ans"}, "/a15", true, {1, 15}},
        {"--baud=1200", {"a.ans"}, nullptr, true, {1200, 10000}},
        {"--baud=1200", {"--animate=3", "a.ans"}, nullptr, true, {1, 3}},
    };
    for (const Case& c : cases) {
        reading r = read_words(c.variable, c.given);
        SCOPED_TRACE(testing::PrintToString(c.given));
        ASSERT_TRUE(r.read) << r.problem;
        EXPECT_EQ(r.rest, (words{"a.ans"}));
        // DOS switches are applied after the reading, so "/A" overrides an earlier "--baud=300"
        // pace.
        if (c.after != nullptr) {
            EXPECT_TRUE(take_dos_switch(c.after, r.options));
        }
        EXPECT_EQ(r.options.animate, c.animate);
        EXPECT_EQ(r.options.pace.bytes, c.pace.bytes);
        EXPECT_EQ(r.options.pace.milliseconds, c.pace.milliseconds);
    }
    run_options options;
    // A zero rate and a word with letters after "/A" are refused and leave animate off.
    EXPECT_FALSE(take_dos_switch("/A0", options));
    EXPECT_FALSE(take_dos_switch("/Anims", options)) << "a folder, not a switch";
    EXPECT_FALSE(options.animate);
}

TEST(RunOptions, PixelsAskTheTerminalOrNameTheGraphics)
{
    struct {
        const char* variable;
        words given;
        pixel_graphics expected;
    } cases[] = {
        {nullptr, {"a.ans"}, pixel_graphics::off},
        {nullptr, {"--pixels", "a.ans"}, pixel_graphics::detect},
        {nullptr, {"--pixels=kitty", "a.ans"}, pixel_graphics::kitty},
        {"--pixels=sixel", {"a.ans"}, pixel_graphics::sixel},
        {"--pixels=sixel", {"--pixels", "a.ans"}, pixel_graphics::detect},
    };
    // The bare "--pixels" means detect, and on the command line it overrides the variable's sixel.
    for (const auto& c : cases) {
        reading r = read_words(c.variable, c.given);
        EXPECT_TRUE(r.read) << r.problem;
        EXPECT_EQ(r.options.pixels, c.expected) << c.given.front();
        EXPECT_EQ(r.rest, words{"a.ans"});
    }
}

}  // namespace
