// The Unix-style options: commands that need no emulated PC and no terminal,
// each a word on the command line that main() hands to a function here.
#pragma once

// Each prints to standard output and returns the process's exit status.
using unix_command = int (*)(int argc, char** argv);

int print_help(int argc, char** argv);
int print_version(int argc, char** argv);
// For each file named after the option: its size, SAUCE fields and comments
// and author code. 1 when a file cannot be read, 2 when none is named.
int print_info(int argc, char** argv);
// The width --info reads binary text at: the run's --columns, which the
// wiring hands over before the command runs; NO_COLUMNS_OPTION (0), as its
// SAUCE record says, else 160.
void set_info_columns(int columns);

// A double-dash word no row of the table knows: a one-line error on standard
// error naming it and --help.
int refuse_unknown_option(int argc, char** argv);

// Whether the first argument is a double-dash word ("--" and a letter), the
// form only the Unix-style options take.
bool is_double_dash_word(const char* argument);
