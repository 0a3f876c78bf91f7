// The console, written once for every platform on the few functions that
// each platform's unit defines (console_platform.hpp): standard input read
// into one buffer as bytes, standard output written from another.
#include "console_platform.hpp"

#include <cerrno>
#include <cstring>

namespace {

// Large enough that bulk input takes few system calls, small enough that the
// program's whole memory stays within a few pages of the C library's.
unsigned char input_buffer[(1 << 14) + 1]; // and the sentinel after the bytes read
char output_buffer[output_buffer_size];

// The one console, with all that it keeps between calls.
constinit Console standard_console = {};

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

void put_text(Byte_sink& sink, Text text, Encoding encoding) {
    const Text_bytes bytes = text_bytes(text, encoding);
    put_bytes(sink, bytes.data, bytes.size);
}

bool write_all(int fd, const char* bytes, std::size_t size) {
    while (size > 0) {
        const std::ptrdiff_t written = write_fd(fd, bytes, size);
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

bool note_drain(bool written) {
    if (!written) {
        standard_console.output_error = errno;
    }
    return written;
}

bool drain_to_stdout(const char* bytes, std::size_t size) {
    return note_drain(write_all(stdout_fd, bytes, size));
}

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

void end_console_input(Console& console) {
    if (console.input_is_terminal && console.input_error == 0 && typed_input_end_pauses()) {
        pause_console(console);
    } else {
        end_console_line(console);
    }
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
