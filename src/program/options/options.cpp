/*
 * Reads the run's options into a run_options from a table that gives each option its word, how it
 * takes a value and a take function that checks and stores that value. read_run_options reads
 * every word of the variable first, where any word that is not an option is an error. It then
 * walks argv from its second word until "--", an unknown word or the end, keeps the option words
 * it used, and puts the rest into rest. take_option splits "--word=VALUE" at its sign or borrows
 * the next word for a required value, and read_count checks every number. take_dos_switch reuses
 * the preview and animate takers for /P and /A.
 */
#include "program/options/options.h"

#include <cstring>

#include "formats/picture_file.h"
#include "machine/text_mode.h"

run_options program_options;

namespace {

constexpr char VALUE_SIGN = '=';

// A decimal count from `lowest` to `highest`, digits only.
bool read_count(const char* text, uint32_t lowest, uint32_t highest, uint32_t& count)
{
    // A null value, which is a required option given last with nothing after it, fails here, and
    // so does "--columns=" with nothing after the sign.
    if (text == nullptr || *text == '\0') return false;
    uint64_t value = 0;
    for (const char* at = text; *at != '\0'; ++at) {
        if (*at < '0' || *at > '9') return false;
        value = value * 10 + static_cast<uint64_t>(*at - '0');
        // Checking after each digit keeps the 64-bit value at most ten times `highest` plus 9, so
        // it cannot overflow. With a highest of 4096, "99999" stops at 9999.
        if (value > highest) return false;
    }
    // The count is written even when it falls below `lowest`: "0" for a range that starts at 1
    // stores 0 and returns false. Leading zeros pass, so "0008" reads as 8.
    count = static_cast<uint32_t>(value);
    return value >= lowest;
}

bool take_list(const char*, run_options& options)
{
    options.list = true;
    return true;
}

bool take_modern(const char*, run_options& options)
{
    options.modern = true;
    return true;
}

bool take_preview(const char* value, run_options& options)
{
    uint32_t milliseconds = DEFAULT_PREVIEW_MS;
    // With no value the default of 6 ms stays. "--preview=0" is refused because the range starts
    // at 1.
    if (value != nullptr && !read_count(value, 1, LONGEST_PREVIEW_MS, milliseconds)) return false;
    options.preview = true;
    options.preview_ms = static_cast<uint16_t>(milliseconds);
    return true;
}

// --animate and /A: the milliseconds a byte takes, or the default pace.
bool take_animate(const char* value, run_options& options)
{
    // Without a value the pace is 9600 baud, which is 9600 bytes every 10000 ms. "--animate=5"
    // gives {1, 5} instead: one byte every 5 ms.
    animation_pace pace = pace_of_baud(DEFAULT_BAUD);
    uint32_t milliseconds = 0;
    if (value != nullptr && !read_count(value, 1, LONGEST_BYTE_MS, milliseconds)) return false;
    if (value != nullptr) pace = {1, milliseconds};
    options.animate = true;
    options.pace = pace;
    return true;
}

bool take_baud(const char* value, run_options& options)
{
    uint32_t baud = 0;
    // The value is required, so a null one fails. "--baud 2400" gives {2400, 10000}, which is 240
    // bytes a second. Animation is switched on as with --animate.
    if (!read_count(value, SLOWEST_BAUD, FASTEST_BAUD, baud)) return false;
    options.animate = true;
    options.pace = pace_of_baud(baud);
    return true;
}

bool take_pixels(const char* value, run_options& options)
{
    // A bare --pixels asks the terminal. The names are compared exactly, so "Kitty" is refused.
    if (value == nullptr)
        options.pixels = pixel_graphics::detect;
    else if (std::strcmp(value, "kitty") == 0)
        options.pixels = pixel_graphics::kitty;
    else if (std::strcmp(value, "sixel") == 0)
        options.pixels = pixel_graphics::sixel;
    else
        return false;
    return true;
}

bool take_columns(const char* value, run_options& options)
{
    uint32_t columns = 0;
    if (!read_count(value, 1, MAX_COLUMNS_OPTION, columns)) return false;
    options.columns = static_cast<uint16_t>(columns);
    return true;
}

bool take_force(const char*, run_options& options)
{
    options.force = true;
    return true;
}

// 8 or 9 dots a character, whatever the picture asks for.
bool take_dots(const char* value, run_options& options)
{
    uint32_t dots = 0;
    if (!read_count(value, CHARACTER_DOTS_NARROW, CHARACTER_DOTS_WIDE, dots)) return false;
    options.dots = static_cast<int>(dots);
    return true;
}

// The options, one row each.
constexpr option_row option_table[] = {
    {"--list", option_value::none, take_list, ""},
    {"--modern", option_value::none, take_modern, ""},
    {"--preview", option_value::optional, take_preview, "milliseconds from 1 to 1000"},
    {"--pixels", option_value::optional, take_pixels, "kitty or sixel"},
    {"--columns", option_value::required, take_columns, "a count from 1 to 4096"},
    {"--dots", option_value::required, take_dots, "8 or 9"},
    {"--animate", option_value::optional, take_animate, "milliseconds a byte from 1 to 1000"},
    {"--baud", option_value::required, take_baud, "a rate from 300 to 115200"},
    {"--force", option_value::none, take_force, ""},
};

// Matches the whole name exactly. Null for any word the table lacks, which the callers treat as an
// unknown option or the end of the options.
const option_row* find_option(const std::string& word)
{
    for (const option_row& row : option_table) {
        if (word == row.word) return &row;
    }
    return nullptr;
}

// The part of a word before its '='.
std::string option_name(const char* word)
{
    // "--preview=20" gives "--preview". A word with no sign comes back whole.
    const char* sign = std::strchr(word, VALUE_SIGN);
    return sign != nullptr ? std::string(word, static_cast<size_t>(sign - word)) : word;
}

// Takes the option at words[index] and, for a required value given apart,
// the word after it; `index` ends on the last word taken. False with
// `problem` set when the value is wrong.
bool take_option(const option_row& row, const std::vector<const char*>& words, size_t& index,
                 run_options& options, std::string& problem)
{
    const char* sign = std::strchr(words[index], VALUE_SIGN);
    const char* value = sign != nullptr ? sign + 1 : nullptr;
    // A value is borrowed only when none came after a sign. "--columns 132" moves index onto
    // "132", and the borrowed word is taken even if it is itself an option.
    if (value == nullptr && row.value == option_value::required && index + 1 < words.size())
        value = words[++index];
    // An option with no value must have a null value. "--list=" gives an empty but non-null value,
    // so it is refused without its take being called.
    bool taken = row.value == option_value::none ? value == nullptr && row.take(value, options)
                                                 : row.take(value, options);
    if (taken) return true;
    // Gives, for example, "option --dots needs 8 or 9".
    problem = row.value == option_value::none
                  ? std::string("option ") + row.word + " takes no value"
                  : std::string("option ") + row.word + " needs " + row.expected;
    return false;
}

std::vector<std::string> split_words(const char* text)
{
    std::vector<std::string> words;
    std::string word;
    for (const char* at = text; *at != '\0'; ++at) {
        // Runs of spaces, tabs and newlines count as one break. There is no quoting, so a value
        // cannot hold a blank.
        bool blank = *at == ' ' || *at == '\t' || *at == '\n';
        if (!blank) word += *at;
        if (blank && !word.empty()) words.push_back(std::move(word)), word.clear();
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

// Every word of the variable must be an option: there is no file or command
// to stop at.
bool read_variable(const char* variable, run_options& options, std::string& problem)
{
    std::vector<std::string> kept = split_words(variable);
    std::vector<const char*> words;
    // These pointers point into `kept`, which must stay unchanged and alive while the words are
    // read.
    for (const std::string& word : kept) words.push_back(word.c_str());
    for (size_t index = 0; index < words.size(); ++index) {
        const option_row* row = find_option(option_name(words[index]));
        if (row == nullptr) {
            problem = std::string("unknown option \"") + words[index] + "\" in " + OPTIONS_VARIABLE;
            return false;
        }
        if (!take_option(*row, words, index, options, problem)) {
            // Adds to take_option's line, so the user can tell the variable's words from the
            // command line's.
            problem += std::string(" (in ") + OPTIONS_VARIABLE + ")";
            return false;
        }
    }
    return true;
}

}  // namespace

void reset_options_state() { program_options = run_options{}; }

bool read_run_options(const char* variable, int argc, char** argv, run_options& options,
                      command_line& line)
{
    // The variable is read first, so a command-line option that sets the same field wins. For
    // example, --dots=8 in the variable and --dots=9 on the line give 9.
    if (variable != nullptr && !read_variable(variable, options, line.problem)) return false;
    std::vector<const char*> words(argv, argv + argc);
    // rest always begins with the program's name, argv[0].
    line.rest.assign(argv, argv + 1);
    size_t index = 1;
    for (; index < words.size(); ++index) {
        if (std::strcmp(words[index], "--") == 0) {
            ++index;
            break;
        }
        const option_row* row = find_option(option_name(words[index]));
        // The unknown word ends the options and becomes rest[1].
        if (row == nullptr) break;
        size_t first = index;
        if (!take_option(*row, words, index, options, line.problem)) return false;
        // The range from first to index takes in a borrowed value, so "--columns 132" passes both
        // words on.
        line.option_words.insert(line.option_words.end(), argv + first, argv + index + 1);
    }
    line.rest.insert(line.rest.end(), argv + index, argv + argc);
    return true;
}

bool take_dos_switch(const char* argument, run_options& options)
{
    if (argument[0] != '/') return false;
    char letter = argument[1];
    // With nothing after the letter the digits are null and the default applies: "/P" means 6 ms
    // and "/P20" means 20 ms.
    const char* digits = argument[2] != '\0' ? argument + 2 : nullptr;
    if (letter == 'p' || letter == 'P') return take_preview(digits, options);
    if (letter == 'a' || letter == 'A') return take_animate(digits, options);
    return false;
}
