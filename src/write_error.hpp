// What a failed write on Windows is reported as: the reason a user can act on.
#pragma once

#include <cerrno>

// Windows's codes for a write into a pipe whose reader has gone, as
// <windows.h> names them; the console checks them against it.
inline constexpr unsigned long windows_no_data = 232;            // ERROR_NO_DATA: Windows's own
inline constexpr unsigned long windows_pipe_not_connected = 233; // ERROR_PIPE_NOT_CONNECTED: wine's

// Returns the errno that reports a write that failed with `windows_error`,
// the system's last error, where the CRT set `crt_errno`: EPIPE for a pipe
// whose reader has gone, which the CRT reports as EINVAL; `crt_errno` for
// any other failure.
//   (232, EINVAL) -> EPIPE
//   (233, EINVAL) -> EPIPE
//   (112, ENOSPC) -> ENOSPC   (ERROR_DISK_FULL)
//   (6, EBADF)    -> EBADF    (ERROR_INVALID_HANDLE)
constexpr int errno_of_failed_write(unsigned long windows_error, int crt_errno) {
    if (windows_error == windows_no_data || windows_error == windows_pipe_not_connected) {
        return EPIPE;
    }
    return crt_errno;
}
