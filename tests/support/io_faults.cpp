// Faults of the kind that pipes, terminals and devices give, for the process
// tests: preloaded into the program (LD_PRELOAD), this library takes the
// place of read and write, and does what the environment asks:
//   SIGHTCALC_FAULT_SHORT_WRITES=N  a write to standard output takes at most
//                                   N bytes, and every other one is
//                                   interrupted (EINTR) before it writes any,
//                                   as a pipe into a stopped and continued
//                                   reader gives them
//   SIGHTCALC_FAULT_BYTE_READS=1    a read of standard input gives one byte
//   SIGHTCALC_FAULT_READ_FAILS_AFTER=N
//                                   once N bytes of standard input are
//                                   read, further reads fail with EIO, as
//                                   a failing disk gives them
//   SIGHTCALC_FAULT_READ_FAILS_AFTER_FAILED_WRITE=1
//                                   once a write to standard output has
//                                   failed, reads of standard input fail
//                                   with EIO
// Everything else goes to the kernel unchanged.
#include <cerrno>
#include <cstddef>
#include <cstdlib>

#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

long setting(const char* name) {
    const char* const value = std::getenv(name);
    return value != nullptr ? std::strtol(value, nullptr, 10) : 0;
}

bool write_has_failed = false;
bool last_write_interrupted = false;
long bytes_read = 0;

ssize_t faulty_read(int fd, void* buffer, std::size_t size) {
    if (fd != 0) {
        return syscall(SYS_read, fd, buffer, size);
    }
    const char* const fails_after = std::getenv("SIGHTCALC_FAULT_READ_FAILS_AFTER");
    if ((write_has_failed && setting("SIGHTCALC_FAULT_READ_FAILS_AFTER_FAILED_WRITE") != 0) ||
        (fails_after != nullptr && bytes_read >= std::strtol(fails_after, nullptr, 10))) {
        errno = EIO;
        return -1;
    }
    if (fails_after != nullptr) {
        const long left = std::strtol(fails_after, nullptr, 10) - bytes_read;
        if (static_cast<long>(size) > left) {
            size = static_cast<std::size_t>(left);
        }
    }
    if (setting("SIGHTCALC_FAULT_BYTE_READS") != 0 && size > 1) {
        size = 1;
    }
    const ssize_t got = syscall(SYS_read, fd, buffer, size);
    if (got > 0) {
        bytes_read += got;
    }
    return got;
}

} // namespace

extern "C" ssize_t read(int fd, void* buffer, std::size_t size) {
    return faulty_read(fd, buffer, size);
}

extern "C" ssize_t __read_chk(int fd, void* buffer, std::size_t size, std::size_t) {
    return faulty_read(fd, buffer, size);
}

extern "C" ssize_t write(int fd, const void* bytes, std::size_t size) {
    if (fd == 1) {
        if (const long most = setting("SIGHTCALC_FAULT_SHORT_WRITES"); most > 0) {
            last_write_interrupted = !last_write_interrupted;
            if (last_write_interrupted) {
                errno = EINTR;
                return -1;
            }
            if (size > static_cast<std::size_t>(most)) {
                size = static_cast<std::size_t>(most);
            }
        }
    }
    const ssize_t written = syscall(SYS_write, fd, bytes, size);
    if (fd == 1 && written < 0) {
        write_has_failed = true;
    }
    return written;
}
