// The calculator's entry: the menu loop on the console.
#include "console.hpp"
#include "session.hpp"

// Runs the calculator on standard input and output until the quit item or the
// end of the input, and returns the exit status.
int run_menu() {
    Console& console = open_console();
    switch (run_session(console.input, console.output, console.encoding)) {
    case Session_end::quit: pause_console(console); break;
    case Session_end::end_of_input: end_console_input(console); break;
    case Session_end::output_failed: break;
    }
    return close_console(console);
}

int main() { return run_menu(); }
