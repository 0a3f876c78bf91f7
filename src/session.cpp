#include "session.hpp"

#include "result_format.hpp"
#include "visibility.hpp"

namespace {

// White space as the C locale's isspace has it.
bool is_space(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool is_digit(int c) { return c >= '0' && c <= '9'; }

void take_byte(Byte_source& input) { ++input.next; }

// Drops the input up to and including the next line end.
void drop_line(Byte_source& input) {
    for (int c = peek_byte(input); c >= 0; c = peek_byte(input)) {
        take_byte(input);
        if (c == '\n') {
            return;
        }
    }
}

void put_result(Byte_sink& output, Text label, double value, Encoding encoding) {
    char digits[result_chars_max];
    put_text(output, label, encoding);
    put_bytes(output, digits, format_result(value, digits));
    put_text(output, Text::line_end, encoding);
}

// Writes `prompt` and reads a number into `value`; after each line that holds
// no number, writes the prompt again. Returns false when the input ended or
// the output failed first.
bool ask(Byte_source& input, Byte_sink& output, Encoding encoding, Text prompt,
         std::int32_t& value) {
    while (!output.failed) {
        put_text(output, prompt, encoding);
        switch (read_number(input, value)) {
        case Read_status::number: return true;
        case Read_status::end_of_input: return false;
        case Read_status::not_a_number: drop_line(input); break;
        }
    }
    return false;
}

} // namespace

void put_text(Byte_sink& output, Text text, Encoding encoding) {
    const Text_bytes bytes = text_bytes(text, encoding);
    put_bytes(output, bytes.data, bytes.size);
}

Read_status read_number(Byte_source& input, std::int32_t& value) {
    int c = peek_byte(input);
    while (is_space(c)) {
        take_byte(input);
        c = peek_byte(input);
    }
    if (c < 0) {
        return Read_status::end_of_input;
    }
    const bool negative = c == '-';
    if (c == '-' || c == '+') {
        take_byte(input);
        c = peek_byte(input);
    }
    if (!is_digit(c)) {
        return Read_status::not_a_number;
    }
    const std::int64_t limit = negative ? std::int64_t{INT32_MAX} + 1 : INT32_MAX;
    std::int64_t magnitude = 0;
    do {
        // Past the limit the digits are still taken, so that the whole
        // too-long number goes, but no longer added up.
        if (magnitude <= limit) {
            magnitude = magnitude * 10 + (c - '0');
        }
        take_byte(input);
        c = peek_byte(input);
    } while (is_digit(c));
    if (magnitude > limit) {
        return Read_status::not_a_number;
    }
    value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
    return Read_status::number;
}

Session_end run_session(Byte_source& input, Byte_sink& output, Encoding encoding) {
    // The loop's own three numbers, made once; a value is only ever used
    // after a read has stored it.
    std::int32_t choice = 0;
    std::int32_t sight = 0;
    std::int32_t camouflage = 0;
    const auto stopped = [&output] {
        return output.failed ? Session_end::output_failed : Session_end::end_of_input;
    };
    for (;;) {
        if (!ask(input, output, encoding, Text::menu, choice)) {
            return stopped();
        }
        switch (choice) {
        case 1:
            if (!ask(input, output, encoding, Text::sight_prompt, sight) ||
                !ask(input, output, encoding, Text::camouflage_prompt, camouflage)) {
                return stopped();
            }
            put_result(output, Text::distance_label, detection_distance(sight, camouflage),
                       encoding);
            break;
        case 2:
            if (!ask(input, output, encoding, Text::sight_prompt, sight)) {
                return stopped();
            }
            put_result(output, Text::bush_label, camouflage_per_bush(sight), encoding);
            break;
        case 3: return Session_end::quit;
        default: break;
        }
    }
}
