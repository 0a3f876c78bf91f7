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

// The Revised Romanization of Korean for a syllable written alone: its
// initial consonant, its vowel and its final consonant, each in the order of
// Unicode's syllables, a final as it sounds at the end of a word.
constexpr const char* initials[19] = {"g",  "kk", "n", "d",  "tt", "r", "m", "b", "pp", "s",
                                      "ss", "",   "j", "jj", "ch", "k", "t", "p", "h"};
constexpr const char* vowels[21] = {"a",  "ae", "ya", "yae", "eo", "e",  "yeo",
                                    "ye", "o",  "wa", "wae", "oe", "yo", "u",
                                    "wo", "we", "wi", "yu",  "eu", "ui", "i"};
constexpr const char* finals[28] = {"",  "k",  "k", "k", "n", "n", "n", "t", "l", "k",
                                    "m", "l",  "l", "l", "p", "l", "m", "p", "p", "t",
                                    "t", "ng", "t", "t", "k", "t", "p", "t"};

// Called where a text cannot be spelt in Latin letters: being no constexpr
// function, it stops the build at the text's row, with its name in the
// compiler's message.
void text_has_a_character_other_than_ascii_and_hangul_syllables() {}
void text_in_latin_letters_is_longer_than_text_block_size() {}

// Returns `literal`, UTF-8, in a block, each Hangul syllable spelt in Latin
// letters as the Revised Romanization spells it alone, the rest as it is:
//   u8"발견거리=" -> "balgyeongeori="     u8"끝내기" -> "kkeutnaegi"
template <std::size_t size>
constexpr Text_block<char> latin_block_of(const char8_t (&literal)[size]) {
    Text_block<char> block{};
    const auto put = [&block](const char* letters) {
        for (; *letters != '\0'; ++letters) {
            if (block.size == text_block_size) {
                text_in_latin_letters_is_longer_than_text_block_size();
            }
            block.bytes[block.size++] = *letters;
        }
    };
    for (std::size_t i = 0; i + 1 < size;) {
        const unsigned lead = literal[i];
        if (lead < 0x80) {
            const char ascii[2] = {static_cast<char>(lead), '\0'};
            put(ascii);
            ++i;
            continue;
        }
        // U+AC00 to U+D7A3, three bytes: 1110xxxx 10xxxxxx 10xxxxxx.
        const unsigned code =
            i + 3 < size && (lead & 0xF0) == 0xE0
                ? (lead & 0x0F) << 12 | (literal[i + 1] & 0x3Fu) << 6 | (literal[i + 2] & 0x3Fu)
                : 0;
        if (code < 0xAC00 || code > 0xD7A3) {
            text_has_a_character_other_than_ascii_and_hangul_syllables();
        }
        const unsigned syllable = code - 0xAC00;
        put(initials[syllable / 588]);
        put(vowels[syllable / 28 % 21]);
        put(finals[syllable % 28]);
        i += 3;
    }
    return block;
}

struct Text_entry {
    Text text;
    Text_block<char> cp949;
    Text_block<char8_t> utf8;
    Text_block<char> latin;
};

#define TEXT_ENTRY(text, literal)                                                                  \
    { Text::text, block_of(literal), block_of(u8##literal), latin_block_of(u8##literal) }

// Each row names its enum Text, and the build checks that the rows follow the
// enum, so that a text added to one and not to the other, or out of its
// place, stops the build. A text longer than text_block_size bytes in any
// encoding stops it too, with the fix in block_of's message or the name of
// the function latin_block_of calls.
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

// Returns the encoding that a locale name asks for. Its codeset is what
// follows the first '.' up to a '@' modifier: EUC-KR, CP949 or UHC give code
// page 949, UTF-8 gives UTF-8, any other gives Latin letters. A name without
// a codeset gives code page 949 where it is a bare "ko_KR" or "korean", with
// or without a modifier, or is itself a Korean legacy codeset, as some
// systems send a bare codeset over ssh; UTF-8 otherwise. The C library's
// aliases for Korean (locale.alias) are taken as it takes them: "korean",
// "korean.euc" and "ko_KR" all stand for ko_KR.eucKR.
//   "ko_KR.EUC-KR" -> cp949      "ko_KR"            -> cp949
//   "ko_KR.cp949"  -> cp949      "ko_KR@x"          -> cp949
//   "korean"       -> cp949      "korean.euc"       -> cp949
//   "UHC"          -> cp949      "ko_KR.UTF-8"      -> utf8
//   "C"            -> utf8       "ko"               -> utf8
//   "en_US.utf8"   -> utf8       "en_US.ISO-8859-1" -> latin
//   "en_US."       -> utf8       "ru_RU.KOI8-R@x"   -> latin
Encoding encoding_of_locale(const char* locale) {
    const std::size_t name_size = std::strcspn(locale, ".@");
    const bool korean_alias = spells(locale, name_size, "korean");
    if (locale[name_size] != '.') {
        return spells(locale, name_size, "ko_kr") || korean_alias ||
                       is_korean_legacy_codeset(locale, name_size)
                   ? Encoding::cp949
                   : Encoding::utf8;
    }
    const char* const codeset = locale + name_size + 1;
    const std::size_t codeset_size = std::strcspn(codeset, "@");
    if (is_korean_legacy_codeset(codeset, codeset_size) ||
        (korean_alias && spells(codeset, codeset_size, "euc"))) {
        return Encoding::cp949;
    }
    return codeset_size == 0 || spells(codeset, codeset_size, "utf8") ? Encoding::utf8
                                                                      : Encoding::latin;
}

} // namespace

Text_bytes text_bytes(Text text, Encoding encoding) {
    const Text_entry& entry = texts[static_cast<std::size_t>(text)];
    switch (encoding) {
    case Encoding::utf8: return {reinterpret_cast<const char*>(entry.utf8.bytes), entry.utf8.size};
    case Encoding::latin: return {entry.latin.bytes, entry.latin.size};
    case Encoding::cp949: break;
    }
    return {entry.cp949.bytes, entry.cp949.size};
}

Encoding encoding_for_locale(const char* lc_all, const char* lc_ctype, const char* lang) {
    for (const char* setting : {lc_all, lc_ctype, lang}) {
        if (setting != nullptr && *setting != '\0') {
            return encoding_of_locale(setting);
        }
    }
    return Encoding::utf8;
}
