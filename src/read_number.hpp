// Whole numbers read from a byte source as scanf(" %d") reads them.
#pragma once

#include <cstdint>

#include "streams.hpp"

// Returns whether `c` is white space as the C locale's isspace has it.
inline bool is_space(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Returns the value of `c` as a decimal digit, or a value above 9 if it is
// none: unsigned, so that one comparison tells.
inline unsigned digit_of(unsigned char c) { return static_cast<unsigned>(c) - '0'; }

enum class Read_status {
    number,       // stored in the value
    not_a_number, // the offending byte is left unread; the value is unchanged
    end_of_input, // only white space was left; the value is unchanged
};

// Reads one whole number as scanf(" %d") would: skips white space, line ends
// included, then takes an optional sign and decimal digits, leaving the first
// byte after them unread. Digits whose value lies outside the 32-bit range are
// all taken and make the read not_a_number. A number of up to nine digits
// without a sign, whose end lies in the bytes already buffered, is read by a
// quick scan; every other input by read_number_in_general, from the same place.
//   " 42\n"        -> number 42, "\n" left
//   "-0007x"       -> number -7, "x" left
//   "+2147483647"  -> number 2147483647
//   "-2147483648"  -> number -2147483648
//   "2147483648 1" -> not_a_number, " 1" left
//   "--5"          -> not_a_number, "-5" left
//   "\n \n"        -> end_of_input
Read_status read_number(Byte_source& input, std::int32_t& value);

// Reads one whole number exactly as read_number does, byte by byte, with a
// check of the position and a refill where the buffered bytes run out.
Read_status read_number_in_general(Byte_source& input, std::int32_t& value);

// The quick half of read_number: takes a whole number of one to nine digits
// without a sign at `next`, after any white space, and returns true with
// `next` past its digits; else returns false, with `next` at the first byte
// that is not white space, for the general reader to take from there: a
// sign, ten digits or more, anything that begins no number, and digits or
// white space that run to `end`, which a refill may continue. Nine digits
// stay below 10^9 < 2^31, so the sum needs no clamp. Requires *end to be
// readable and neither white space nor a digit (Byte_source's sentinel): the
// scans stop there without checking the position at every byte, and a byte
// after a digit is always readable.
//   " 42\n" + sentinel      -> true, 42, "\n" left
//   "-5\n" + sentinel       -> false, "-5\n" left
//   " 1234567890 " + sentinel -> false, "1234567890 " left
//   "42" + sentinel         -> false: a refill may bring more digits
// Defined here, so that the menu loop takes it in line, its positions in
// registers.
inline bool take_short_number(const unsigned char*& next, const unsigned char* end,
                              std::int32_t& value) {
    const unsigned char* at = next;
    if (*at <= ' ') { // white space is all at or below it
        while (is_space(*at)) {
            ++at;
        }
        next = at;
    }
    std::uint32_t sum = digit_of(*at);
    if (sum > 9) {
        return false;
    }
    // Two digits a step after the first, up to nine in all, until a byte
    // that is no digit; `at` ends on it.
    for (int digits = 1;; digits += 2) {
        const std::uint32_t tens = digit_of(at[1]);
        if (tens > 9) {
            at += 1;
            break;
        }
        const std::uint32_t ones = digit_of(at[2]);
        if (ones > 9) {
            sum = sum * 10 + tens;
            at += 2;
            break;
        }
        sum = sum * 100 + tens * 10 + ones;
        at += 2;
        if (digits + 2 == 9) {
            if (digit_of(*++at) <= 9) {
                return false; // a tenth digit
            }
            break;
        }
    }
    if (at == end) {
        return false;
    }
    value = static_cast<std::int32_t>(sum);
    next = at;
    return true;
}
