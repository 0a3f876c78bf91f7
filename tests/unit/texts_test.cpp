#include <string>

#include <gtest/gtest.h>

#include "support/texts.hpp"
#include "texts.hpp"

namespace {

// Builds the string from the pointer and the size together, so a wrong size fails the comparison
// just as a wrong byte does. The pins are read up to their terminating zero; a size that counted a
// trailing zero would therefore give a longer string and a mismatch.
std::string bytes_of(Text text, Encoding encoding) {
    const Text_bytes bytes = text_bytes(text, encoding);
    return std::string(bytes.data, bytes.size);
}

TEST(Texts, ComeInCodePage949InUtf8AndInLatinLetters) {
    // Byte for byte, as Python's codecs encode the tests' own texts, and as
    // the tests' romanization spells them.
    struct Pin {
        Text text;
        const char* cp949;
        const char* utf8;
        const char* latin;
    };
#define PIN(name)                                                                                  \
    { Text::name, expected::name##_cp949, expected::name##_utf8, expected::name##_latin }
    const Pin pins[] = {
        PIN(menu),       PIN(sight_prompt), PIN(camouflage_prompt), PIN(distance_label),
        PIN(bush_label), PIN(pause_prompt), PIN(write_failed),      PIN(read_failed),
        {Text::line_end, "\n", "\n", "\n"},
    };
#undef PIN
    for (const Pin& pin : pins) {
        EXPECT_EQ(bytes_of(pin.text, Encoding::cp949), pin.cp949) << static_cast<int>(pin.text);
        EXPECT_EQ(bytes_of(pin.text, Encoding::utf8), pin.utf8) << static_cast<int>(pin.text);
        EXPECT_EQ(bytes_of(pin.text, Encoding::latin), pin.latin) << static_cast<int>(pin.text);
    }
}

// One call of encoding_for_locale and its answer, with the settings in the order of the arguments.
// A null pointer stands for a setting that is not set, an empty string for one that is set to
// nothing; the table needs both, since both must be passed over.
struct Locale_case {
    const char* lc_all;
    const char* lc_ctype;
    const char* lang;
    // For example, an empty LC_ALL, an LC_CTYPE of ko_KR.CP949 and a LANG of ko_KR.UTF-8 expect
    // cp949: LC_ALL is passed over, LC_CTYPE decides, and LANG is not consulted. With C in LC_ALL
    // the answer is utf8 whatever LANG says, because C is a setting like any other.
    Encoding encoding;
};

constexpr Encoding cp949 = Encoding::cp949;
constexpr Encoding utf8 = Encoding::utf8;
constexpr Encoding latin = Encoding::latin;

// clang-format off
constexpr Locale_case locale_cases[] = {
    // LC_ALL           LC_CTYPE          LANG                encoding
    // A locale that names no encoding says nothing of the terminal.
    {nullptr,           nullptr,          nullptr,            utf8},
    {"C",               nullptr,          nullptr,            utf8},
    {"POSIX",           nullptr,          nullptr,            utf8},
    {nullptr,           nullptr,          "",                 utf8},
    {nullptr,           nullptr,          "en_US",            utf8},
    {nullptr,           nullptr,          "ko",               utf8},
    // UTF-8, in any case, with or without a hyphen.
    {nullptr,           nullptr,          "ko_KR.UTF-8",      utf8},
    {nullptr,           nullptr,          "C.utf8",           utf8},
    {nullptr,           nullptr,          "en_US.Utf-8@x",    utf8},
    {nullptr,           nullptr,          "UTF-8",            utf8},      // a bare codeset
    // Any other codeset: Latin letters, which every such terminal shows.
    {nullptr,           nullptr,          "en_US.ISO-8859-1", latin},
    {nullptr,           nullptr,          "de_DE.ISO-8859-15@euro", latin},
    {nullptr,           nullptr,          "ru_RU.KOI8-R",     latin},
    {nullptr,           nullptr,          "ja_JP.eucJP",      latin},
    {nullptr,           nullptr,          "ko_KR.UTF-16",     latin},
    {nullptr,           "en_US.ISO-8859-1", "ko_KR.EUC-KR",   latin},
    // Korean's legacy encoding: any case, with or without a hyphen.
    {nullptr,           nullptr,          "ko_KR.EUC-KR",     cp949},
    {nullptr,           nullptr,          "ko_KR.euckr",      cp949},
    {nullptr,           nullptr,          "ko_KR.eucKR",      cp949},
    {nullptr,           nullptr,          "ko_KR.CP949",      cp949},
    {nullptr,           nullptr,          "ko_KR.cp-949",     cp949},
    {nullptr,           nullptr,          "ko_KR.UHC",        cp949},
    {nullptr,           nullptr,          "ko_KR.uhc@x",      cp949},
    {nullptr,           nullptr,          "EUC-KR",           cp949},     // a bare codeset
    {nullptr,           nullptr,          "cp949",            cp949},
    {nullptr,           nullptr,          "ko_KR",            cp949},     // bare ko_KR is EUC-KR
    {nullptr,           nullptr,          "ko_KR@modifier",   cp949},
    {nullptr,           nullptr,          "KO_kr",            cp949},
    // The C library's aliases of ko_KR.eucKR.
    {nullptr,           nullptr,          "korean",           cp949},
    {nullptr,           nullptr,          "Korean@x",         cp949},
    {nullptr,           nullptr,          "korean.euc",       cp949},
    {nullptr,           nullptr,          "korean.EUC-KR",    cp949},
    {nullptr,           nullptr,          "korean.UTF-8",     utf8},
    {nullptr,           nullptr,          "korean.eucJP",     latin},
    {nullptr,           nullptr,          "koreanx",          utf8},
    {nullptr,           nullptr,          "en_US.euc",        latin},     // "euc" is Korean's alone in "korean.euc"
    // Near misses: another codeset, or none.
    {nullptr,           nullptr,          "ko_KR.EUC-KR2",    latin},
    {nullptr,           nullptr,          "ko_KR.EUC",        latin},
    {nullptr,           nullptr,          "ko_KR.EUC-KR.x",   latin},
    {nullptr,           nullptr,          "ko_KR.CP9490",     latin},
    {nullptr,           nullptr,          "ko_KR.UTF-8@euckr", utf8},    // a modifier, not a codeset
    {nullptr,           nullptr,          "ko_KRx",           utf8},
    {nullptr,           nullptr,          "ko_KR.",           utf8},      // an empty codeset
    {nullptr,           nullptr,          "xko_KR",           utf8},
    {nullptr,           nullptr,          "ISO-8859-1",       utf8},      // bare: Korean's alone
    // The first setting that is set and not empty decides: LC_ALL, then
    // LC_CTYPE, then LANG.
    {"C",               nullptr,          "ko_KR.EUC-KR",     utf8},
    {"C",               "ko_KR.EUC-KR",   nullptr,            utf8},
    {"ko_KR.EUC-KR",    "C.UTF-8",        "C.UTF-8",          cp949},
    {nullptr,           "C.UTF-8",        "ko_KR.EUC-KR",     utf8},
    {nullptr,           "ko_KR.EUC-KR",   "C.UTF-8",          cp949},
    {"",                "ko_KR.CP949",    "ko_KR.UTF-8",      cp949},
    {"",                "",               "ko_KR.EUC-KR",     cp949},
    {"",                "",               "",                 utf8},
    {nullptr,           "",               "ko_KR",            cp949},
};
// clang-format on

TEST(EncodingForLocale, FollowsTheFirstSettingThatIsSet) {
    for (const Locale_case& c : locale_cases) {
        // In the message a setting that is not set shows as a dash and an empty one as nothing, so
        // the two can be told apart.
        EXPECT_EQ(encoding_for_locale(c.lc_all, c.lc_ctype, c.lang), c.encoding)
            << (c.lc_all ? c.lc_all : "-") << ' ' << (c.lc_ctype ? c.lc_ctype : "-") << ' '
            << (c.lang ? c.lang : "-");
    }
}

} // namespace
