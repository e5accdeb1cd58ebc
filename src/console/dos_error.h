// Get extended error: why the last file service that failed did so, as DOS
// codes it and in the system's own words for the user; and, for the
// volumes and services of the console, the means to say it at the failure.
#pragma once

#include <string>

constexpr int DOS_ERROR_NONE = 0;
constexpr int DOS_ERROR_FILE_NOT_FOUND = 2;
constexpr int DOS_ERROR_PATH_NOT_FOUND = 3;
constexpr int DOS_ERROR_TOO_MANY_OPEN_FILES = 4;
constexpr int DOS_ERROR_ACCESS_DENIED = 5;
constexpr int DOS_ERROR_INVALID_HANDLE = 6;
constexpr int DOS_ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr int DOS_ERROR_WRITE_PROTECTED = 19;  // a write onto a read-only volume (a pack)
constexpr int DOS_ERROR_GENERAL_FAILURE = 31;  // an input/output error among them

int dos_extended_error();
// "Permission denied" and the like; "not a plain file" when a device, FIFO
// or folder was refused; "a link made by another user" when such a link was
// not followed; what a volume said of itself ("a pack is read-only", "a
// damaged entry (...)").
std::string dos_error_reason();

// ---- Console-internal: kept at the failure itself, since the clean-up
// after it (a close, an unlink) may change errno.

void record_system_error(int system_error);
// The program's own refusals: no system call failed, so they have no error
// number of their own.
void record_not_plain_file();
void record_foreign_link();
// A volume that cannot give what was asked, in its own words: a pack that
// cannot be read (access denied), a writer on a volume that is only read
// (write protected).
void record_volume_problem(const std::string& problem);
void record_read_only(const std::string& problem);
// The system's error number of the last failure; 0 for the program's own
// refusals and a volume's problems.
int last_system_error();
void forget_dos_error();
