/*
 * Turns the PNG export's command line into a png_options. parse_png_options walks the words in
 * order: a word not starting with '-', a lone "-", or any word after "--" is a picture; the three
 * flags are set directly; each option that takes a value gets the next word through take_option.
 * The first mistake ends the walk with a one-line problem, and so does a line naming no picture.
 */
#include "png_export/png_options.h"

#include <cstdlib>
#include <cstring>

#include "formats/picture_file.h"
#include "machine/text_mode.h"

const char PNG_USAGE[] =
    "usage: brindlecap --png [--modern] [--dots 8|9] [--rows 25|50] [--columns N] [--aspect] "
    "[-o OUT] [--jobs N] [--force] FILE...";

namespace {

constexpr unsigned MAX_JOBS = 1024;

bool read_count(const char* text, unsigned long& value)
{
    // A null value or one not starting with a digit is refused, so strtoul never sees a sign or
    // blank; text after the digits fails the end check, and an overflowing count comes back as
    // ULONG_MAX, above every range here.
    if (text == nullptr || *text < '0' || *text > '9') return false;
    char* end = nullptr;
    value = std::strtoul(text, &end, 10);
    return *end == '\0';
}

// One option and its value; false when the value is not one it takes.
bool take_option(const std::string& name, const char* value, png_options& options)
{
    unsigned long number = 0;
    bool counted = read_count(value, number);
    if (name == "--dots") {
        // The value is stored before its check, but a false return makes parse_png_options fail,
        // so a refused value is never used.
        options.dots = static_cast<int>(number);
        return counted && (number == CHARACTER_DOTS_NARROW || number == CHARACTER_DOTS_WIDE);
    }
    if (name == "--rows") {
        options.rows = static_cast<int>(number);
        return counted && (number == ROWS_80X25 || number == ROWS_80X50);
    }
    if (name == "--columns") {
        options.columns = static_cast<int>(number);
        return counted && number >= 1 && number <= static_cast<unsigned long>(MAX_COLUMNS_OPTION);
    }
    if (name == "--jobs") {
        options.jobs = static_cast<unsigned>(number);
        return counted && number >= 1 && number <= MAX_JOBS;
    }
    // Only "-o" reaches here, since is_option passes just these five names; an empty name is
    // refused.
    options.output = value != nullptr ? value : "";
    return value != nullptr && *value != '\0';
}

bool is_option(const std::string& word)
{
    return word == "--dots" || word == "--rows" || word == "--columns" || word == "--jobs" ||
           word == "-o";
}

}  // namespace

bool parse_png_options(int argc, char** argv, png_options& options, std::string& problem)
{
    // "--png" is skipped only as the very first argument.
    int first = argc > 1 && std::strcmp(argv[1], "--png") == 0 ? 2 : 1;
    bool only_files = false;
    for (int index = first; index < argc; ++index) {
        std::string word = argv[index];
        if (only_files || word.empty() || word[0] != '-' || word == "-") {
            options.files.push_back(word);
        } else if (word == "--") {
            only_files = true;
        } else if (word == "--modern") {
            options.modern = true;
        } else if (word == "--aspect") {
            options.aspect = true;
        } else if (word == "--force") {
            options.force = true;
        } else if (!is_option(word)) {
            problem = "unknown option " + word;
            return false;
        } else if (!take_option(word, index + 1 < argc ? argv[++index] : nullptr, options)) {
            problem = "option " + word + " needs " +
                      (word == "--dots"   ? "8 or 9"
                       : word == "--rows" ? "25 or 50"
                       : word == "--jobs" ? "a count from 1 to 1024"
                       : word == "--columns" ? "a count from 1 to 4096"
                                          : "a file or folder name");
            return false;
        }
    }
    if (options.files.empty()) problem = "no picture named";
    return !options.files.empty();
}
