// The console on Windows: the console API where a stream is a console, the
// CRT's descriptors where it is a file or a pipe.
#include "console_platform.hpp"
#include "write_error.hpp"

#include <cerrno>
#include <iterator>

#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <wchar.h>
#include <windows.h>

namespace {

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
// as write_all does after a short write.
bool write_to_console(HANDLE handle, const char* bytes, std::size_t size) {
    static wchar_t units[output_buffer_size];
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
    return note_drain(write_to_console(GetStdHandle(STD_OUTPUT_HANDLE), bytes, size));
}

// The CRT's calls take sizes as unsigned int: every caller's piece fits.
unsigned int crt_size(std::size_t size) {
    return static_cast<unsigned int>(size < (1u << 30) ? size : (1u << 30));
}

} // namespace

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

std::ptrdiff_t read_input(void* buffer, std::size_t size) {
    return _read(stdin_fd, buffer, crt_size(size));
}

static_assert(windows_no_data == ERROR_NO_DATA &&
              windows_pipe_not_connected == ERROR_PIPE_NOT_CONNECTED);

// A pipe whose reader has gone fails a write with ERROR_NO_DATA (under wine,
// ERROR_PIPE_NOT_CONNECTED), which the CRT reports as EINVAL: the reason a
// user can act on is the closed pipe.
std::ptrdiff_t write_fd(int fd, const void* bytes, std::size_t size) {
    const int written = _write(fd, bytes, crt_size(size));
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

// Ctrl-Z and Enter end typed input at a console, and the window closes with
// the program: Ctrl-Z is Undo to a Windows user, pressed by reflex, and the
// results would go with the window.
bool typed_input_end_pauses() { return true; }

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
