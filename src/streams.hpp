// Buffered byte streams for the menu loop. What lies behind one (a file
// descriptor, a console, a block of memory) is up to whoever sets it up.
#pragma once

#include <cstddef>

// A source's buffered bytes are followed by a sentinel: *end is readable and
// is neither white space, a sign nor a digit (a NUL, say), so that a reader's
// scan of white space or digits stops there without checking its position at
// every byte. A refill keeps it so.
struct Byte_source {
    const unsigned char* next; // unread bytes: [next, end)
    const unsigned char* end;  // the sentinel
    // Makes [next, end) hold at least one further byte; returns false at end
    // of input.
    bool (*refill)(Byte_source& source);
    bool ended; // once set, the input has ended for good and is not read again
};

// Where a source that holds no bytes yet may point: a sentinel alone.
inline constexpr unsigned char no_bytes[1] = {};

// The slow half of byte_at: refills `source`, whose bytes up to `next` are
// all taken, and returns where the new bytes begin; that is source.end when
// the input has ended. Like a C stream's end-of-file flag, the end once met
// stays: a terminal that would take input again after Ctrl-D is not asked a
// second time, and whatever a failed refill left in `source` is not read.
const unsigned char* refill_at(Byte_source& source, const unsigned char* next);

// How the bytes of an input stand for its characters, as its byte-order mark
// tells.
enum class Input_form : unsigned char {
    bytes,    // no mark, or UTF-8's: bytes are read as they are
    utf16_le, // FF FE: UTF-16, little-endian (Notepad's "Unicode", PowerShell 5.1's >)
    utf16_be, // FE FF: UTF-16, big-endian
};

// Passes over a byte-order mark at the head of the bytes buffered in `source`,
// and returns the form it gives the input: a refill calls it on the first
// bytes of its input. A mark counts only whole there; anywhere else, or cut by
// a refill, its bytes are bytes like any other, and begin no number.
//   "\xEF\xBB\xBF" "1\n"  -> "1\n" left, bytes
//   "\xFF\xFE" "1\0"       -> "1\0" left, utf16_le
//   "\xFE\xFF"              -> nothing left, utf16_be
//   "\xEF\xBB" "1\n"      -> unchanged, bytes
Input_form pass_over_byte_order_mark(Byte_source& source);

// Narrows the UTF-16 code units in `units[0, size)`, in `form`, to one byte
// each, written from `bytes` on (which may be `units` itself), and returns how
// many were written: size / 2, an odd last byte being left for the caller. A
// unit below 0x80 becomes that byte; any other becomes 0x80, which, like the
// character it stands for, is neither white space nor part of a number, so
// that the reader sees the numbers and lines of the text unchanged. Requires
// `bytes` not to lie after `units`.
//   "1\0 \0\n\0", utf16_le   -> "1 \n"
//   "\0" "1\xAC\0", utf16_be  -> "1\x80"  (U+0031, U+AC00)
std::size_t narrow_utf16(const unsigned char* units, std::size_t size, Input_form form,
                         unsigned char* bytes);

// Returns the byte at `next`, a reader's own position in `source`, without
// taking it, or -1 at end of input. Only when `next` has reached the end of
// the buffered bytes is the source refilled, and `next` moved to the new ones.
// The refill stays out of line and takes the position by value, so that the
// position stays in a register and the test and load inline into every
// reader's loop.
inline int byte_at(Byte_source& source, const unsigned char*& next) {
    if (next == source.end) [[unlikely]] {
        next = refill_at(source, next);
        if (next == source.end) {
            return -1;
        }
    }
    return *next;
}

struct Byte_sink {
    char* buffer;
    std::size_t size; // bytes waiting in buffer
    std::size_t capacity;
    // Writes all of `bytes` out; returns false if that failed.
    bool (*drain)(const char* bytes, std::size_t size);
    bool failed; // once set, nothing more is written
};

// Writes out what waits in `sink`; returns false if the sink has failed.
inline bool flush(Byte_sink& sink) {
    if (sink.size != 0 && !sink.failed) {
        sink.failed = !sink.drain(sink.buffer, sink.size);
    }
    sink.size = 0;
    return !sink.failed;
}

// Appends `size` bytes to `sink`, writing out what waits first if they do not
// fit. A piece that fits in the buffer thus reaches one drain whole, and a
// drain never sees a character cut in two. A failed sink may still take bytes
// into its buffer, but they are dropped: nothing reaches a drain again.
void put_bytes(Byte_sink& sink, const char* bytes, std::size_t size);
