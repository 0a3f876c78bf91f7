#include "streams.hpp"

#include <cstring>

void put_bytes(Byte_sink& sink, const char* bytes, std::size_t size) {
    while (size > sink.capacity - sink.size) {
        const std::size_t room = sink.capacity - sink.size;
        std::memcpy(sink.buffer + sink.size, bytes, room);
        sink.size = sink.capacity;
        bytes += room;
        size -= room;
        if (!flush(sink)) {
            return;
        }
    }
    std::memcpy(sink.buffer + sink.size, bytes, size);
    sink.size += size;
}
