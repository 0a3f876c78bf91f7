#include "streams.hpp"

#include <cassert>
#include <cstring>

const unsigned char* refill_at(Byte_source& source, const unsigned char* next) {
    source.next = next;
    if (!source.ended && !source.refill(source)) {
        source.ended = true;
    }
    if (source.ended) {
        source.next = source.end;
    }
    return source.next;
}

Input_form pass_over_byte_order_mark(Byte_source& source) {
    static constexpr unsigned char utf8[] = {0xEF, 0xBB, 0xBF};
    static constexpr unsigned char utf16_le[] = {0xFF, 0xFE};
    static constexpr unsigned char utf16_be[] = {0xFE, 0xFF};
    const auto starts_with = [&source](const unsigned char* mark, std::size_t size) {
        if (static_cast<std::size_t>(source.end - source.next) < size ||
            std::memcmp(source.next, mark, size) != 0) {
            return false;
        }
        source.next += size;
        return true;
    };
    if (source.next == source.end || *source.next < 0xEF) {
        return Input_form::bytes; // no mark begins so: most input begins with a digit
    }
    if (starts_with(utf16_le, sizeof utf16_le)) {
        return Input_form::utf16_le;
    }
    if (starts_with(utf16_be, sizeof utf16_be)) {
        return Input_form::utf16_be;
    }
    starts_with(utf8, sizeof utf8);
    return Input_form::bytes;
}

std::size_t narrow_utf16(const unsigned char* units, std::size_t size, Input_form form,
                         unsigned char* bytes) {
    assert(form != Input_form::bytes && bytes <= units);
    const std::size_t low = form == Input_form::utf16_le ? 0 : 1;
    const std::size_t count = size / 2;
    for (std::size_t i = 0; i < count; ++i) {
        // Byte i is written after units 2i and 2i + 1 are read, and never
        // after them: narrowing in place overwrites only units already taken.
        const unsigned char low_byte = units[2 * i + low];
        const unsigned char high_byte = units[2 * i + 1 - low];
        bytes[i] = high_byte == 0 && low_byte < 0x80 ? low_byte : 0x80;
    }
    return count;
}

namespace {

// Returns where `size` more bytes can go in the buffer, after writing out what
// waits if they would not fit behind it; null if that write failed, or had
// failed before, or the buffer is smaller than `size`.
char* room_for(Byte_sink& sink, std::size_t size) {
    if (size <= sink.capacity - sink.size) [[likely]] {
        return sink.buffer + sink.size;
    }
    return flush(sink) && size <= sink.capacity ? sink.buffer : nullptr;
}

} // namespace

void put_bytes(Byte_sink& sink, const char* bytes, std::size_t size) {
    if (char* const at = room_for(sink, size)) {
        std::memcpy(at, bytes, size);
        sink.size += size;
    } else if (!sink.failed) {
        sink.failed = !sink.drain(bytes, size); // larger than the buffer
    }
}
