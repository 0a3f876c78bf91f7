#include "session.hpp"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "result_format.hpp"
#include "visibility.hpp"

namespace {

// White space as the C locale's isspace has it.
bool is_space(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Copies the first `block` bytes of the block of `text` to `at`, which has
// room for them, and returns the end of the text's own bytes; requires the
// text to fit in `block` bytes (text_block_size, or short_text_size for the
// texts that texts.cpp checks to be short).
template <std::size_t block> char* copy_text(char* at, Text_bytes text) {
    static_assert(block <= text_block_size);
    assert(text.size <= block);
    std::memcpy(at, text.data, block);
    return at + text.size;
}

// The helpers below are forced inline: they run for every byte or text of a
// request, and GCC's heuristics would keep them out of line in read_number.

// put_text, inline, for a text that fits in `block` bytes.
template <std::size_t block>
[[gnu::always_inline]] inline void append_text(Byte_sink& output, Text_bytes text) {
    if (char* const at = room_for(output, block)) {
        output.size += static_cast<std::size_t>(copy_text<block>(at, text) - at);
    } else {
        put_bytes(output, text.data, text.size); // a sink smaller than a block
    }
}

// read_number, inline.
[[gnu::always_inline]] inline Read_status scan_number(Byte_source& input, std::int32_t& value) {
    // The bytes are scanned at a position of our own, which stays in a
    // register; byte_at refills only when the buffered bytes run out.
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
        // Unsigned, so that one comparison tells a digit and -1 is none.
        auto digit = static_cast<unsigned>(c) - '0';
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

// Drops the input up to and including the next line end.
void drop_line(Byte_source& input) {
    const unsigned char* next = input.next;
    while (byte_at(input, next) >= 0) {
        const auto* line_end = static_cast<const unsigned char*>(
            std::memchr(next, '\n', static_cast<std::size_t>(input.end - next)));
        if (line_end != nullptr) {
            input.next = line_end + 1;
            return;
        }
        next = input.end;
    }
}

void put_result(Byte_sink& output, Text_bytes label, double value, Text_bytes line_end) {
    // The label, the digits and the line end go straight into the output
    // buffer, into room made once for the longest of each; only a sink
    // smaller than that needs the copies.
    constexpr std::size_t line_max = short_text_size + result_chars_max + short_text_size;
    if (char* const line = room_for(output, line_max)) {
        char* const digits = copy_text<short_text_size>(line, label);
        char* const end =
            copy_text<short_text_size>(digits + format_result(value, digits), line_end);
        output.size += static_cast<std::size_t>(end - line);
    } else {
        append_text<short_text_size>(output, label);
        char digits[result_chars_max];
        put_bytes(output, digits, format_result(value, digits));
        append_text<short_text_size>(output, line_end);
    }
}

// Writes `prompt`, which fits in `block` bytes, and reads a number into
// `value`; after each line that holds no number, writes the prompt again.
// Returns false when the input ended or the output failed first.
template <std::size_t block>
[[gnu::always_inline]] inline bool ask(Byte_source& input, Byte_sink& output, Text_bytes prompt,
                                       std::int32_t& value) {
    while (!output.failed) {
        append_text<block>(output, prompt);
        switch (scan_number(input, value)) {
        case Read_status::number: return true;
        case Read_status::end_of_input: return false;
        case Read_status::not_a_number: drop_line(input); break;
        }
    }
    return false;
}

} // namespace

Read_status read_number(Byte_source& input, std::int32_t& value) {
    return scan_number(input, value);
}

// Flattened: every call in it is inlined, format_result and the slow halves
// of the streams included, so that the texts' places and sizes, looked up
// once, stay in registers across the whole loop.
[[gnu::flatten]] Session_end run_session(Byte_source& input, Byte_sink& output, Encoding encoding) {
    // The loop's own three numbers, made once; a value is only ever used
    // after a read has stored it.
    std::int32_t choice = 0;
    std::int32_t sight = 0;
    std::int32_t camouflage = 0;
    // The session's texts, looked up once.
    const Text_bytes menu = text_bytes(Text::menu, encoding);
    const Text_bytes sight_prompt = text_bytes(Text::sight_prompt, encoding);
    const Text_bytes camouflage_prompt = text_bytes(Text::camouflage_prompt, encoding);
    const Text_bytes distance_label = text_bytes(Text::distance_label, encoding);
    const Text_bytes bush_label = text_bytes(Text::bush_label, encoding);
    const Text_bytes line_end = text_bytes(Text::line_end, encoding);
    const auto stopped = [&output] {
        return output.failed ? Session_end::output_failed : Session_end::end_of_input;
    };
    for (;;) {
        if (!ask<text_block_size>(input, output, menu, choice)) {
            return stopped();
        }
        switch (choice) {
        case distance_item:
            if (!ask<short_text_size>(input, output, sight_prompt, sight) ||
                !ask<short_text_size>(input, output, camouflage_prompt, camouflage)) {
                return stopped();
            }
            put_result(output, distance_label, detection_distance(sight, camouflage), line_end);
            break;
        case bush_item:
            if (!ask<short_text_size>(input, output, sight_prompt, sight)) {
                return stopped();
            }
            put_result(output, bush_label, camouflage_per_bush(sight), line_end);
            break;
        case quit_item: return Session_end::quit;
        default: break;
        }
    }
}
