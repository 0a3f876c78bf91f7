// Everything that differs between Linux and Windows lives in this unit.
#include "console.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>

#ifdef _WIN32
#include <io.h>
#include <process.h>
#include <wchar.h>
#include <windows.h>
#else
#include <csignal>
#include <termios.h>
#include <unistd.h>
#endif

#include "session.hpp"
#include "utf16.hpp"

namespace {

constexpr int stdin_fd = 0;
constexpr int stdout_fd = 1;
constexpr int stderr_fd = 2;

unsigned char input_buffer[1 << 16];
char output_buffer[1 << 16];
Console standard_console;
bool output_is_terminal;
int output_error; // errno of the write that failed

#ifdef _WIN32

using io_size = unsigned int;

int read_fd(int fd, void* buffer, io_size size) { return _read(fd, buffer, size); }
int write_fd(int fd, const void* bytes, io_size size) { return _write(fd, bytes, size); }

bool stdout_is_console() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

// A console whose output code page is not 949 still shows the texts when they
// reach it as UTF-16; its code page stays as the user set it.
bool drain_to_console_as_utf16(const char* bytes, std::size_t size) {
    const HANDLE console_output = GetStdHandle(STD_OUTPUT_HANDLE);
    static char16_t units[4096];
    while (size > 0) {
        const std::size_t piece =
            utf8_cut(bytes, size, size < std::size(units) ? size : std::size(units));
        DWORD left = static_cast<DWORD>(utf8_to_utf16(bytes, piece, units));
        const char16_t* next = units;
        while (left > 0) {
            DWORD written = 0;
            if (!WriteConsoleW(console_output, next, left, &written, nullptr) || written == 0) {
                output_error = EIO;
                return false;
            }
            next += written;
            left -= written;
        }
        bytes += piece;
        size -= piece;
    }
    return true;
}

// Runs the command processor's pause, which waits for a key. The command
// processor is the one in the system folder, never one that a variable or the
// folder the program was started from could put in its place.
void run_pause_command() {
    wchar_t command_processor[MAX_PATH + 16];
    const UINT folder_length = GetSystemDirectoryW(command_processor, MAX_PATH);
    if (folder_length == 0 || folder_length >= MAX_PATH) {
        return;
    }
    wcscpy(command_processor + folder_length, L"\\cmd.exe");
    _wspawnl(_P_WAIT, command_processor, L"cmd.exe", L"/c", L"pause", nullptr);
}

#else

using io_size = std::size_t;

ssize_t read_fd(int fd, void* buffer, io_size size) { return read(fd, buffer, size); }
ssize_t write_fd(int fd, const void* bytes, io_size size) { return write(fd, bytes, size); }

#endif

// Writes all of `bytes` to `fd`; returns false, with errno set, if that failed.
bool write_all(int fd, const char* bytes, std::size_t size) {
    while (size > 0) {
        const io_size chunk = static_cast<io_size>(size < (1u << 30) ? size : (1u << 30));
        const auto written = write_fd(fd, bytes, chunk);
        if (written <= 0) {
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written == 0) {
                errno = EIO;
            }
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool drain_to_stdout(const char* bytes, std::size_t size) {
    if (write_all(stdout_fd, bytes, size)) {
        return true;
    }
    output_error = errno;
    return false;
}

bool refill_from_stdin(Byte_source& source) {
    // A prompt must be on the screen before the program waits for its answer.
    if (output_is_terminal) {
        flush(standard_console.output);
    }
    for (;;) {
        const auto got = read_fd(stdin_fd, input_buffer, sizeof input_buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false; // end of input, or no input to read at all
        }
        source.next = input_buffer;
        source.end = input_buffer + got;
        return true;
    }
}

#ifndef _WIN32

termios terminal_before_pause;

extern "C" void restore_terminal_and_reraise(int signal_number) {
    tcsetattr(stdin_fd, TCSANOW, &terminal_before_pause);
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

// Waits for one key press, without echo and without waiting for Enter, and
// leaves the terminal as it found it however the wait ends.
void wait_for_key() {
    if (tcgetattr(stdin_fd, &terminal_before_pause) != 0) {
        return;
    }
    constexpr int ending_signals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};
    struct sigaction restoring = {};
    restoring.sa_handler = restore_terminal_and_reraise;
    sigemptyset(&restoring.sa_mask);
    struct sigaction previous[std::size(ending_signals)];
    for (std::size_t i = 0; i < std::size(ending_signals); ++i) {
        sigaction(ending_signals[i], &restoring, &previous[i]);
    }
    termios one_key = terminal_before_pause;
    one_key.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    one_key.c_cc[VMIN] = 1;
    one_key.c_cc[VTIME] = 0;
    if (tcsetattr(stdin_fd, TCSANOW, &one_key) == 0) {
        unsigned char key = 0;
        while (read(stdin_fd, &key, 1) < 0 && errno == EINTR) {
        }
        tcsetattr(stdin_fd, TCSANOW, &terminal_before_pause);
    }
    for (std::size_t i = 0; i < std::size(ending_signals); ++i) {
        sigaction(ending_signals[i], &previous[i], nullptr);
    }
}

#endif

} // namespace

Console& open_console() {
    bool (*drain)(const char*, std::size_t) = drain_to_stdout;
#ifdef _WIN32
    output_is_terminal = stdout_is_console();
    standard_console.encoding = Encoding::cp949;
    if (output_is_terminal && GetConsoleOutputCP() != 949) {
        standard_console.encoding = Encoding::utf8;
        drain = drain_to_console_as_utf16;
    }
#else
    output_is_terminal = isatty(stdout_fd) != 0;
    standard_console.encoding =
        encoding_for_locale(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
#endif
    standard_console.input = {input_buffer, input_buffer, refill_from_stdin};
    standard_console.output = {output_buffer, 0, sizeof output_buffer, drain, false};
    return standard_console;
}

void pause_console(Console& console) {
    if (!flush(console.output)) {
        return;
    }
#ifdef _WIN32
    run_pause_command();
#else
    // sh has no pause command; the program waits itself, where a key can come.
    if (!output_is_terminal || isatty(stdin_fd) == 0) {
        return;
    }
    put_text(console.output, Text::pause_prompt, console.encoding);
    if (flush(console.output)) {
        wait_for_key();
        put_text(console.output, Text::line_end, console.encoding);
    }
#endif
}

void end_console_line(Console& console) {
    if (output_is_terminal) {
        put_text(console.output, Text::line_end, console.encoding);
    }
}

int close_console(Console& console) {
    if (flush(console.output)) {
        return 0;
    }
    char line[256];
    Byte_sink report = {line, 0, sizeof line, nullptr, false};
    put_text(report, Text::write_failed, console.encoding);
    const char* reason = std::strerror(output_error);
    put_bytes(report, reason, std::strlen(reason) < 160 ? std::strlen(reason) : 160);
    put_text(report, Text::line_end, console.encoding);
    write_all(stderr_fd, report.buffer, report.size);
    return 1;
}
