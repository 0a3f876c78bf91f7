// The program's one door to the terminal: standard input and output as the
// streams of the menu loop, and everything the platform does around them.
#pragma once

#include "streams.hpp"
#include "texts.hpp"

// The program's standard streams, and all that the console keeps of them.
struct Console {
    Byte_source input;
    Byte_sink output;
    Encoding encoding;       // what standard output is given
    Encoding error_encoding; // what standard error is given
    bool input_is_terminal;
    bool output_is_terminal;
    bool error_is_terminal;
    bool input_started;    // once the first bytes of the input are read
    Input_form input_form; // as the input's byte-order mark tells
    int odd_byte = -1;     // of UTF-16 input, the first half of a unit yet to come
    int output_error;      // errno of the write that failed
    int input_error;       // errno of the read that failed, 0 while none has
};

// Sets up standard input and output: what waits in the output is written out
// before every read of the input, and output is otherwise fully buffered. A
// byte-order mark at the head of the input is passed over: UTF-8's, and
// UTF-16's in either byte order, whose text is then read as the numbers and
// lines it holds.
Console& open_console();

// The closing pause after the quit item: waits for one key press where the
// user can give one and sees the prompt, so that a console window stays open
// until then; with the output redirected it returns at once.
void pause_console(Console& console);

// At the end of the input, ends the line of a terminal's last prompt, and of
// the last prompt that a failed read's line on standard error would follow
// into the same file or pipe (nohup's file, 2>&1).
void end_console_line(Console& console);

// At the end of the input: where the platform's console ends typed input
// with a key that a user may press by reflex and a window closes with the
// program (Ctrl-Z and Enter at a Windows console, where Ctrl-Z is Undo to
// its users), the closing pause, as after the quit item, so that the window
// stays until a key; otherwise, and for input that is not typed or that
// could not be read, end_console_line.
void end_console_input(Console& console);

// Writes out the rest of the output and returns the exit status: 0, or 1 with
// one line on standard error when some output could not be written or, that
// failing, when a read of the input failed (the end of the input is no
// failure).
int close_console(Console& console);
