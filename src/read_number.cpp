#include "read_number.hpp"

#include <algorithm>

Read_status read_number(Byte_source& input, std::int32_t& value) {
    const unsigned char* next = input.next;
    // White space and digits, scanned to the sentinel without a position
    // check, until a byte settles them; then the general reader takes over
    // wherever the quick one gave up.
    const bool taken = take_short_number(next, input.end, value);
    input.next = next;
    return taken ? Read_status::number : read_number_in_general(input, value);
}

Read_status read_number_in_general(Byte_source& input, std::int32_t& value) {
    const unsigned char* next = input.next;
    int c = byte_at(input, next);
    while (is_space(c)) {
        c = byte_at(input, ++next);
    }
    Read_status status = Read_status::end_of_input;
    if (c >= 0) {
        const bool negative = c == '-';
        if (c == '-' || c == '+') {
            c = byte_at(input, ++next);
        }
        status = Read_status::not_a_number;
        auto digit = static_cast<unsigned>(c) - '0'; // -1 is none as well
        if (digit <= 9) {
            const std::uint64_t limit = negative ? std::uint64_t{INT32_MAX} + 1 : INT32_MAX;
            std::uint64_t magnitude = 0;
            do {
                // Past the limit the digits are still taken, so that the whole
                // too-long number goes, but the sum stops just beyond it.
                magnitude = std::min(magnitude * 10 + digit, limit + 1);
                digit = static_cast<unsigned>(byte_at(input, ++next)) - '0';
            } while (digit <= 9);
            if (magnitude <= limit) {
                const auto whole = static_cast<std::int64_t>(magnitude);
                value = static_cast<std::int32_t>(negative ? -whole : whole);
                status = Read_status::number;
            }
        }
    }
    input.next = next;
    return status;
}
