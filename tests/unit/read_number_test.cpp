#include <cstdint>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "session.hpp"

namespace {

bool no_more_input(Byte_source&) { return false; }

Byte_source source_over(const std::string& text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    return {bytes, bytes + text.size(), no_more_input};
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

// A number split across refills reads as one.
TEST(ReadNumber, JoinsDigitsAcrossRefills) {
    static const char* const pieces[] = {" 12", "34", "5\n"};
    static std::size_t next_piece = 0;
    next_piece = 0;
    Byte_source source = {nullptr, nullptr, [](Byte_source& s) {
                              if (next_piece == std::size(pieces)) {
                                  return false;
                              }
                              const char* piece = pieces[next_piece++];
                              s.next = reinterpret_cast<const unsigned char*>(piece);
                              s.end = s.next + std::strlen(piece);
                              return true;
                          }};
    std::int32_t value = 0;
    EXPECT_EQ(read_number(source, value), number);
    EXPECT_EQ(value, 12345);
}

} // namespace
