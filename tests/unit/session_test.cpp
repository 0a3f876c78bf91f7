#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "session.hpp"
#include "streams.hpp"
#include "support/exact_reference.hpp"
#include "support/texts.hpp"

namespace {

// Input that arrives piece by piece, one piece a refill, as a terminal gives
// one line a read: the last byte of each piece is the last byte buffered. Its
// first bytes go through pass_over_byte_order_mark, as the console's do.
struct Pieces {
    std::vector<std::string> pieces;
    std::size_t next = 0;
};
Pieces* arriving;

bool next_piece(Byte_source& source) {
    if (arriving->next == arriving->pieces.size()) {
        return false;
    }
    const bool first_bytes = arriving->next == 0;
    const std::string& piece = arriving->pieces[arriving->next++];
    source.next = reinterpret_cast<const unsigned char*>(piece.data());
    source.end = source.next + piece.size();
    // As the console's refill does: a mark alone so far, and the next piece is read.
    if (first_bytes) {
        pass_over_byte_order_mark(source);
    }
    return source.next != source.end || next_piece(source);
}

// What the drains took, in one string; `budget` drains succeed, then they fail.
std::string drained;
std::size_t drains_left;

bool take(const char* bytes, std::size_t size) {
    if (drains_left == 0) {
        return false;
    }
    --drains_left;
    drained.append(bytes, size);
    return true;
}

struct Session_result {
    Session_end end;
    std::string output;
};

// Runs a session over `pieces` into a sink of `capacity` bytes whose first
// `drains` drains succeed.
Session_result run_over(std::vector<std::string> pieces, std::size_t capacity = 1 << 12,
                        std::size_t drains = SIZE_MAX) {
    Pieces input_pieces{std::move(pieces)};
    arriving = &input_pieces;
    drained.clear();
    drains_left = drains;
    std::vector<char> buffer(capacity);
    Byte_source input = {no_bytes, no_bytes, next_piece, false};
    Byte_sink output = {buffer.data(), 0, capacity, take, false};
    const Session_end end = run_session(input, output, Encoding::utf8);
    flush(output);
    return {end, drained};
}

const std::string menu = expected::menu;
// Item 2 with sight 40, as typed and as answered.
const std::string bush_choice = std::to_string(expected::bush_item);
const std::string bush_40 = bush_choice + " 40\n";
const std::string bush =
    std::string(expected::sight_prompt) + expected::bush_label + exact::bush_string(40) + "\n";
const std::string quit = std::to_string(expected::quit_item) + "\n";

TEST(Session, ALineWithoutANumberThatArrivesAloneCostsOnlyThatLine) {
    // The line end of a bad line is the last byte buffered: the next line
    // comes with the next refill and must be read as a line of its own.
    const Session_result result = run_over({"x\n", bush_40, quit});
    EXPECT_EQ(result.end, Session_end::quit);
    EXPECT_EQ(result.output, menu + menu + bush + menu);
}

TEST(Session, ABadLineCutByARefillIsDroppedToItsEnd) {
    const Session_result result = run_over({"x", "yz", "\n" + bush_40, quit});
    EXPECT_EQ(result.end, Session_end::quit);
    EXPECT_EQ(result.output, menu + menu + bush + menu);
}

struct Mark_case {
    std::vector<std::string> pieces;
    std::string output;
};

TEST(Session, PassesOverAByteOrderMarkAtTheStartAlone) {
    const std::string mark = "\xEF\xBB\xBF";
    const std::string dropped = menu + menu; // the line is dropped, the menu written again
    const Mark_case cases[] = {
        {{mark + bush_40 + quit}, menu + bush + menu},
        {{mark, bush_40 + quit}, menu + bush + menu}, // the mark alone in the first refill
        {{mark + "\n\n" + bush_40 + quit}, menu + bush + menu},
        {{"\xEF\xBB" + bush_40 + bush_40 + quit}, dropped + bush + menu},        // part of a mark
        {{"\xEF\xBB", "\xBF" + bush_40, bush_40 + quit}, dropped + bush + menu}, // cut by a refill
        {{"\xEF\xEF\xBB\xBF" + bush_40 + bush_40 + quit}, dropped + bush + menu},
        {{mark + mark + bush_40 + bush_40 + quit}, dropped + bush + menu}, // one mark only
        {{"x\n" + mark + bush_40 + bush_40 + quit},
         dropped + menu + bush + menu}, // not at the start
        {{"x\n", mark + bush_40 + bush_40 + quit}, dropped + menu + bush + menu},
        {{" " + mark + bush_40 + bush_40 + quit}, dropped + bush + menu},
        {{bush_choice + " ",
          mark + "40\n" + bush_40 + quit}, // at the sight: the line is dropped, sight 2 read
         menu + expected::sight_prompt + expected::sight_prompt + expected::bush_label +
             exact::bush_string(2) + "\n" + menu + menu},
    };
    for (const Mark_case& c : cases) {
        std::string shown;
        for (const std::string& piece : c.pieces) {
            shown += "[" + piece + "]";
        }
        const Session_result result = run_over(c.pieces);
        EXPECT_EQ(result.end, Session_end::quit) << shown;
        EXPECT_EQ(result.output, c.output) << shown;
    }
    for (const std::vector<std::string>& only_a_mark :
         {std::vector<std::string>{mark}, std::vector<std::string>{mark, ""}}) {
        const Session_result result = run_over(only_a_mark);
        EXPECT_EQ(result.end, Session_end::end_of_input);
        EXPECT_EQ(result.output, menu);
    }
}

TEST(Session, AFailedSinkEndsTheSessionAsAFailureWhateverTheInputDoes) {
    // Input that would go on for long, and input that ends just after the
    // failure: either way the session reports the failure, not the input.
    std::string requests;
    for (int i = 0; i < 200; ++i) {
        requests += bush_40;
    }
    struct Failing {
        std::string typed;
        std::size_t drains; // that succeed before the failure
    };
    const Failing cases[] = {
        {requests, 0},        {requests, 1}, {requests, 5},
        {requests + quit, 5}, {bush_40, 0}, // the failure comes before the input ends
    };
    for (const Failing& c : cases) {
        const Session_result result = run_over({c.typed}, 64, c.drains);
        EXPECT_EQ(result.end, Session_end::output_failed)
            << c.typed.size() << " bytes, " << c.drains << " drains";
    }
}

} // namespace
