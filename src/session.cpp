#include "session.hpp"

#include <cassert>
#include <cstring>

#include "read_number.hpp"
#include "result_format.hpp"
#include "visibility.hpp"

namespace {

// The menu's items, by the number the user types.
enum Menu_item : std::int32_t {
    distance_item = 1, // the detection distance, from sight and camouflage
    bush_item = 2,     // the camouflage per bush, from sight
    quit_item = 3,
};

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

// copy_text moves a text in whole pieces of this size, or as one short piece.
constexpr std::size_t piece_size = 16;
constexpr std::size_t short_piece_size = 8;

// Copies `text` to `at` in one 8-byte piece, or in whole 16-byte pieces,
// which for a text whose size is known to the compiler are a few moves, and
// returns the end of the text's own bytes; requires room at `at` for the
// size rounded up to 16, which the text's block holds too.
char* copy_text(char* at, Text_bytes text) {
    static_assert(text_block_size % piece_size == 0);
    assert(text.size <= text_block_size);
    if (text.size <= short_piece_size) { // a line end, or a short code page 949 text: one move
        std::memcpy(at, text.data, short_piece_size);
        return at + text.size;
    }
    for (std::size_t piece = 0; piece < text.size; piece += piece_size) {
        std::memcpy(at + piece, text.data + piece, piece_size);
    }
    return at + text.size;
}

// The most that one step of the loop writes: a text, or a result line with
// its label and line end, each copied in whole pieces. A text's copy ends
// within its block (text_block_size, a whole number of pieces); past a
// number's digits the formatter writes up to result_overrun_max chars, which
// the line end's copy, one short piece, covers and runs past.
constexpr std::size_t step_max = text_block_size + result_chars_max + text_block_size;
static_assert(result_overrun_max <= short_piece_size && short_piece_size <= text_block_size,
              "the line end's copy covers the formatter's overrun and fits its block");

// Writes the result line of `label` with the general digits of `value`, then
// `line_end`, as one piece: for a result whose quick digits the menu loop's
// check declined, out of the loop.
[[gnu::noinline, gnu::cold]] void put_general_result(Byte_sink& output, Text_bytes label,
                                                     double value, Text_bytes line_end) {
    char line[step_max];
    char* const digits = copy_text(line, label);
    char* const end = copy_text(digits + format_result(value, digits), line_end);
    put_bytes(output, line, static_cast<std::size_t>(end - line));
}

// The menu loop for one encoding, whose texts' places and sizes are then
// constants. The positions in both streams are kept here, in registers, and
// stored back only around the slow halves, by with_positions_stored. While
// the output's position is below `room_mark`, a whole step fits behind it and
// is written without a check; past the mark, every piece goes through
// put_bytes, which flushes first when the piece does not fit, as it would
// anyway: the mark moves no flush.
//
// Flattened, so that every call is inlined and the positions can stay in
// registers; hot, since GCC would otherwise take a function that main calls
// once for one to make small rather than fast (divisions by constants as
// division instructions).
template <Encoding encoding>
[[gnu::flatten, gnu::hot]] Session_end run_loop(Byte_source& input, Byte_sink& output) {
    // The loop's own three numbers, made once; a value is only ever used
    // after a read has stored it.
    std::int32_t choice = 0;
    std::int32_t sight = 0;
    std::int32_t camouflage = 0;
    const Text_bytes menu = text_bytes(Text::menu, encoding);
    const Text_bytes sight_prompt = text_bytes(Text::sight_prompt, encoding);
    const Text_bytes camouflage_prompt = text_bytes(Text::camouflage_prompt, encoding);
    const Text_bytes distance_label = text_bytes(Text::distance_label, encoding);
    const Text_bytes bush_label = text_bytes(Text::bush_label, encoding);
    const Text_bytes line_end = text_bytes(Text::line_end, encoding);

    const unsigned char* in = input.next;
    const unsigned char* in_end = input.end;
    char* out = output.buffer + output.size;
    // With no room for a step at all, the mark is the buffer's start, which
    // no position lies below.
    char* const room_mark =
        output.capacity > step_max ? output.buffer + (output.capacity - step_max) : output.buffer;

    // Runs `slow_half` (a flush, or with `reads` a refill or the general
    // reader) on the streams with the positions stored back into them, and
    // takes the positions up again after it: the one way out of the
    // registers and back. A slow half that only writes leaves the input's
    // positions where they are, in registers.
    enum Slow_half { writes, reads };
    const auto with_positions_stored = [&](Slow_half kind, auto slow_half) {
        output.size = static_cast<std::size_t>(out - output.buffer);
        if (kind == reads) {
            input.next = in;
        }
        const auto result = slow_half();
        out = output.buffer + output.size;
        if (kind == reads) {
            in = input.next;
            in_end = input.end;
        }
        return result;
    };

    // Writes `text`; returns false if the output has failed. Only a drain can
    // fail it, and only the slow paths drain and tell: once failed, the quick
    // path fills the buffer in vain up to the mark, where the next piece
    // tells.
    const auto put = [&](Text_bytes text) {
        if (out < room_mark) [[likely]] {
            out = copy_text(out, text);
            return true;
        }
        return with_positions_stored(writes, [&] {
            put_bytes(output, text.data, text.size);
            return !output.failed;
        });
    };
    // Writes the result line of `label` whose digits `format` writes.
    const auto put_result = [&](Text_bytes label, auto format) {
        if (out < room_mark) [[likely]] {
            char* const digits = copy_text(out, label);
            out = copy_text(digits + format(digits), line_end);
        } else {
            // The line as one piece, so that it reaches one drain whole.
            char line[step_max];
            char* const digits = copy_text(line, label);
            char* const end = copy_text(digits + format(digits), line_end);
            with_positions_stored(writes, [&] {
                put_bytes(output, line, static_cast<std::size_t>(end - line));
                return true;
            });
        }
    };
    // Writes `prompt` and reads a number into `value`; after each line that
    // holds no number, writes the prompt again. Returns false when the input
    // ended or the output failed first.
    const auto ask = [&](Text_bytes prompt, std::int32_t& value) {
        for (;;) {
            if (!put(prompt)) {
                return false;
            }
            if (take_short_number(in, in_end, value)) [[likely]] {
                in += *in == '\n'; // the line end, which the next read would pass over
                return true;
            }
            // A refill flushes the output first, which may fail it. The
            // number goes through a local of its own, whose address the slow
            // half takes while `value` stays in a register; it is 0 where
            // none was read, and a value is only used after a read stored one.
            std::int32_t number = 0;
            const Read_status status = with_positions_stored(reads, [&] {
                const Read_status read = read_number_in_general(input, number);
                if (read == Read_status::not_a_number) {
                    drop_line(input);
                }
                return read;
            });
            value = number;
            if (output.failed) {
                return false;
            }
            if (status != Read_status::not_a_number) {
                return status == Read_status::number;
            }
        }
    };
    const auto leave = [&](Session_end end) {
        return with_positions_stored(reads, [end] { return end; });
    };
    const auto stopped = [&] {
        return leave(output.failed ? Session_end::output_failed : Session_end::end_of_input);
    };

    for (;;) {
        if (!ask(menu, choice)) {
            return stopped();
        }
        // The items in the menu's order, the first most used.
        if (choice == distance_item) {
            if (!ask(sight_prompt, sight) || !ask(camouflage_prompt, camouflage)) {
                return stopped();
            }
            put_result(distance_label, [distance = detection_distance(sight, camouflage)](
                                           char* at) { return format_result(distance, at); });
        } else if (choice == bush_item) {
            if (!ask(sight_prompt, sight)) {
                return stopped();
            }
            // A whole number of halves, as a bush's results are while its
            // formula gives them, takes its digits from integers; any other
            // value, checked here as it comes, goes to the general digits,
            // written as a slow half: with nothing of the loop's held across
            // that call, the loop keeps its registers for the hot path (item
            // 1's four writes among them). Both write what
            // format_result_halves_first writes.
            const double bush = camouflage_per_bush(sight);
            Halves halves{};
            if (as_whole_halves(bush, halves)) [[likely]] {
                put_result(bush_label, [halves](char* at) { return format_halves(halves, at); });
            } else {
                with_positions_stored(writes, [&] {
                    put_general_result(output, bush_label, bush, line_end);
                    return true;
                });
            }
        } else if (choice == quit_item) {
            return leave(Session_end::quit);
        }
    }
}

} // namespace

Session_end run_session(Byte_source& input, Byte_sink& output, Encoding encoding) {
    switch (encoding) {
    case Encoding::utf8: return run_loop<Encoding::utf8>(input, output);
    case Encoding::latin: return run_loop<Encoding::latin>(input, output);
    case Encoding::cp949: break;
    }
    return run_loop<Encoding::cp949>(input, output);
}
