#include "streams.hpp"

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

char* room_after_flush(Byte_sink& sink, std::size_t size) {
    return flush(sink) && size <= sink.capacity ? sink.buffer : nullptr;
}

void put_bytes(Byte_sink& sink, const char* bytes, std::size_t size) {
    if (char* const at = room_for(sink, size)) {
        std::memcpy(at, bytes, size);
        sink.size += size;
    } else if (!sink.failed) {
        sink.failed = !sink.drain(bytes, size); // larger than the buffer
    }
}
