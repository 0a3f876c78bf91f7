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

namespace {

constexpr int stdin_fd = 0;
constexpr int stdout_fd = 1;
constexpr int stderr_fd = 2;

// 16 KiB each. Measured against 64 KiB each: 0.05% more instructions on
// 100,000 piped requests (43,136,619 against 43,114,802), and 112 KiB less
// peak memory on 1,000,000 (1,148 against 1,260 KiB, medians of 21 runs).
unsigned char input_buffer[1 << 14];
char output_buffer[1 << 14];
Console standard_console;
bool output_is_terminal;
bool input_is_terminal;
int output_error;   // errno of the write that failed
bool input_started; // once the first bytes of the input are read

#ifdef _WIN32

using io_size = unsigned int;

int read_fd(int fd, void* buffer, io_size size) { return _read(fd, buffer, size); }
int write_fd(int fd, const void* bytes, io_size size) { return _write(fd, bytes, size); }

bool is_console(DWORD handle_id) {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(handle_id), &mode) != 0;
}

// Writes UTF-8 `bytes` to the console behind `handle` as UTF-16, which every
// console shows whatever its code page, and which leaves the console's
// settings alone. No CRT call sees them: a CRT's text mode may translate
// console output through a locale of its own. UTF-8 never gives more UTF-16
// units than it has bytes, so a piece up to the output buffer's size converts
// in one call; a larger one is reported as a failed write. WriteConsoleW may
// take fewer units than it is given; the loop goes on after those it took,
// as write_all does after a short write. (wine's console always takes the
// whole piece, so no test here can make a short one.)
bool write_to_console(HANDLE handle, const char* bytes, std::size_t size) {
    static wchar_t units[sizeof output_buffer];
    if (size == 0) {
        return true;
    }
    const int count = size <= std::size(units)
                          ? MultiByteToWideChar(CP_UTF8, 0, bytes, static_cast<int>(size), units,
                                                static_cast<int>(std::size(units)))
                          : 0;
    const wchar_t* next = units;
    DWORD left = count > 0 ? static_cast<DWORD>(count) : 0;
    while (left > 0) {
        DWORD written = 0;
        if (!WriteConsoleW(handle, next, left, &written, nullptr) || written == 0) {
            break;
        }
        next += written;
        left -= written;
    }
    if (count <= 0 || left > 0) {
        errno = EIO;
        return false;
    }
    return true;
}

bool drain_to_console(const char* bytes, std::size_t size) {
    if (write_to_console(GetStdHandle(STD_OUTPUT_HANDLE), bytes, size)) {
        return true;
    }
    output_error = errno;
    return false;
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
    // Whoever waits at a terminal, at either end, must see every prompt
    // before the program waits for its answer; and once the prompts cannot
    // be written, nobody is asked: the session ends with the failure.
    if ((output_is_terminal || input_is_terminal) && !flush(standard_console.output)) {
        return false;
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
        const bool first_bytes = !input_started;
        input_started = true;
        if (!first_bytes || pass_over_byte_order_mark(source)) {
            return true;
        }
        // A byte-order mark alone, so far: read on.
    }
}

#ifndef _WIN32

termios terminal_before_pause;
termios one_key;
struct sigaction stopping;

extern "C" void restore_terminal_and_reraise(int signal_number) {
    tcsetattr(stdin_fd, TCSANOW, &terminal_before_pause);
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

// Ctrl-Z: the shell gets its terminal back as it was, and the pause takes up
// its one-key wait again when the program is continued.
extern "C" void stop_with_terminal_restored(int) {
    const int saved_errno = errno;
    tcsetattr(stdin_fd, TCSANOW, &terminal_before_pause);
    std::signal(SIGTSTP, SIG_DFL);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    std::raise(SIGTSTP); // stops here until SIGCONT
    sigaction(SIGTSTP, &stopping, nullptr);
    tcsetattr(stdin_fd, TCSAFLUSH, &one_key);
    errno = saved_errno;
}

// Writes out the prompt waiting in `output`, then waits for one key press,
// without echo and without waiting for Enter, and leaves the terminal as it
// found it however the wait ends. Keys typed before the prompt are dropped,
// and so are the further bytes of a key that sends several (an arrow key, a
// Hangul syllable, a paste), so that none reaches the shell afterwards. The
// terminal is in its one-key mode before the prompt shows: a key pressed as
// soon as it shows is the key, not typed ahead. Returns false if the prompt
// could not be written.
bool wait_for_key(Byte_sink& output) {
    if (tcgetattr(stdin_fd, &terminal_before_pause) != 0) {
        return flush(output);
    }
    constexpr int ending_signals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};
    struct sigaction restoring = {};
    restoring.sa_handler = restore_terminal_and_reraise;
    sigemptyset(&restoring.sa_mask);
    struct sigaction previous[std::size(ending_signals)];
    for (std::size_t i = 0; i < std::size(ending_signals); ++i) {
        sigaction(ending_signals[i], &restoring, &previous[i]);
    }
    stopping = {};
    stopping.sa_handler = stop_with_terminal_restored;
    sigemptyset(&stopping.sa_mask);
    struct sigaction previous_stopping;
    sigaction(SIGTSTP, &stopping, &previous_stopping);

    one_key = terminal_before_pause;
    one_key.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    one_key.c_cc[VMIN] = 1;
    one_key.c_cc[VTIME] = 0;
    if (tcsetattr(stdin_fd, TCSAFLUSH, &one_key) == 0) {
        if (flush(output)) {
            unsigned char key[64];
            while (read(stdin_fd, key, sizeof key) < 0 && errno == EINTR) {
            }
            tcflush(stdin_fd, TCIFLUSH);
        }
        tcsetattr(stdin_fd, TCSANOW, &terminal_before_pause);
    } else {
        flush(output);
    }
    sigaction(SIGTSTP, &previous_stopping, nullptr);
    for (std::size_t i = 0; i < std::size(ending_signals); ++i) {
        sigaction(ending_signals[i], &previous[i], nullptr);
    }
    return !output.failed;
}

#endif

// Writes the failure line to standard error: as text to a console, as bytes
// elsewhere.
void report_to_stderr(const char* line, std::size_t size) {
#ifdef _WIN32
    if (is_console(STD_ERROR_HANDLE)) {
        write_to_console(GetStdHandle(STD_ERROR_HANDLE), line, size);
        return;
    }
#endif
    write_all(stderr_fd, line, size);
}

} // namespace

Console& open_console() {
    bool (*drain)(const char*, std::size_t) = drain_to_stdout;
#ifdef _WIN32
    output_is_terminal = is_console(STD_OUTPUT_HANDLE);
    input_is_terminal = is_console(STD_INPUT_HANDLE);
    // A console is given the texts as UTF-8, to be written as UTF-16; a file
    // or a pipe gets the code page 949 bytes, with CR LF line ends from the
    // CRT's text mode.
    standard_console.encoding = output_is_terminal ? Encoding::utf8 : Encoding::cp949;
    standard_console.error_encoding =
        is_console(STD_ERROR_HANDLE) ? Encoding::utf8 : Encoding::cp949;
    if (output_is_terminal) {
        drain = drain_to_console;
    }
#else
    output_is_terminal = isatty(stdout_fd) != 0;
    input_is_terminal = isatty(stdin_fd) != 0;
    standard_console.encoding =
        encoding_for_locale(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
    standard_console.error_encoding = standard_console.encoding;
#endif
    standard_console.input = {input_buffer, input_buffer, refill_from_stdin, false};
    standard_console.output = {output_buffer, 0, sizeof output_buffer, drain, false};
    return standard_console;
}

void pause_console(Console& console) {
    if (!flush(console.output)) {
        return;
    }
#ifdef _WIN32
    // The pause's prompt goes where the output goes: only at a console can
    // anyone see it and answer. Redirected, it would wait unseen, its prompt
    // in the file.
    if (output_is_terminal) {
        run_pause_command();
    }
#else
    // sh has no pause command; the program waits itself, where a key can come.
    if (!output_is_terminal) {
        return;
    }
    if (!input_is_terminal) {
        // No key to wait for: the shell's prompt goes on a line of its own.
        end_console_line(console);
        return;
    }
    put_text(console.output, Text::pause_prompt, console.encoding);
    if (wait_for_key(console.output)) {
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
    // Room for both texts as whole blocks and the longest reason kept: the
    // report is never drained part by part.
    char line[2 * text_block_size + 160];
    Byte_sink report = {line, 0, sizeof line, nullptr, false};
    put_text(report, Text::write_failed, console.error_encoding);
    const char* reason = std::strerror(output_error);
    put_bytes(report, reason, std::strlen(reason) < 160 ? std::strlen(reason) : 160);
    put_text(report, Text::line_end, console.error_encoding);
    report_to_stderr(report.buffer, report.size);
    return 1;
}
