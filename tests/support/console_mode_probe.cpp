// Opens the console as the program does, then names the CRT mode that
// standard input is left in: "text" where it is typed at a console, in which
// Ctrl-Z then Enter ends it; "binary" where it is redirected, which reads
// every byte, 0x1A too.
#include <cstdio>

#include <fcntl.h>
#include <io.h>

#include "console.hpp"

int main() {
    open_console();
    const int mode = _setmode(0, _O_TEXT);
    std::printf("stdin=%s\n",
                mode == _O_TEXT ? "text" : mode == _O_BINARY ? "binary" : "neither");
    return 0;
}
