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

bool pass_over_byte_order_mark(Byte_source& source) {
    static constexpr unsigned char mark[] = {0xEF, 0xBB, 0xBF};
    if (source.end - source.next >= 3 && std::memcmp(source.next, mark, 3) == 0) {
        source.next += 3;
    }
    return source.next != source.end;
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

void put_text(Byte_sink& sink, Text text, Encoding encoding) {
    const Text_bytes bytes = text_bytes(text, encoding);
    put_bytes(sink, bytes.data, bytes.size);
}
