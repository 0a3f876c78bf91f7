#include "streams.hpp"

#include <cstring>

void put_bytes(Byte_sink& sink, const char* bytes, std::size_t size) {
    if (size > sink.capacity - sink.size && !flush(sink)) {
        return;
    }
    if (size > sink.capacity) {
        sink.failed = !sink.drain(bytes, size);
        return;
    }
    std::memcpy(sink.buffer + sink.size, bytes, size);
    sink.size += size;
}
