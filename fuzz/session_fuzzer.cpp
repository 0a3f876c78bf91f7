// Whole sessions from arbitrary bytes: the menu loop runs over the input until
// it ends, and its output must be nothing but the texts the tests expect and
// well-formed result lines, in the right order, and bounded by the input. The
// texts and the items come from the tests' own header, never from the program.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "session.hpp"
#include "support/exact_reference.hpp"
#include "support/texts.hpp"

namespace {

std::string written;

bool collect(const char* bytes, std::size_t size) {
    written.append(bytes, size);
    return true;
}

bool no_more_input(Byte_source&) { return false; }

[[noreturn]] void fail(const char* what, std::size_t at) {
    std::fprintf(stderr, "%s at output byte %zu\n", what, at);
    std::abort();
}

// Takes a result number at the head of `rest`: an optional '-', digits
// without a needless leading zero, at most `digits_max` of them, '.', six
// digits. Returns its length, 0 if none.
std::size_t result_number_length(std::string_view rest, std::size_t digits_max) {
    std::size_t i = rest.starts_with('-') ? 1 : 0;
    const std::size_t digits_from = i;
    while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9') ++i;
    const std::size_t integer_digits = i - digits_from;
    if (integer_digits == 0 || (integer_digits > 1 && rest[digits_from] == '0')) return 0;
    if (integer_digits > digits_max || i + 7 > rest.size() || rest[i] != '.') return 0;
    for (std::size_t k = i + 1; k < i + 7; ++k) {
        if (rest[k] < '0' || rest[k] > '9') return 0;
    }
    return i + 7;
}

// Returns <0, 0 or >0 as the result number `a` is below, equal to or above
// `b`, both as result_number_length takes them: by sign, then by the count
// of whole digits, then digit by digit; "-0.000000" equals "0.000000".
int compare_results(std::string_view a, std::string_view b) {
    const auto sign_of = [](std::string_view& number) {
        const bool negative = number.starts_with('-');
        number.remove_prefix(negative ? 1 : 0);
        return number == "0.000000" ? 0 : negative ? -1 : 1;
    };
    const int a_sign = sign_of(a), b_sign = sign_of(b);
    if (a_sign != b_sign) return a_sign < b_sign ? -1 : 1;
    if (a.size() != b.size()) return a.size() < b.size() ? -a_sign : a_sign;
    const int order = a.compare(b);
    return order < 0 ? -a_sign : order > 0 ? a_sign : 0;
}

// Returns whether `digits` is the printed result of `item`, one that reads
// one number, for some 32-bit input, as the exact reference prints it; true
// where the tests' model does not know which way the result goes. The model
// says from the formula's steps which way (expected::result_direction): the
// printed results are then in order of the input too, so the least input
// whose result is at or past `digits` is found by halving the range.
bool result_of_some_input(int item, std::string_view digits) {
    const int direction = expected::result_direction(item);
    if (direction != 1 && direction != -1 && direction != 0) return true;
    const auto text_of = [item](std::int64_t input) {
        const auto number = static_cast<std::int32_t>(input);
        return exact::result_string(item, &number);
    };
    std::int64_t low = INT32_MIN, high = INT32_MAX;
    while (low < high) {
        const std::int64_t middle = low + (high - low) / 2;
        if (compare_results(text_of(middle), digits) * (direction == 0 ? 1 : direction) >= 0) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    // Among the inputs that print the same number, a zero may change sign.
    for (std::int64_t input = low; input <= INT32_MAX && input < low + 3; ++input) {
        if (text_of(input) == digits) return true;
    }
    return false;
}

// The texts of one encoding as the grammar sees them.
struct Texts {
    std::string_view menu;
    std::span<const expected::Item> items;
};

Texts texts_in(Encoding encoding) {
    switch (encoding) {
    case Encoding::utf8:
        return {{expected::menu_utf8, sizeof expected::menu_utf8 - 1}, expected::items_utf8};
    case Encoding::latin:
        return {{expected::menu_latin, sizeof expected::menu_latin - 1}, expected::items_latin};
    case Encoding::cp949: break;
    }
    return {{expected::menu_cp949, sizeof expected::menu_cp949 - 1}, expected::items_cp949};
}

std::span<const std::string_view> prompts_of(const expected::Item& item) {
    return {item.prompts, item.prompt_count};
}

// Returns whether `prompt` may follow `previous`, the menu or a prompt: it
// repeats after a bad line, or comes first or next in some item.
bool may_follow(std::string_view prompt, std::string_view previous, const Texts& texts) {
    if (prompt == previous) return true;
    for (const expected::Item& item : texts.items) {
        const std::span<const std::string_view> prompts = prompts_of(item);
        for (std::size_t at = 0; at < prompts.size(); ++at) {
            if (prompts[at] == prompt && previous == (at == 0 ? texts.menu : prompts[at - 1])) {
                return true;
            }
        }
    }
    return false;
}

// Walks the output as the menu loop's grammar allows: a menu, then for an
// item its prompts in order, each of which may repeat after a bad line, and
// its result line, then the menu again.
void check_output(std::string_view out, Encoding encoding, std::size_t input_size) {
    const Texts texts = texts_in(encoding);
    const std::string_view menu = texts.menu;
    constexpr std::string_view line_end = "\n";

    // At most one prompt per input byte, and a result line needs five bytes.
    if (out.size() > menu.size() + input_size * (menu.size() + 16)) {
        fail("output out of bounds", out.size());
    }
    if (!out.starts_with(menu)) fail("no menu first", 0);

    std::size_t at = 0;
    std::string_view previous = menu; // the last menu or prompt seen
    while (at < out.size()) {
        const std::string_view rest = out.substr(at);
        if (rest.starts_with(menu)) {
            previous = menu;
            at += menu.size();
            continue;
        }
        bool seen = false;
        for (const expected::Item& item : texts.items) {
            for (const std::string_view prompt : prompts_of(item)) {
                if (!seen && rest.starts_with(prompt)) {
                    if (!may_follow(prompt, previous, texts)) fail("prompt out of order", at);
                    previous = prompt;
                    at += prompt.size();
                    seen = true;
                }
            }
        }
        for (const expected::Item& item : texts.items) {
            const std::string_view label = item.label;
            if (seen || !rest.starts_with(label)) continue;
            if (previous != prompts_of(item).back()) fail("result out of order", at);
            const std::size_t number = result_number_length(
                rest.substr(label.size()), expected::result_digits_max(item.number));
            if (number == 0) fail("malformed result", at);
            const std::string_view digits = rest.substr(label.size(), number);
            if (item.prompt_count == 1 && !result_of_some_input(item.number, digits))
                fail("a result that no input gives", at);
            if (!rest.substr(label.size() + number).starts_with(line_end)) fail("no line end", at);
            at += label.size() + number + line_end.size();
            if (at != out.size() && !out.substr(at).starts_with(menu)) {
                fail("no menu after a result", at);
            }
            seen = true;
        }
        if (!seen) fail("unknown text", at);
    }
}

// Checks the result grammar's own bound before any input: every item's result
// at the corners of the 32-bit range is taken, and a number of one digit more
// than the item's results can have is refused, as one of the most is not.
void check_the_bound() {
    for (const expected::Item& item : expected::items_utf8) {
        const std::size_t most = expected::result_digits_max(item.number);
        for (int corner = 0; corner < 1 << item.prompt_count; ++corner) {
            std::int32_t inputs[expected::inputs_max] = {};
            for (std::size_t i = 0; i < item.prompt_count; ++i) {
                inputs[i] = (corner >> i & 1) != 0 ? INT32_MAX : INT32_MIN;
            }
            const std::string text = exact::result_string(item.number, inputs);
            if (result_number_length(text, most) != text.size())
                fail("a corner's result refused", 0);
        }
        const std::string longest = "1" + std::string(most - 1, '0') + ".000000";
        if (result_number_length(longest, most) != longest.size()) {
            fail("a result of the most digits refused", 0);
        }
        if (result_number_length("9" + longest, most) != 0) {
            fail("a result of more digits than any taken", 0);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    check_the_bound();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static char buffer[64]; // small, so that sessions cross many drains
    // The input with the sentinel a source's bytes are followed by.
    std::vector<unsigned char> typed(data, data + size);
    typed.push_back('\0');
    for (const Encoding encoding : {Encoding::cp949, Encoding::utf8, Encoding::latin}) {
        written.clear();
        Byte_source input = {typed.data(), typed.data() + size, no_more_input, false};
        Byte_sink output = {buffer, 0, sizeof buffer, collect, false};
        const Session_end end = run_session(input, output, encoding);
        flush(output);
        if (end == Session_end::output_failed) fail("output failed", written.size());
        if (end == Session_end::end_of_input && input.next != input.end) {
            fail("input left over at its end", written.size());
        }
        check_output(written, encoding, size);
    }
    return 0;
}
