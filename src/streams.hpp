// Buffered byte streams for the menu loop. What lies behind one (a file
// descriptor, a console, a block of memory) is up to whoever sets it up.
#pragma once

#include <cstddef>

struct Byte_source {
    const unsigned char* next; // unread bytes: [next, end)
    const unsigned char* end;
    // Makes [next, end) hold further bytes; returns false at end of input.
    bool (*refill)(Byte_source& source);
};

struct Byte_sink {
    char* buffer;
    std::size_t size; // bytes waiting in buffer
    std::size_t capacity;
    // Writes all of `bytes` out; returns false if that failed.
    bool (*drain)(const char* bytes, std::size_t size);
    bool failed; // once set, nothing more is written
};

// Returns the next byte without taking it, or -1 at end of input.
inline int peek_byte(Byte_source& source) {
    if (source.next == source.end && !source.refill(source)) {
        return -1;
    }
    return *source.next;
}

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
// drain never sees a character cut in two.
void put_bytes(Byte_sink& sink, const char* bytes, std::size_t size);
