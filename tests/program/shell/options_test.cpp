// The run's options: BRINDLECAP_OPTIONS, the leading --words of the command
// line, their values, and the DOS switches that may follow the files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program/shell/options.h"

namespace {

struct reading {
    bool read;
    run_options options;
    std::vector<std::string> rest;  // after the program's name
    std::vector<std::string> options_given;
    std::string problem;
};

reading read_words(const char* variable, std::vector<std::string> words)
{
    words.insert(words.begin(), "brindlecap");
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    reading result;
    command_line line;
    result.read = read_run_options(variable, static_cast<int>(argv.size()), argv.data(),
                                   result.options, line);
    // Starts at 1 because line.rest begins with the program's name.
    for (size_t i = 1; i < line.rest.size(); ++i) result.rest.emplace_back(line.rest[i]);
    for (char* word : line.option_words) result.options_given.emplace_back(word);
    result.problem = line.problem;
    return result;
}

using words = std::vector<std::string>;

// Bytes a second of an ansimation pace.
double bytes_per_second(const run_options& options)
{
    // Expected values follow baud / 10, e.g. 2400 gives 240, and 1000 / x for --animate=x, e.g. 4
    // gives 250; 960 is the pace when none is given.
    return static_cast<double>(options.animation_rate) / 1000.0;
}

TEST(RunOptions, LeadingOptionsCombineAndEndAtTheFirstOtherWord)
{
    reading r = read_words(nullptr, {"--list", "--animate", "--baud", "2400", "*.ans", "--list"});
    ASSERT_TRUE(r.read) << r.problem;
    EXPECT_TRUE(r.options.list);
    EXPECT_TRUE(r.options.animate);
    // The --baud after --animate sets the pace.
    EXPECT_DOUBLE_EQ(bytes_per_second(r.options), 240.0) << "the last pace given wins";
    EXPECT_FALSE(r.options.preview);
    EXPECT_EQ(r.rest, (words{"*.ans", "--list"})) << "a word after a file is a file";
    EXPECT_EQ(r.options_given, (words{"--list", "--animate", "--baud", "2400"}));
}

TEST(RunOptions, ValuesInEachForm)
{
    struct Case {
        words given;
        bool preview;
        uint16_t preview_ms;
        bool animate;
        double bytes_per_second;
    } cases[] = {
        {{"--preview"}, true, DEFAULT_PREVIEW_MS, false, 960},
        {{"--preview=20"}, true, 20, false, 960},
        {{"--animate"}, false, DEFAULT_PREVIEW_MS, true, 960},
        {{"--animate=4"}, false, DEFAULT_PREVIEW_MS, true, 250},
        {{"--baud=300"}, false, DEFAULT_PREVIEW_MS, true, 30},
        {{"--baud", "115200"}, false, DEFAULT_PREVIEW_MS, true, 11520},
        {{"--baud=300", "--animate=2"}, false, DEFAULT_PREVIEW_MS, true, 500},
    };
    for (const Case& c : cases) {
        reading r = read_words(nullptr, c.given);
        SCOPED_TRACE(c.given.front());
        ASSERT_TRUE(r.read) << r.problem;
        EXPECT_EQ(r.options.preview, c.preview);
        EXPECT_EQ(r.options.preview_ms, c.preview_ms);
        EXPECT_EQ(r.options.animate, c.animate);
        EXPECT_DOUBLE_EQ(bytes_per_second(r.options), c.bytes_per_second);
        EXPECT_TRUE(r.rest.empty());
    }
}

TEST(RunOptions, WrongValuesAreOneLineEach)
{
    struct Case {
        words given;
        const char* problem;
    } cases[] = {
        {{"--baud"}, "option --baud needs a rate from 300 to 115200"},
        {{"--baud=299"}, "option --baud needs a rate from 300 to 115200"},
        {{"--baud", "115201"}, "option --baud needs a rate from 300 to 115200"},
        {{"--baud=96OO"}, "option --baud needs a rate from 300 to 115200"},
        {{"--baud=99999999999999999999"}, "option --baud needs a rate from 300 to 115200"},
        {{"--preview=0"}, "option --preview needs milliseconds from 1 to 1000"},
        {{"--preview="}, "option --preview needs milliseconds from 1 to 1000"},
        {{"--animate=1001"}, "option --animate needs milliseconds from 1 to 1000"},
        {{"--list=yes"}, "option --list takes no value"},
    };
    for (const Case& c : cases) {
        reading r = read_words(nullptr, c.given);
        EXPECT_FALSE(r.read) << c.given.front();
        EXPECT_EQ(r.problem, c.problem) << c.given.front();
    }
}

TEST(RunOptions, CommandsAndUnknownWordsAreLeftForTheDispatch)
{
    EXPECT_EQ(read_words(nullptr, {"--list", "--help"}).rest, (words{"--help"}));
    EXPECT_EQ(read_words(nullptr, {"--list", "--frob", "a"}).rest, (words{"--frob", "a"}));
    EXPECT_EQ(read_words(nullptr, {"--list", "-C"}).rest, (words{"-C"}));
    // Once --png is seen, reading stops, so the words after it stay untouched, --list included.
    EXPECT_EQ(read_words(nullptr, {"--png", "--list", "x"}).rest, (words{"--png", "--list", "x"}))
        << "--png keeps the words after it";
    EXPECT_EQ(read_words(nullptr, {"--list", "--", "--baud"}).rest, (words{"--baud"}))
        << "-- ends the options and is dropped";
}

TEST(RunOptions, TheVariableComesFirstAndHoldsOnlyOptions)
{
    // The variable's words split on spaces and tabs and are read before the command line, so the
    // line's --baud=2400 replaces the variable's 1200.
    reading r = read_words(" --baud 1200\t--list ", {"--baud=2400", "-A", "pic.ans"});
    ASSERT_TRUE(r.read) << r.problem;
    EXPECT_TRUE(r.options.list);
    EXPECT_DOUBLE_EQ(bytes_per_second(r.options), 240.0) << "the command line comes after";
    EXPECT_EQ(r.rest, (words{"-A", "pic.ans"})) << "the dispatch still sees -A first";
    EXPECT_EQ(r.options_given, (words{"--baud=2400"})) << "the variable's are not the line's";

    // An empty variable adds nothing.
    EXPECT_EQ(read_words("", {"-C"}).rest, (words{"-C"}));
    struct Case {
        const char* variable;
        const char* problem;
    } cases[] = {
        {"--help", "unknown option \"--help\" in BRINDLECAP_OPTIONS"},
        {"--list pic.ans", "unknown option \"pic.ans\" in BRINDLECAP_OPTIONS"},
        {"--baud", "option --baud needs a rate from 300 to 115200 (in BRINDLECAP_OPTIONS)"},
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
        bool preview;
        uint16_t preview_ms;
        bool animate;
        double bytes_per_second;
    } cases[] = {
        {"/P10", true, true, 10, false, 960},
        {"/p", true, true, DEFAULT_PREVIEW_MS, false, 960},
        {"/A", true, false, DEFAULT_PREVIEW_MS, true, 960},
        {"/a2", true, false, DEFAULT_PREVIEW_MS, true, 500},
        {"/A0", false, false, DEFAULT_PREVIEW_MS, false, 960},
        {"/Apps", false, false, DEFAULT_PREVIEW_MS, false, 960},  // a folder, not a switch
        {"/C", false, false, DEFAULT_PREVIEW_MS, false, 960},
        {"pic.ans", false, false, DEFAULT_PREVIEW_MS, false, 960},
    };
    for (const Case& c : cases) {
        run_options options;
        EXPECT_EQ(take_dos_switch(c.argument, options), c.taken) << c.argument;
        EXPECT_EQ(options.preview, c.preview) << c.argument;
        EXPECT_EQ(options.preview_ms, c.preview_ms) << c.argument;
        EXPECT_EQ(options.animate, c.animate) << c.argument;
        EXPECT_DOUBLE_EQ(bytes_per_second(options), c.bytes_per_second) << c.argument;
    }
}

}  // namespace
