// The menu loop over any pair of streams: the whole dialogue of the calculator
// without the console around it.
#pragma once

#include <cstdint>

#include "streams.hpp"
#include "texts.hpp"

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

enum class Session_end {
    quit,          // the quit item was chosen
    end_of_input,  // the input ended at a read
    output_failed, // the output could not be written
};

// Runs the menu loop: writes the menu, reads a choice, asks for the values of
// the chosen item and writes its result, until the quit item, the end of the
// input or a failed write; any other number brings the menu back. A line
// that holds no number where one is asked for is dropped and its prompt
// written again. Texts are written in `encoding`.
Session_end run_session(Byte_source& input, Byte_sink& output, Encoding encoding);
