/*
 * Prints the usage text and the version string, and turns away unknown double-dash words, each as
 * a command that takes argc and argv and returns the process's exit status. Help and version write
 * to standard output and return 0. An unknown option writes one line to standard error and returns
 * 2. is_double_dash_word tells whether an argument has the form these commands take.
 */
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "commands/unix_options.h"
#include "formats/cp437_text.h"

namespace {

// The exit status of a command that did what was asked.
constexpr int OPTION_DONE = 0;
// The exit status of a command-line mistake, given for an unknown option.
constexpr int OPTION_MISTAKE = 2;

// Kept in step with the usage screen, the README and the man page.
constexpr const char* HELP_TEXT =
    "Usage: brindlecap [OPTION]... [FILESPEC | FOLDER | -]... [/Axx] [/Pxx]\n"
    "                                               view every matching picture in turn\n"
    "       brindlecap -C | /C                      the configuration menu\n"
    "       brindlecap -A FILE | /A FILE            add an author code to FILE\n"
    "       brindlecap --window ...                 the same, in a window of its own\n"
    "       brindlecap --info FILE...               format, size, line counts, SAUCE\n"
    "                                               fields, author code\n"
    "       brindlecap --png [--modern] [--dots 8|9] [--rows 25|50] [--columns N]\n"
    "                        [--aspect] [-o OUT] [--jobs N] [--force] FILE...\n"
    "                                               each picture as a PNG image\n"
    "       brindlecap --help | -h | --version\n"
    "\n"
    "Options, before the first FILESPEC (--word=VALUE or --word VALUE):\n"
    "  --list           choose from a list of the matching pictures\n"
    "  --modern         each picture whole, its sequences of later art read\n"
    "  --preview[=MS]   a slideshow: each picture rests two seconds, scrolls by\n"
    "                   itself to its end (MS ms a scan line, default 6; Cheap\n"
    "                   follows the retrace) and rests again; also /Pxx\n"
    "  --animate[=MS]   ansimation: each whole file drawn as it arrived over a\n"
    "                   line, MS ms a byte (1 to 1000; default 9600 baud), the\n"
    "                   screen following the cursor; also /Axx. Esc ends the\n"
    "                   walk, Enter goes to the next picture, Space pauses; at\n"
    "                   the end the keys act as in the viewer. A picture whose\n"
    "                   author code says it is an animation plays by itself\n"
    "  --baud N         ansimation at N baud, N / 10 bytes a second (300 to\n"
    "                   115200); of --animate, --baud and /A the last one wins\n"
    "  --pixels[=kitty|sixel]  the VGA's own dots in the terminal, through its\n"
    "                   graphics (asked at start, or the one named)\n"
    "  --columns=N      binary text N columns wide (1 to 4096); else as its SAUCE\n"
    "                   record says, else 160\n"
    "  --dots=8|9       8- or 9-dot letters, whatever the picture asks\n"
    "  --force          --png: a pack's images may replace files already there\n"
    "  -- ends the options. BRINDLECAP_OPTIONS holds options read before the\n"
    "  command line's, for every run (--window and --png too).\n"
    "\n"
    "A FILESPEC may hold the DOS wildcards * and ? in its last part (quote it);\n"
    "a FOLDER shows every file in it in name order; a pack (.zip, .7z, .rar,\n"
    ".lha, .tar.gz and other archives) is a folder of its files, never unpacked\n"
    "to the disk; - reads one picture from standard input. Without arguments,\n"
    "or with /?, the usage screen is shown.\n"
    "\n"
    "Keys while viewing:\n"
    "  Down, P      one row down          Up, H       one row up\n"
    "  PgDn, Q      ten rows down         PgUp, I     ten rows up\n"
    "  End, O       the last screen       Home, G     the first screen\n"
    "  M, Right     25 or 50 rows         + / -       smooth-scroll speed\n"
    "  F1, ;        the help panel        S, Del      the status panel\n"
    "  1            print the scroll method's number\n"
    "  V            next scroll method (Good, Cheap, None), for this run\n"
    "  Enter, Space next picture          Esc         end the walk\n"
    "  Ctrl-Z       suspend (fg resumes)  Ctrl-C      an ordinary key\n"
    "\n"
    "Settings: bc3.cfg in the current folder (scroll method, starting rows,\n"
    "frontend); made by the configuration menu, which comes first when the\n"
    "file is missing. See brindlecap(1).\n";

}  // namespace

// The arguments play no part. The whole text goes out in one fputs call and the status is always
// OPTION_DONE.
int print_help(int, char**)
{
    std::fputs(HELP_TEXT, stdout);
    return OPTION_DONE;
}

// Like print_help: no arguments are read, and the status is always OPTION_DONE.
int print_version(int, char**)
{
    std::fputs("brindlecap 3.0\n", stdout);
    return OPTION_DONE;
}

// Needs argv[1] to be the unknown word and not null. The word is filtered through printable_field
// for standard error's encoding before it is printed.
int refuse_unknown_option(int, char** argv)
{
    // The word is the user's own bytes: none a terminal would act on may
    // reach it.
    std::string shown = printable_field(argv[1], descriptor_text_encoding(STDERR_FILENO));
    // Quoting the filtered word keeps an empty or space-holding word visible in the message.
    std::fprintf(stderr, "brindlecap: unknown option \"%s\"; see brindlecap --help\n",
                 shown.c_str());
    return OPTION_MISTAKE;
}

// The && stops at strncmp when the first two bytes differ or a NUL comes first, so argument[2] is
// read only when it exists. For example "--" gives false, "--x" gives true, and "-x" gives false.
bool is_double_dash_word(const char* argument)
{
    return std::strncmp(argument, "--", 2) == 0 && argument[2] != '\0';
}
