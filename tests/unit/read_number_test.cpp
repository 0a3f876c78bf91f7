#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "read_number.hpp"

namespace {

bool no_more_input(Byte_source&) { return false; }

Byte_source source_over(const std::string& text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    return {bytes, bytes + text.size(), no_more_input, false};
}

struct Read_case {
    const char* input;
    Read_status status;
    std::int32_t value; // what the value holds afterwards; it starts as 77
    const char* left;   // the input that the read leaves
};

constexpr Read_status number = Read_status::number;
constexpr Read_status not_a_number = Read_status::not_a_number;
constexpr Read_status end_of_input = Read_status::end_of_input;

// clang-format off
constexpr Read_case read_cases[] = {
    // input              status         value          left
    {"42",                number,        42,            ""},
    {" \t\n\r\n 42\n",    number,        42,            "\n"},
    {"0001",              number,        1,             ""},
    {"+5 6",              number,        5,             " 6"},
    {"-0",                number,        0,             ""},
    {"-7x",               number,        -7,            "x"},
    {"12.5",              number,        12,            ".5"},
    {"2147483647",        number,        INT32_MAX,     ""},
    {"-2147483648",       number,        INT32_MIN,     ""},
    {"000000000000002147483647", number, INT32_MAX,     ""},
    {"2147483648 1",      not_a_number,  77,            " 1"},
    {"-2147483649",       not_a_number,  77,            ""},
    {"99999999999999999999999999", not_a_number, 77,    ""},
    // Ten or more digits that begin as a limit: the whole number is too big.
    {"21474836470",       not_a_number,  77,            ""},
    {"21474836479 1",     not_a_number,  77,            " 1"},
    {"-21474836480",      not_a_number,  77,            ""},
    {"-214748364800",     not_a_number,  77,            ""},
    {"4294967338",        not_a_number,  77,            ""},  // 2^32 + 42
    {"-4294967295",       not_a_number,  77,            ""},  // 1 - 2^32
    {"18446744073709551658", not_a_number, 77,          ""},  // 2^64 + 42
    {"-18446744073709551658 1", not_a_number, 77,       " 1"},
    {"36893488147419103274", not_a_number, 77,          ""},  // 2^65 + 42
    // Every byte the C locale's isspace takes, and its neighbours, which it does not.
    {" 1",                number,        1,             ""},
    {"\t2",               number,        2,             ""},
    {"\n3",               number,        3,             ""},
    {"\v4",               number,        4,             ""},
    {"\f5",               number,        5,             ""},
    {"\r6",               number,        6,             ""},
    {"\b7",               not_a_number,  77,            "\b7"},
    {"\x0e" "8",           not_a_number,  77,            "\x0e" "8"},
    {"\x1f" "9",           not_a_number,  77,            "\x1f" "9"},
    {"\xa0" "9",           not_a_number,  77,            "\xa0" "9"},
    {"\x85" "9",           not_a_number,  77,            "\x85" "9"},
    {"x1",                not_a_number,  77,            "x1"},
    {"--5",               not_a_number,  77,            "-5"},
    {"-",                 not_a_number,  77,            ""},
    {"- 5",               not_a_number,  77,            " 5"},
    {"\xea\xb0\x80",      not_a_number,  77,            "\xea\xb0\x80"},
    {"",                  end_of_input,  77,            ""},
    {"\n \n\t",           end_of_input,  77,            ""},
};
// clang-format on

TEST(ReadNumber, ReadsAsScanfWouldAndRejectsWhatItCannotHold) {
    for (const Read_case& c : read_cases) {
        const std::string input = c.input;
        Byte_source source = source_over(input);
        std::int32_t value = 77;
        EXPECT_EQ(read_number(source, value), c.status) << '"' << c.input << '"';
        EXPECT_EQ(value, c.value) << '"' << c.input << '"';
        EXPECT_EQ(std::string(source.next, source.end), c.left) << '"' << c.input << '"';
    }
}

TEST(ReadNumber, NulBytesAreNotWhiteSpace) {
    const std::string input("\0"
                            "5",
                            2);
    Byte_source source = source_over(input);
    std::int32_t value = 77;
    EXPECT_EQ(read_number(source, value), not_a_number);
}

// Pieces of input, one a refill; an empty one stands for an end of input
// that a terminal would let the user type past.
const char* const* pieces;
std::size_t next_piece;
std::size_t refills;

bool next_of_pieces(Byte_source& s) {
    ++refills;
    const char* piece = pieces[next_piece++];
    s.next = reinterpret_cast<const unsigned char*>(piece);
    s.end = s.next + std::strlen(piece);
    return *piece != '\0';
}

Byte_source source_over_pieces(const char* const* list) {
    pieces = list;
    next_piece = 0;
    refills = 0;
    return {no_bytes, no_bytes, next_of_pieces, false};
}

TEST(ReadNumber, JoinsDigitsAndSignsAcrossRefills) {
    static const char* const split[] = {" 12", "34", "5\n", " -", "6", "", "7\n", ""};
    Byte_source source = source_over_pieces(split);
    std::int32_t value = 0;
    EXPECT_EQ(read_number(source, value), number);
    EXPECT_EQ(value, 12345);
    EXPECT_EQ(read_number(source, value), number);
    EXPECT_EQ(value, -6);
}

// A refill that fails after it has pointed the source at bytes: they are not
// input, and the source stays empty.
bool fail_with_bytes_left(Byte_source& s) {
    static const unsigned char stale[] = "5\n";
    s.next = stale;
    s.end = stale + 2;
    return false;
}

TEST(ReadNumber, BytesLeftByAFailedRefillAreNotRead) {
    Byte_source source = {no_bytes, no_bytes, fail_with_bytes_left, false};
    std::int32_t value = 77;
    EXPECT_EQ(read_number(source, value), end_of_input);
    EXPECT_EQ(value, 77);
    EXPECT_EQ(source.next, source.end);
}

TEST(ReadNumber, AnEndOfInputOnceMetIsFinal) {
    static const char* const typed[] = {"1 \n", "", "7\n", ""};
    Byte_source source = source_over_pieces(typed);
    std::int32_t value = 0;
    EXPECT_EQ(read_number(source, value), number);
    EXPECT_EQ(read_number(source, value), end_of_input);
    EXPECT_EQ(read_number(source, value), end_of_input); // the 7 is never read
    EXPECT_EQ(value, 1);
    EXPECT_EQ(refills, 2u);
}

// Input in two pieces, one a refill, for the cut below.
std::string cut_pieces[2];
std::size_t cut_next;

bool next_cut_piece(Byte_source& s) {
    while (cut_next < 2 && cut_pieces[cut_next].empty()) {
        ++cut_next;
    }
    if (cut_next == 2) {
        return false;
    }
    const std::string& piece = cut_pieces[cut_next++];
    s.next = reinterpret_cast<const unsigned char*>(piece.data());
    s.end = s.next + piece.size();
    return true;
}

struct Read_outcome {
    Read_status status;
    std::int32_t value;
    std::size_t piece; // where the read left the input: the piece being read
    std::string left;  // and its bytes yet unread
    bool operator==(const Read_outcome&) const = default;
};

Read_outcome read_cut(const std::string& input, std::size_t cut,
                      Read_status (*read)(Byte_source&, std::int32_t&)) {
    cut_pieces[0] = input.substr(0, cut);
    cut_pieces[1] = input.substr(cut);
    cut_next = 0;
    // The first piece already buffered, as after a refill: the quick scan
    // reads only bytes that are there.
    Byte_source source = {no_bytes, no_bytes, next_cut_piece, false};
    next_cut_piece(source);
    std::int32_t value = 77;
    const Read_status status = read(source, value);
    return {status, value, cut_next, std::string(source.next, source.end)};
}

// read_number's quick scan takes what it can and leaves the rest to the
// general reader: the two must agree on every number, whatever surrounds it
// and wherever a refill cuts it.
TEST(ReadNumber, AgreesWithTheGeneralReaderWhereverARefillCutsTheInput) {
    std::vector<std::string> inputs;
    for (const Read_case& c : read_cases) {
        inputs.push_back(c.input);
    }
    const std::string digits = "1234567890123";
    for (const char* before : {"", " ", "\n\t ", "+", "-", " -", "0", "000000000"}) {
        for (std::size_t count = 1; count <= digits.size(); ++count) {
            for (const char* after : {"", "\n", " 5", "x", "\r\n3\n", "-"}) {
                inputs.push_back(before + digits.substr(0, count) + after);
                inputs.push_back(before + std::string(count, '9') + after);
                inputs.push_back(before + std::string(count, '0') + after);
            }
        }
    }
    for (const std::string& input : inputs) {
        for (std::size_t cut = 0; cut <= input.size(); ++cut) {
            ASSERT_EQ(read_cut(input, cut, read_number),
                      read_cut(input, cut, read_number_in_general))
                << '"' << input << "\" cut at " << cut;
        }
    }
}

} // namespace
