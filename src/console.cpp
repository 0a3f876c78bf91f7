// Everything that differs between Linux and Windows lives in this unit. Each
// platform's block defines the same few functions (find_terminals,
// choose_encodings, open_input, read_input, write_fd, report_failure_line,
// error_joins_output, wait_for_key); the console's functions at the end are
// written once on them.
#include "console.hpp"
#include "write_error.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <wchar.h>
#include <windows.h>
#else
#include <csignal>
#include <ctime>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace {

constexpr int stdin_fd = 0;
constexpr int stdout_fd = 1;
constexpr int stderr_fd = 2;

// Large enough that bulk input and output take few system calls, small enough
// that the program's whole memory stays within a few pages of the C library's.
unsigned char input_buffer[(1 << 14) + 1]; // and the sentinel after the bytes read
char output_buffer[1 << 14];

// The one console, with all that it keeps between calls.
constinit Console standard_console = {};

// Appends `text` to `sink` in `encoding`.
void put_text(Byte_sink& sink, Text text, Encoding encoding) {
    const Text_bytes bytes = text_bytes(text, encoding);
    put_bytes(sink, bytes.data, bytes.size);
}

// Written once, after the platform blocks, on their read_input and write_fd.
bool write_all(int fd, const char* bytes, std::size_t size);
bool drain_to_stdout(const char* bytes, std::size_t size);

#ifdef _WIN32

using io_size = unsigned int;

bool is_console(DWORD handle_id) {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(handle_id), &mode) != 0;
}

void find_terminals(Console& console) {
    console.input_is_terminal = is_console(STD_INPUT_HANDLE);
    console.output_is_terminal = is_console(STD_OUTPUT_HANDLE);
    console.error_is_terminal = is_console(STD_ERROR_HANDLE);
}

// Whether standard output and standard error name one file (a pipe has no
// file index to tell).
bool error_joins_output() {
    BY_HANDLE_FILE_INFORMATION output = {}, error = {};
    return GetFileInformationByHandle(GetStdHandle(STD_OUTPUT_HANDLE), &output) != 0 &&
           GetFileInformationByHandle(GetStdHandle(STD_ERROR_HANDLE), &error) != 0 &&
           output.dwVolumeSerialNumber == error.dwVolumeSerialNumber &&
           output.nFileIndexHigh == error.nFileIndexHigh &&
           output.nFileIndexLow == error.nFileIndexLow;
}

// Writes UTF-8 `bytes` to the console behind `handle` as UTF-16, which every
// console shows whatever its code page, and which leaves the console's
// settings alone. No CRT call sees them: a CRT's text mode may translate
// console output through a locale of its own. UTF-8 never gives more UTF-16
// units than it has bytes, so a piece up to the output buffer's size converts
// in one call; a larger one is reported as a failed write. WriteConsoleW may
// take fewer units than it is given; the loop goes on after those it took,
// as write_all does after a short write.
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
    standard_console.output_error = errno;
    return false;
}

// A console is given the texts as UTF-8, to be written as UTF-16; a file or a
// pipe gets the code page 949 bytes, with CR LF line ends from the CRT's text
// mode.
void choose_encodings(Console& console) {
    console.encoding = console.output_is_terminal ? Encoding::utf8 : Encoding::cp949;
    console.error_encoding = console.error_is_terminal ? Encoding::utf8 : Encoding::cp949;
    console.output.drain = console.output_is_terminal ? drain_to_console : drain_to_stdout;
}

// Redirected input is read as bytes: the CRT's text mode would end it at the
// first 0x1A byte, which the units of many Hangul syllables hold in UTF-16.
// The reader takes CR as white space, so CR LF lines read the same either way.
// Typed input keeps text mode, in which Ctrl-Z ends it.
void open_input(const Console& console) {
    if (!console.input_is_terminal) {
        _setmode(stdin_fd, _O_BINARY);
    }
}

int read_input(void* buffer, io_size size) { return _read(stdin_fd, buffer, size); }

static_assert(windows_no_data == ERROR_NO_DATA &&
              windows_pipe_not_connected == ERROR_PIPE_NOT_CONNECTED);

// A pipe whose reader has gone fails a write with ERROR_NO_DATA (under wine,
// ERROR_PIPE_NOT_CONNECTED), which the CRT reports as EINVAL: the reason a
// user can act on is the closed pipe.
int write_fd(int fd, const void* bytes, io_size size) {
    const int written = _write(fd, bytes, size);
    if (written < 0) {
        errno = errno_of_failed_write(GetLastError(), errno);
    }
    return written;
}

// The failure line goes as text to a console, as bytes elsewhere.
void report_failure_line(const Console& console, const char* line, std::size_t size) {
    if (console.error_is_terminal) {
        write_to_console(GetStdHandle(STD_ERROR_HANDLE), line, size);
    } else {
        write_all(stderr_fd, line, size);
    }
}

// Runs the command processor's pause, which writes its own prompt and waits
// for a key. Keys typed before it (a second Enter behind the 3) are dropped
// first, so that only a key pressed after the prompt ends it. The command
// processor is the one in the system folder, never one that a variable or the
// folder the program was started from could put in its place.
void wait_for_key(Console&) {
    FlushConsoleInputBuffer(GetStdHandle(STD_INPUT_HANDLE));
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

void find_terminals(Console& console) {
    console.input_is_terminal = isatty(stdin_fd) != 0;
    console.output_is_terminal = isatty(stdout_fd) != 0;
    console.error_is_terminal = false; // standard error carries the locale's encoding either way
}

// Whether standard output and standard error are one file or one pipe.
bool error_joins_output() {
    struct stat output = {}, error = {};
    return fstat(stdout_fd, &output) == 0 && fstat(stderr_fd, &error) == 0 &&
           output.st_dev == error.st_dev && output.st_ino == error.st_ino;
}

// Standard output and standard error, terminal or not, carry the locale's
// encoding: a file is read back at the same terminal.
void choose_encodings(Console& console) {
    console.encoding =
        encoding_for_locale(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
    console.error_encoding = console.encoding;
    console.output.drain = drain_to_stdout;
}

void open_input(const Console&) {}

ssize_t read_input(void* buffer, io_size size) { return read(stdin_fd, buffer, size); }
ssize_t write_fd(int fd, const void* bytes, io_size size) { return write(fd, bytes, size); }

void report_failure_line(const Console&, const char* line, std::size_t size) {
    write_all(stderr_fd, line, size);
}

termios terminal_before_pause;
termios one_key;
struct sigaction stopping;
// The pause's prompt after a line end, in the console's encoding, as a resume
// writes it again.
char prompt_again[2 * text_block_size];
std::size_t prompt_again_size;

extern "C" void restore_terminal_and_reraise(int signal_number) {
    tcsetattr(stdin_fd, TCSANOW, &terminal_before_pause);
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

// Ctrl-Z: the shell gets its terminal back as it was. The resume that follows
// takes up the wait again.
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
    errno = saved_errno;
}

// Set while the pause waits for its key: a resume after it has come, while
// what follows the key is dropped, has no wait to take up.
volatile std::sig_atomic_t awaiting_key;

// Every resume, whatever stopped the program (its own Ctrl-Z, or a SIGSTOP
// that nothing here sees, after which a shell may have set the terminal to
// its own modes): while the key is awaited, the one-key mode again, dropping
// what was typed while the program was stopped, and the prompt again on a
// line of its own, since the shell has written to the screen meanwhile.
extern "C" void take_up_the_wait_again(int) {
    if (awaiting_key == 0) {
        return;
    }
    const int saved_errno = errno;
    tcsetattr(stdin_fd, TCSAFLUSH, &one_key);
    write_all(stdout_fd, prompt_again, prompt_again_size);
    errno = saved_errno;
}

// Sets `handler` for `signal_number` and keeps what was there in `previous`;
// a signal that the program was started with ignored (nohup's SIGHUP, a
// shell's trap '') stays ignored, as at every other prompt.
void take_signal(int signal_number, const struct sigaction& handler, struct sigaction& previous) {
    sigaction(signal_number, nullptr, &previous);
    if (previous.sa_handler != SIG_IGN) {
        sigaction(signal_number, &handler, nullptr);
    }
}

// How long the input must stay quiet after the key before the pause ends: a
// paste reaches the terminal in pieces, and what arrives after the program
// has ended would be read by the shell. However long the input goes on, the
// pause ends after two to three seconds: time's whole seconds are enough
// here, and clock_gettime would add a symbol version that every start-up
// checks.
constexpr int quiet_ms = 100;
constexpr std::time_t drain_limit_s = 3;

// Reads and drops the terminal's input until none has come for quiet_ms.
void drop_input_until_quiet() {
    const std::time_t give_up = std::time(nullptr) + drain_limit_s;
    unsigned char dropped[256];
    pollfd input = {stdin_fd, POLLIN, 0};
    while (std::time(nullptr) < give_up) {
        const int ready = poll(&input, 1, quiet_ms);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0 || read(stdin_fd, dropped, sizeof dropped) <= 0) {
            break;
        }
    }
    tcflush(stdin_fd, TCIFLUSH);
}

// Writes the prompt, then waits for one key press, without echo and without
// waiting for Enter, and leaves the terminal as it found it however the wait
// ends. Every key ends it, Ctrl-S and Ctrl-Q too, which the terminal would
// otherwise take as flow control. Keys typed before the prompt are dropped,
// and so is everything that arrives with or just after the key (the further
// bytes of an arrow key or a Hangul syllable, the rest of a paste), so that
// none reaches the shell afterwards. The terminal is in its one-key mode
// before the prompt shows: a key pressed as soon as it shows is the key, not
// typed ahead. The line is ended after the key.
void wait_for_key(Console& console) {
    Byte_sink& output = console.output;
    put_text(output, Text::pause_prompt, console.encoding);
    if (tcgetattr(stdin_fd, &terminal_before_pause) != 0) {
        flush(output);
        return;
    }
    one_key = terminal_before_pause;
    one_key.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    one_key.c_iflag &= ~static_cast<tcflag_t>(IXON);
    one_key.c_cc[VMIN] = 1;
    one_key.c_cc[VTIME] = 0;
    Byte_sink again = {prompt_again, 0, sizeof prompt_again, nullptr, false};
    put_text(again, Text::line_end, console.encoding);
    put_text(again, Text::pause_prompt, console.encoding);
    prompt_again_size = again.size;

    constexpr int ending_signals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};
    struct sigaction restoring = {};
    restoring.sa_handler = restore_terminal_and_reraise;
    sigemptyset(&restoring.sa_mask);
    struct sigaction previous[std::size(ending_signals)];
    for (std::size_t i = 0; i < std::size(ending_signals); ++i) {
        take_signal(ending_signals[i], restoring, previous[i]);
    }
    stopping = {};
    stopping.sa_handler = stop_with_terminal_restored;
    sigemptyset(&stopping.sa_mask);
    struct sigaction previous_stopping;
    take_signal(SIGTSTP, stopping, previous_stopping);
    struct sigaction resuming = {};
    resuming.sa_handler = take_up_the_wait_again;
    sigemptyset(&resuming.sa_mask);
    struct sigaction previous_resuming;
    sigaction(SIGCONT, &resuming, &previous_resuming);

    if (tcsetattr(stdin_fd, TCSAFLUSH, &one_key) == 0) {
        if (flush(output)) {
            unsigned char key[64];
            awaiting_key = 1;
            while (read(stdin_fd, key, sizeof key) < 0 && errno == EINTR) {
            }
            awaiting_key = 0;
            drop_input_until_quiet();
        }
        // No resume may take up the wait once the terminal is given back.
        sigaction(SIGCONT, &previous_resuming, nullptr);
        tcsetattr(stdin_fd, TCSANOW, &terminal_before_pause);
    } else {
        sigaction(SIGCONT, &previous_resuming, nullptr);
        flush(output);
    }
    sigaction(SIGTSTP, &previous_stopping, nullptr);
    for (std::size_t i = 0; i < std::size(ending_signals); ++i) {
        sigaction(ending_signals[i], &previous[i], nullptr);
    }
    if (!output.failed) {
        put_text(output, Text::line_end, console.encoding);
    }
}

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
    standard_console.output_error = errno;
    return false;
}

// Reads the next bytes of standard input into the input buffer, as bytes
// whatever the input's form: UTF-16 is narrowed, an odd last byte kept for
// the next read. Returns their number, 0 at the end of the input.
std::size_t read_bytes(Console& console) {
    for (;;) {
        // The odd byte goes before the new bytes once they have come: until
        // then the buffer keeps its sentinel.
        const std::size_t kept = console.odd_byte >= 0 ? 1 : 0;
        const std::size_t room = sizeof input_buffer - 1 - kept;
        auto got = read_input(input_buffer + kept, room);
        while (got < 0 && errno == EINTR) {
            got = read_input(input_buffer + kept, room);
        }
        if (got < 0) {
            console.input_error = errno; // a directory, a descriptor opened for writing, EIO
            return 0;
        }
        if (got == 0) {
            return 0; // end of input
        }
        if (kept != 0) {
            input_buffer[0] = static_cast<unsigned char>(console.odd_byte);
            console.odd_byte = -1;
        }
        Byte_source& source = console.input;
        source.next = input_buffer;
        source.end = input_buffer + kept + static_cast<std::size_t>(got);
        if (!console.input_started) {
            console.input_started = true;
            console.input_form = pass_over_byte_order_mark(source);
        }
        if (console.input_form != Input_form::bytes) {
            const auto units = static_cast<std::size_t>(source.end - source.next);
            if (units % 2 != 0) {
                console.odd_byte = source.end[-1];
            }
            source.end =
                input_buffer + narrow_utf16(source.next, units, console.input_form, input_buffer);
            source.next = input_buffer;
        }
        input_buffer[static_cast<std::size_t>(source.end - input_buffer)] = '\0';
        if (source.next != source.end) {
            return static_cast<std::size_t>(source.end - source.next);
        }
        // A byte-order mark or half a UTF-16 unit alone, so far: read on.
    }
}

bool refill_from_stdin(Byte_source&) {
    // Whoever waits at the other end, at a terminal or behind a pipe, must
    // have every prompt before the program waits for its answer; and once
    // the prompts cannot be written, nobody is asked: the session ends with
    // the failure.
    return flush(standard_console.output) && read_bytes(standard_console) != 0;
}

} // namespace

Console& open_console() {
    Console& console = standard_console;
    find_terminals(console);
    console.input = {input_buffer, input_buffer, refill_from_stdin, false};
    console.output = {output_buffer, 0, sizeof output_buffer, nullptr, false};
    choose_encodings(console);
    open_input(console);
    return console;
}

void pause_console(Console& console) {
    // Only where the prompt shows can anyone answer it: redirected, the wait
    // would go unseen, its prompt in the file. And only where the key can come
    // from a terminal is there a key to wait for: then the line is ended, so
    // that the shell's prompt goes on a line of its own.
    if (!flush(console.output) || !console.output_is_terminal) {
        return;
    }
    if (!console.input_is_terminal) {
        end_console_line(console);
        return;
    }
    wait_for_key(console);
}

// Whether the two streams meet is asked only after a failed read: the start
// pays nothing for it.
void end_console_line(Console& console) {
    if (console.output_is_terminal || (console.input_error != 0 && error_joins_output())) {
        put_text(console.output, Text::line_end, console.encoding);
    }
}

int close_console(Console& console) {
    const bool written = flush(console.output);
    if (written && console.input_error == 0) {
        return 0;
    }
    // Room for both texts and the longest reason kept: the report is never
    // written part by part. A failed write is named first: the output it
    // lost matters more than the input that was never read.
    char line[2 * text_block_size + 160];
    Byte_sink report = {line, 0, sizeof line, nullptr, false};
    put_text(report, written ? Text::read_failed : Text::write_failed, console.error_encoding);
    const char* reason = std::strerror(written ? console.input_error : console.output_error);
    put_bytes(report, reason, std::strlen(reason) < 160 ? std::strlen(reason) : 160);
    put_text(report, Text::line_end, console.error_encoding);
    report_failure_line(console, report.buffer, report.size);
    return 1;
}
