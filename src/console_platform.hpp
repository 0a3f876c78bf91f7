// Between the console, written once in console.cpp, and the unit of the
// platform it is built for (posix/console.cpp or windows/console.cpp): the
// few functions each platform's unit defines, and the little the shared
// console lends them.
#pragma once

#include <cstddef>

#include "console.hpp"

inline constexpr int stdin_fd = 0;
inline constexpr int stdout_fd = 1;
inline constexpr int stderr_fd = 2;

// Large enough that bulk output takes few system calls, small enough that the
// program's whole memory stays within a few pages of the C library's.
inline constexpr std::size_t output_buffer_size = 1 << 14;

// Each platform's unit defines these.

// Sets the console's three is_terminal flags.
void find_terminals(Console& console);
// Sets the console's two encodings and its output's drain.
void choose_encodings(Console& console);
// Readies standard input to be read as the console's bytes.
void open_input(const Console& console);
// Reads up to `size` bytes of standard input; returns their number, 0 at its
// end, or -1 with errno set.
std::ptrdiff_t read_input(void* buffer, std::size_t size);
// Writes up to `size` bytes to `fd`, as write(2) does.
std::ptrdiff_t write_fd(int fd, const void* bytes, std::size_t size);
// Writes the failure line, `size` bytes in the error encoding, to standard
// error.
void report_failure_line(const Console& console, const char* line, std::size_t size);
// Returns whether standard output and standard error end in one place.
bool error_joins_output();
// The pause itself: writes its prompt and waits for one key at the terminal.
void wait_for_key(Console& console);
// Whether the end of typed input takes the closing pause, as the quit item
// does: where a window closes with the program and the key that ends the
// input is one a user presses by reflex.
bool typed_input_end_pauses();

// The shared console defines these.

// Appends `text` to `sink` in `encoding`.
void put_text(Byte_sink& sink, Text text, Encoding encoding);
// Writes all of `bytes` to `fd`; returns false, with errno set, if that
// failed.
bool write_all(int fd, const char* bytes, std::size_t size);
// Standard output's drain where it takes bytes as they are.
bool drain_to_stdout(const char* bytes, std::size_t size);
// Returns `written`, the outcome of a drain; a failure keeps errno as the
// output's error, for the line that reports it.
bool note_drain(bool written);
