// The program's one door to the terminal: standard input and output as the
// streams of the menu loop, and everything the platform does around them.
#pragma once

#include "streams.hpp"
#include "texts.hpp"

struct Console {
    Byte_source input;
    Byte_sink output;
    Encoding encoding;       // what standard output is given
    Encoding error_encoding; // what standard error is given
};

// Sets up standard input and output: output to a terminal is written out
// before every wait for input, other output is fully buffered; a UTF-8
// byte-order mark at the head of the input is passed over.
Console& open_console();

// The closing pause after item 3: waits for one key press where the user can
// give one and sees the prompt, so that a console window stays open until
// then; with the output redirected it returns at once.
void pause_console(Console& console);

// At the end of the input, ends the line of a terminal's last prompt.
void end_console_line(Console& console);

// Writes out the rest of the output and returns the exit status: 0, or 1 with
// one line on standard error when some output could not be written.
int close_console(Console& console);
