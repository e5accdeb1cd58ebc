/*
 * Keeps one record of the last failed file service and turns it into a DOS extended error code and
 * a reason for the user. Each record_ call overwrites the whole record, so only the latest failure
 * is reported. Program refusals and volume problems carry error number 0, while system errors keep
 * the errno taken at the failure. forget_dos_error puts back a system_error record with number 0,
 * which reads as no error.
 */
#include "console/dos_error.h"

#include <cerrno>
#include <cstring>

namespace {

enum class failure_kind { system_error, not_plain_file, foreign_link, volume_problem, read_only };

struct service_failure {
    failure_kind kind = failure_kind::system_error;
    int system_error = 0;
    std::string problem;  // a volume's words, for volume_problem and read_only
};
service_failure last_failure;

}  // namespace

void record_system_error(int system_error)
{
    last_failure = {failure_kind::system_error, system_error, {}};
}

void record_not_plain_file() { last_failure = {failure_kind::not_plain_file, 0, {}}; }

void record_foreign_link() { last_failure = {failure_kind::foreign_link, 0, {}}; }

void record_volume_problem(const std::string& problem)
{
    last_failure = {failure_kind::volume_problem, 0, problem};
}

void record_read_only(const std::string& problem)
{
    last_failure = {failure_kind::read_only, 0, problem};
}

int last_system_error() { return last_failure.system_error; }

void forget_dos_error() { last_failure = {}; }

int dos_extended_error()
{
    // The kind decides first; only a system_error record falls through to the error number mapping
    // below.
    switch (last_failure.kind) {
    case failure_kind::read_only: return DOS_ERROR_WRITE_PROTECTED;
    case failure_kind::not_plain_file:
    case failure_kind::foreign_link:
    case failure_kind::volume_problem: return DOS_ERROR_ACCESS_DENIED;
    case failure_kind::system_error: break;
    }
    // ENOENT gives 2 and ENOTDIR gives 3; an errno not listed here, such as EIO, gives general
    // failure 31.
    switch (last_failure.system_error) {
    case 0: return DOS_ERROR_NONE;
    case ENOENT: return DOS_ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return DOS_ERROR_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE: return DOS_ERROR_TOO_MANY_OPEN_FILES;
    case EACCES:
    case EPERM: return DOS_ERROR_ACCESS_DENIED;
    case EBADF: return DOS_ERROR_INVALID_HANDLE;
    case ENOMEM: return DOS_ERROR_NOT_ENOUGH_MEMORY;
    default: return DOS_ERROR_GENERAL_FAILURE;
    }
}

std::string dos_error_reason()
{
    switch (last_failure.kind) {
    case failure_kind::not_plain_file: return "not a plain file";
    case failure_kind::foreign_link: return "a link made by another user";
    case failure_kind::volume_problem:
    // Both volume kinds give back the words the volume passed when the failure was recorded.
    case failure_kind::read_only: return last_failure.problem;
    case failure_kind::system_error: break;
    }
    return std::strerror(last_failure.system_error);
}
