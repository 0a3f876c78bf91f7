// The menu loop over any pair of streams: the whole dialogue of the calculator
// without the console around it.
#pragma once

#include "streams.hpp"
#include "texts.hpp"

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
