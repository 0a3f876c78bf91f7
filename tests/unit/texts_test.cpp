#include <string>

#include <gtest/gtest.h>

#include "texts.hpp"

namespace {

std::string bytes_of(Text text, Encoding encoding) {
    const Text_bytes bytes = text_bytes(text, encoding);
    return std::string(bytes.data, bytes.size);
}

TEST(Texts, ComeInCodePage949AndInUtf8) {
    // 본인시야: in code page 949 and in UTF-8, byte for byte.
    EXPECT_EQ(bytes_of(Text::sight_prompt, Encoding::cp949), "\xba\xbb\xc0\xce\xbd\xc3\xbe\xdf:");
    EXPECT_EQ(bytes_of(Text::sight_prompt, Encoding::utf8),
              "\xeb\xb3\xb8\xec\x9d\xb8\xec\x8b\x9c\xec\x95\xbc:");
    EXPECT_EQ(bytes_of(Text::line_end, Encoding::cp949), "\n");
}

struct Locale_case {
    const char* lc_all;
    const char* lc_ctype;
    const char* lang;
    Encoding encoding;
};

constexpr Encoding cp949 = Encoding::cp949;
constexpr Encoding utf8 = Encoding::utf8;

// clang-format off
constexpr Locale_case locale_cases[] = {
    // LC_ALL           LC_CTYPE         LANG              encoding
    {nullptr,           nullptr,         nullptr,          cp949},
    {nullptr,           nullptr,         "ko_KR.UTF-8",    utf8},
    {nullptr,           nullptr,         "C.utf8",         utf8},
    {nullptr,           nullptr,         "en_US.UTF-8@euro", utf8},
    {nullptr,           nullptr,         "ko_KR.EUC-KR",   cp949},
    {nullptr,           nullptr,         "ko_KR",          cp949},
    {nullptr,           nullptr,         "UTF-8",          utf8},      // a bare codeset
    {nullptr,           "utf8",          nullptr,          utf8},
    {nullptr,           "UTF-8@euro",    nullptr,          cp949},     // no '.': taken whole
    {nullptr,           nullptr,         "UTF-16",         cp949},
    {nullptr,           nullptr,         "ko.KR.UTF-8",    cp949},     // the first '.' begins it
    {nullptr,           nullptr,         "ko_KR.UTF-8.x",  cp949},
    {nullptr,           nullptr,         "ko_KR.UTF-8@a@b", utf8},
    {nullptr,           nullptr,         "ko_KR.UTF-8\n",  cp949},
    {nullptr,           nullptr,         "ko_KR.\x01UTF-8", cp949},
    {nullptr,           nullptr,         "ko_KR.UTF-",     cp949},
    {nullptr,           nullptr,         "ko_KR.UTF-8x",   cp949},
    {nullptr,           nullptr,         ".utf8",          utf8},
    {nullptr,           "ko_KR.UTF-8",   "C",              utf8},
    {"C",               "ko_KR.UTF-8",   "ko_KR.UTF-8",    cp949},
    {"",                "",              "ko_KR.UTF-8",    utf8},
    {"POSIX",           nullptr,         nullptr,          cp949},
    {"ko_KR.utf-8",     nullptr,         nullptr,          utf8},
    {"ko_KR.UTF-16",    nullptr,         nullptr,          cp949},
};
// clang-format on

TEST(EncodingForLocale, FollowsTheFirstSettingThatIsSet) {
    for (const Locale_case& c : locale_cases) {
        EXPECT_EQ(encoding_for_locale(c.lc_all, c.lc_ctype, c.lang), c.encoding)
            << (c.lc_all ? c.lc_all : "-") << ' ' << (c.lc_ctype ? c.lc_ctype : "-") << ' '
            << (c.lang ? c.lang : "-");
    }
}

} // namespace
