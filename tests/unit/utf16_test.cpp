/*
 * Checks the conversion of UTF-8 to UTF-16, on real texts and on malformed bytes, and the choice
 * of a place to cut UTF-8 so that its pieces can be converted one by one. The last test joins the
 * two: cutting first must not change what the conversion gives.
 */
#include <cstddef>
#include <string>

#include <gtest/gtest.h>

#include "texts.hpp"
#include "utf16.hpp"

namespace {

// One unit per byte is room enough: an ASCII or malformed byte gives one unit, a three-byte
// sequence one, a four-byte sequence two. The count returned then trims the string.
std::u16string converted(const std::string& bytes) {
    std::u16string units(bytes.size(), u'\0');
    units.resize(utf8_to_utf16(bytes.data(), bytes.size(), units.data()));
    return units;
}

TEST(Utf8ToUtf16, ConvertsEveryTextAsTheConsoleShowsIt) {
    const Text_bytes menu = text_bytes(Text::menu, Encoding::utf8);
    EXPECT_EQ(converted(std::string(menu.data, menu.size)),
              u"\n1:발견거리\n2:수풀위장력\n3=끝내기\n유형선택:");
    const Text_bytes label = text_bytes(Text::bush_label, Encoding::utf8);
    EXPECT_EQ(converted(std::string(label.data, label.size)), u"수풀하나당 위장력 ");
}

// Both strings end at their first zero, so a case cannot hold a zero byte.
struct Conversion_case {
    const char* bytes;
    const char16_t* units;
};

// clang-format off
constexpr Conversion_case conversion_cases[] = {
    // bytes                      units
    {"",                          u""},
    {"3=\n",                      u"3=\n"},
    {"\xc3\xa9",                  u"\u00e9"},
    {"\xeb\xb0\x9c",              u"\ubc1c"},
    {"\xf0\x9f\x98\x80",          u"\xd83d\xde00"},    // beyond the BMP: a surrogate pair
    {"\xeb\xb0",                  u"\xfffd\xfffd"},    // cut short
    {"\xc0\xaf",                  u"\xfffd\xfffd"},    // overlong
    {"\xed\xa0\x80",              u"\xfffd\xfffd\xfffd"}, // a surrogate
    {"\xf4\x90\x80\x80",          u"\xfffd\xfffd\xfffd\xfffd"}, // beyond U+10FFFF
    {"a\x80" "b",                 u"a\xfffd" "b"},
};
// clang-format on

TEST(Utf8ToUtf16, ReplacesEachByteOfAMalformedSequence) {
    for (const Conversion_case& c : conversion_cases) {
        EXPECT_EQ(converted(c.bytes), c.units) << '"' << c.bytes << '"';
    }
}

TEST(Utf8Cut, NeverSplitsASequence) {
    // Two ASCII bytes, then sequences of three and four bytes: the places to cut are 0, 1, 2, 5
    // and 9, so a limit of 8 falls back to 5.
    const std::string text = "ab\xeb\xb0\x9c\xf0\x9f\x98\x80";
    // clang-format off
    constexpr std::size_t cuts[][2] = {
        // limit  cut
        {0,       0},
        {2,       2},
        {3,       2},
        {4,       2},
        {5,       5},
        {6,       5},
        {8,       5},
        {9,       9},
    };
    // clang-format on
    for (const auto& [limit, cut] : cuts) {
        EXPECT_EQ(utf8_cut(text.data(), text.size(), limit), cut) << "limit " << limit;
    }
    // Converting in pieces cut there gives what converting the whole gives.
    const std::size_t first = utf8_cut(text.data(), text.size(), 7);
    // A limit of 7 lies inside the last sequence, so the first piece is 5 bytes; a split sequence
    // would turn into replacement characters on both sides.
    EXPECT_EQ(converted(text.substr(0, first)) + converted(text.substr(first)), converted(text));
}

} // namespace
