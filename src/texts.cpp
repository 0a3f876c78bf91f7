// This unit is compiled with -fexec-charset=CP949: its plain literals become
// code page 949 bytes, while its u8 literals stay UTF-8. Both columns of the
// table are therefore made by the compiler from the one text written here.
#include "texts.hpp"

#include <cstring>
#include <initializer_list>
#include <iterator>

static_assert(sizeof("발견거리") == 8 + 1, "texts.cpp must be compiled with -fexec-charset=CP949");

namespace {

// A text's bytes in one encoding, in a block of text_block_size.
template <typename Char> struct Text_block {
    Char bytes[text_block_size];
    std::size_t size;
};

// Returns `literal`, without its NUL, in a block; a text that does not fit
// stops the build here, at its row of the table below.
template <typename Char, std::size_t size>
constexpr Text_block<Char> block_of(const Char (&literal)[size]) {
    static_assert(size - 1 <= text_block_size,
                  "a text is longer than text_block_size bytes in this encoding: raise "
                  "text_block_size in src/texts.hpp, keeping it a multiple of 16, since the "
                  "menu loop copies texts in 16-byte pieces");
    Text_block<Char> block{};
    for (std::size_t i = 0; i + 1 < size && i < text_block_size; ++i) {
        block.bytes[i] = literal[i];
    }
    block.size = size - 1;
    return block;
}

struct Text_entry {
    Text text;
    Text_block<char> cp949;
    Text_block<char8_t> utf8;
};

#define TEXT_ENTRY(text, literal)                                                                  \
    { Text::text, block_of(literal), block_of(u8##literal) }

// Each row names its enum Text, and the build checks that the rows follow the
// enum, so that a text added to one and not to the other, or out of its
// place, stops the build. A text longer than text_block_size bytes in either
// encoding stops it too, with the fix in block_of's message.
constexpr Text_entry texts[] = {
    TEXT_ENTRY(menu, "\n1:발견거리\n2:수풀위장력\n3=끝내기\n유형선택:"),
    TEXT_ENTRY(sight_prompt, "본인시야:"),
    TEXT_ENTRY(camouflage_prompt, "상대위장:"),
    TEXT_ENTRY(distance_label, "발견거리="),
    TEXT_ENTRY(bush_label, "수풀하나당 위장력 "),
    TEXT_ENTRY(line_end, "\n"),
    TEXT_ENTRY(pause_prompt, "계속하려면 아무 키나 누르십시오 . . ."),
    TEXT_ENTRY(write_failed, "sightcalc: 표준 출력에 쓰지 못했습니다: "),
    TEXT_ENTRY(read_failed, "sightcalc: 표준 입력을 읽지 못했습니다: "),
};

#undef TEXT_ENTRY

constexpr bool rows_follow_the_enum() {
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        if (static_cast<std::size_t>(texts[i].text) != i) {
            return false;
        }
    }
    return std::size(texts) == static_cast<std::size_t>(Text::read_failed) + 1;
}
static_assert(rows_follow_the_enum(), "one row per enum Text, in the enum's order");

// Returns whether text[0, size) spells `lower`, a lower-case name, ignoring
// case and hyphens: "EUC-KR", "euckr" and "eucKR" all spell "euckr".
bool spells(const char* text, std::size_t size, const char* lower) {
    for (std::size_t i = 0; i < size; ++i) {
        const char c = text[i];
        if (c == '-') {
            continue;
        }
        if (*lower == '\0' ||
            (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != *lower) {
            return false;
        }
        ++lower;
    }
    return *lower == '\0';
}

// Returns whether text[0, size) names Korean's legacy codeset: EUC-KR, CP949
// or UHC, which all give the same bytes for the program's texts.
bool is_korean_legacy_codeset(const char* text, std::size_t size) {
    return spells(text, size, "euckr") || spells(text, size, "cp949") || spells(text, size, "uhc");
}

// Returns whether a locale name asks for Korean's legacy code page: its
// codeset, what follows the first '.' up to a '@' modifier, is EUC-KR, CP949
// or UHC, or it is a bare "ko_KR", with or without a modifier. A value
// without a '.' is taken whole as the codeset, as some systems send a bare
// codeset over ssh.
//   "ko_KR.EUC-KR"  -> true      "ko_KR"       -> true
//   "ko_KR.cp949"   -> true      "ko_KR@x"     -> true
//   "UHC"           -> true      "ko_KR.UTF-8" -> false
//   "C"             -> false     "ko"          -> false
bool names_korean_legacy(const char* locale) {
    const std::size_t name_size = std::strcspn(locale, ".@");
    if (locale[name_size] != '.') {
        return spells(locale, name_size, "ko_kr") || is_korean_legacy_codeset(locale, name_size);
    }
    const char* const codeset = locale + name_size + 1;
    return is_korean_legacy_codeset(codeset, std::strcspn(codeset, "@"));
}

} // namespace

Text_bytes text_bytes(Text text, Encoding encoding) {
    const Text_entry& entry = texts[static_cast<std::size_t>(text)];
    if (encoding == Encoding::utf8) {
        return {reinterpret_cast<const char*>(entry.utf8.bytes), entry.utf8.size};
    }
    return {entry.cp949.bytes, entry.cp949.size};
}

Encoding encoding_for_locale(const char* lc_all, const char* lc_ctype, const char* lang) {
    for (const char* setting : {lc_all, lc_ctype, lang}) {
        if (setting != nullptr && *setting != '\0') {
            return names_korean_legacy(setting) ? Encoding::cp949 : Encoding::utf8;
        }
    }
    return Encoding::utf8;
}
