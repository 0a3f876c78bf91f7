#include "write_error.hpp"

#include <cerrno>

#include <gtest/gtest.h>

namespace {

// A pipe whose reader has gone, as Windows and as wine report it, is named as
// a closed pipe; every other failure keeps the CRT's reason. The codes are
// written out as Windows documents them, not taken from the header.
TEST(WriteError, AClosedPipeAsWindowsAndWineReportItIsABrokenPipe) {
    struct Case {
        unsigned long windows_error;
        int crt_errno;
        int reported;
    };
    const Case cases[] = {
        {232, EINVAL, EPIPE},  // ERROR_NO_DATA: Windows itself
        {233, EINVAL, EPIPE},  // ERROR_PIPE_NOT_CONNECTED: wine
        {112, ENOSPC, ENOSPC}, // ERROR_DISK_FULL
        {6, EBADF, EBADF},     // ERROR_INVALID_HANDLE
        {0, EIO, EIO},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(errno_of_failed_write(c.windows_error, c.crt_errno), c.reported)
            << "Windows error " << c.windows_error;
    }
}

} // namespace
