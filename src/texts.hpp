// Every text the program shows, in the encodings it can show them in.
#pragma once

#include <cstddef>

enum class Text : unsigned char {
    menu,              // the three menu lines and the selection prompt
    sight_prompt,      // asks for the observer's own sight
    camouflage_prompt, // asks for the opponent's camouflage
    distance_label,    // stands before a detection distance
    bush_label,        // stands before a camouflage per bush
    line_end,          // a line feed, which Windows writes as CR LF
    pause_prompt,      // the closing pause, where the program writes it itself
    write_failed,      // stands before the reason a write failed, on standard error
    read_failed,       // stands before the reason a read failed, on standard error
};

enum class Encoding : unsigned char {
    cp949, // the Korean code page
    utf8,
    latin, // ASCII, each Hangul syllable in Latin letters: for a terminal of another codeset
};

// Every text is stored in a block of this many bytes, so that it can be copied
// in whole 16-byte pieces, which the compiler turns into a few moves where a
// copy of the text's own length would be a call.
inline constexpr std::size_t text_block_size = 80;

struct Text_bytes {
    const char* data; // readable for text_block_size bytes
    std::size_t size; // of which the text's own
};

// Returns the bytes of `text` in `encoding`; they are not NUL-terminated.
Text_bytes text_bytes(Text text, Encoding encoding);

// Returns the encoding for a terminal whose locale settings are these, as
// the first of LC_ALL, LC_CTYPE and LANG that is set and not empty names it:
// code page 949 for Korean's legacy encoding (a codeset EUC-KR, CP949 or UHC,
// or a bare "ko_KR", which is EUC-KR); Latin letters for any other codeset
// but UTF-8 (ISO-8859-1, KOI8-R...), whose terminal would take UTF-8's bytes
// 0x80-0x9F as control codes; UTF-8 otherwise. A locale that names no
// codeset, unset, "C" or "POSIX", says nothing of the terminal, and
// terminals today are UTF-8. Null stands for an unset variable.
//   (nullptr, nullptr, nullptr)             -> utf8
//   (nullptr, nullptr, "ko_KR.EUC-KR")      -> cp949
//   ("C", nullptr, "ko_KR.EUC-KR")          -> utf8
//   ("", "ko_KR.CP949", "ko_KR.UTF-8")      -> cp949
//   (nullptr, "C.UTF-8", "ko_KR.EUC-KR")    -> utf8
//   (nullptr, nullptr, "en_US.ISO-8859-1")  -> latin
//   (nullptr, nullptr, "en_US")             -> utf8
Encoding encoding_for_locale(const char* lc_all, const char* lc_ctype, const char* lang);
