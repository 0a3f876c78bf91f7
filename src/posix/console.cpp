// The console on Linux and other POSIX systems: the descriptors as they are,
// the locale's encoding, and the closing pause's one-key wait at a terminal.
#include "console_platform.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

void find_terminals(Console& console) {
    console.input_is_terminal = isatty(stdin_fd) != 0;
    console.output_is_terminal = isatty(stdout_fd) != 0;
    console.error_is_terminal = false; // standard error carries the locale's encoding either way
}

// Whether standard output and standard error are one file or one pipe.
bool error_joins_output() {
    struct stat output = {}, error = {};
    return fstat(stdout_fd, &output) == 0 && fstat(stderr_fd, &error) == 0 &&
           output.st_dev == error.st_dev && output.st_ino == error.st_ino;
}

// Standard output and standard error, terminal or not, carry the locale's
// encoding: a file is read back at the same terminal.
void choose_encodings(Console& console) {
    console.encoding =
        encoding_for_locale(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
    console.error_encoding = console.encoding;
    console.output.drain = drain_to_stdout;
}

void open_input(const Console&) {}

std::ptrdiff_t read_input(void* buffer, std::size_t size) { return read(stdin_fd, buffer, size); }

std::ptrdiff_t write_fd(int fd, const void* bytes, std::size_t size) {
    return write(fd, bytes, size);
}

void report_failure_line(const Console&, const char* line, std::size_t size) {
    write_all(stderr_fd, line, size);
}

// The closing pause. Its state lives in one struct, which its signal
// handlers share with it; the signals it takes, and what each does, are one
// table. The terminal is only ever set while this program has it (its
// process group is the terminal's foreground one): a resume in the
// background, as after Ctrl-Z and bg, leaves the shell's terminal alone.
namespace {

extern "C" void end_with_terminal_restored(int signal_number);
extern "C" void stop_with_terminal_restored(int signal_number);
extern "C" void take_up_the_wait(int signal_number);

struct Pause_signal {
    int number;
    void (*handler)(int);
    bool taken_if_ignored; // taken even where the program was started with it ignored
};

// The signals the pause takes. An ending signal gives the terminal back and
// ends the program as the signal would have; Ctrl-Z gives it back and stops;
// every resume takes up the wait whole. A signal that the program was
// started with ignored (nohup's SIGHUP, a shell's trap '') stays ignored, as
// at every other prompt; SIGCONT resumes the program all the same, so the
// pause takes it whatever it was.
constexpr Pause_signal pause_signals[] = {
    {SIGHUP, end_with_terminal_restored, false},   {SIGINT, end_with_terminal_restored, false},
    {SIGQUIT, end_with_terminal_restored, false},  {SIGTERM, end_with_terminal_restored, false},
    {SIGTSTP, stop_with_terminal_restored, false}, {SIGCONT, take_up_the_wait, true},
};

struct Pause_state {
    termios before;  // the terminal as the pause found it, given back however the pause ends
    termios one_key; // no echo, no Enter, no flow control: any key ends the wait
    // The one-key mode as the terminal holds it once set, whole: where the
    // terminal holds another at the end, another program set it meanwhile,
    // and its mode stays.
    termios as_set;
    // A line end and the prompt, in the console's encoding, as a resume
    // writes them after another program has had the terminal.
    char prompt_again[2 * text_block_size];
    std::size_t prompt_again_size;
    // Set before the one-key mode is set, cleared once the terminal is given
    // back: while it is clear, the terminal has no mode of this program's.
    volatile std::sig_atomic_t mode_set;
    // From the prompt's write until the key has come: only then is there a
    // wait for a resume to take up.
    volatile std::sig_atomic_t awaiting_key;
    struct sigaction previous[std::size(pause_signals)]; // what each signal had before
};

constinit Pause_state pause_state = {};

// Returns the action that runs `handler` with every one of the pause's
// signals held off, so that no handler runs inside another: a resume that
// comes behind an ending signal (timeout's SIGTERM, then SIGCONT) waits, and
// dies with the program, writing nothing.
struct sigaction action_of(void (*handler)(int)) {
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    for (const Pause_signal& taken : pause_signals) {
        sigaddset(&action.sa_mask, taken.number);
    }
    return action;
}

// Returns the set of the signals that stop or resume the program.
sigset_t stops_and_resumes() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    sigaddset(&set, SIGCONT);
    return set;
}

// Whether the terminal is this program's to set: its process group is the
// terminal's foreground one, or the terminal is not the program's
// controlling one, and so has no jobs to tell apart.
bool has_terminal() {
    const pid_t foreground = tcgetpgrp(stdin_fd);
    return foreground == getpgrp() || (foreground < 0 && errno == ENOTTY);
}

// Whether `a` and `b` are the same mode, in every flag and control char.
bool same_mode(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// Gives the terminal back as the pause found it, where this program may have
// set its mode, still has the terminal, and finds it in the one-key mode as
// it set it. A terminal in another mode was set by another program meanwhile
// (a shell's line editor, where the program's stop stopped another process
// alone and the shell took the terminal): its mode is that program's, and
// the pause's saved one would undo it.
void give_terminal_back() {
    termios now;
    if (pause_state.mode_set != 0 && has_terminal() && tcgetattr(stdin_fd, &now) == 0 &&
        same_mode(now, pause_state.as_set)) {
        tcsetattr(stdin_fd, TCSANOW, &pause_state.before);
    }
    pause_state.mode_set = 0;
}

// Sets the one-key mode, `when` as tcsetattr takes it, where the terminal is
// this program's; returns whether it was set.
bool set_one_key_mode(int when) {
    if (!has_terminal()) {
        return false;
    }
    pause_state.mode_set = 1;
    if (tcsetattr(stdin_fd, when, &pause_state.one_key) != 0) {
        return false;
    }
    // What the terminal holds may differ from what was asked, in a flag it
    // does not take: its own record is what give_terminal_back compares.
    if (tcgetattr(stdin_fd, &pause_state.as_set) != 0) {
        pause_state.as_set = pause_state.one_key;
    }
    return true;
}

// Whether `mode` is the one-key mode, in all that the pause sets of it.
bool is_one_key_mode(const termios& mode) {
    constexpr tcflag_t local = ICANON | ECHO;
    return (mode.c_lflag & local) == (pause_state.one_key.c_lflag & local) &&
           (mode.c_iflag & IXON) == (pause_state.one_key.c_iflag & IXON) &&
           mode.c_cc[VMIN] == pause_state.one_key.c_cc[VMIN] &&
           mode.c_cc[VTIME] == pause_state.one_key.c_cc[VTIME];
}

extern "C" void end_with_terminal_restored(int signal_number) {
    give_terminal_back();
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number); // held off until this handler returns, then ends the program
}

// Ctrl-Z: the shell gets its terminal back as it was. Where the program is
// its terminal's own command (xterm -e, ssh -t, a launcher), its process
// group is orphaned and the kernel drops the stop: the one-key mode is then
// set again at once, as the stop returns. A stop that did happen leaves its
// resume pending, held off here, for take_up_the_wait.
extern "C" void stop_with_terminal_restored(int) {
    const int saved_errno = errno;
    const bool had_mode = pause_state.mode_set != 0;
    give_terminal_back();
    std::signal(SIGTSTP, SIG_DFL);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    std::raise(SIGTSTP); // stops here until SIGCONT, unless the stop is dropped
    sigprocmask(SIG_BLOCK, &stop, nullptr);
    const struct sigaction stopping = action_of(stop_with_terminal_restored);
    sigaction(SIGTSTP, &stopping, nullptr);
    sigset_t pending;
    sigpending(&pending);
    if (had_mode && sigismember(&pending, SIGCONT) == 0) {
        set_one_key_mode(TCSANOW);
    }
    errno = saved_errno;
}

// Every resume while the key is awaited, whatever stopped the program (its
// own Ctrl-Z, or a SIGSTOP that nothing here sees), once the program has the
// terminal again: where another program has had the terminal meanwhile, and
// so has set its own modes and written to the screen, the one-key mode again,
// dropping what was typed while the program was stopped, and the prompt
// again on a line of its own. A resume after which the terminal still has
// the one-key mode (kill -CONT, with no stop before it) changes nothing; a
// resume in the background waits for the one to the foreground.
extern "C" void take_up_the_wait(int) {
    if (pause_state.awaiting_key == 0 || !has_terminal()) {
        return;
    }
    const int saved_errno = errno;
    termios now;
    const bool untouched =
        pause_state.mode_set != 0 && tcgetattr(stdin_fd, &now) == 0 && is_one_key_mode(now);
    if (!untouched && set_one_key_mode(TCSAFLUSH)) {
        write_all(stdout_fd, pause_state.prompt_again, pause_state.prompt_again_size);
    }
    errno = saved_errno;
}

// Takes each of pause_signals, keeping what was there.
void take_pause_signals() {
    for (std::size_t i = 0; i < std::size(pause_signals); ++i) {
        const Pause_signal& taken = pause_signals[i];
        sigaction(taken.number, nullptr, &pause_state.previous[i]);
        if (pause_state.previous[i].sa_handler != SIG_IGN || taken.taken_if_ignored) {
            const struct sigaction action = action_of(taken.handler);
            sigaction(taken.number, &action, nullptr);
        }
    }
}

// Gives each of pause_signals back what it had.
void restore_pause_signals() {
    for (std::size_t i = 0; i < std::size(pause_signals); ++i) {
        sigaction(pause_signals[i].number, &pause_state.previous[i], nullptr);
    }
}

// How long the input must stay quiet after the key before the pause ends: a
// paste reaches the terminal in pieces, and what arrives after the program
// has ended would be read by the shell. However long the input goes on, the
// pause ends after two to three seconds: time's whole seconds are enough
// here, and clock_gettime would add a symbol version that every start-up
// checks.
constexpr int quiet_ms = 100;
constexpr std::time_t drain_limit_s = 3;

// Reads and drops the terminal's input until none has come for quiet_ms.
void drop_input_until_quiet() {
    const std::time_t give_up = std::time(nullptr) + drain_limit_s;
    unsigned char dropped[256];
    pollfd input = {stdin_fd, POLLIN, 0};
    while (std::time(nullptr) < give_up) {
        const int ready = poll(&input, 1, quiet_ms);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0 || read(stdin_fd, dropped, sizeof dropped) <= 0) {
            break;
        }
    }
    if (has_terminal()) {
        tcflush(stdin_fd, TCIFLUSH);
    }
}

} // namespace

// Ctrl-D at a terminal is the shell's own way to end a program's input, and
// the terminal stays: the line is ended and the program ends at once.
bool typed_input_end_pauses() { return false; }

// Writes the prompt, then waits for one key press, without echo and without
// waiting for Enter, and leaves the terminal as it found it however the wait
// ends. Every key ends it, Ctrl-S and Ctrl-Q too, which the terminal would
// otherwise take as flow control. Keys typed before the prompt are dropped,
// and so is everything that arrives with or just after the key (the further
// bytes of an arrow key or a Hangul syllable, the rest of a paste), so that
// none reaches the shell afterwards. The terminal is in its one-key mode
// before the prompt shows: a key pressed as soon as it shows is the key, not
// typed ahead. The line is ended after the key.
//
// A stop or a resume that comes while the pause sets itself up waits until
// the prompt is out and the key awaited, so that it always finds the pause
// whole: there is no moment at which one is taken for nothing.
void wait_for_key(Console& console) {
    Byte_sink& output = console.output;
    put_text(output, Text::pause_prompt, console.encoding);
    if (tcgetattr(stdin_fd, &pause_state.before) != 0) {
        flush(output);
        return;
    }
    pause_state.one_key = pause_state.before;
    pause_state.one_key.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    pause_state.one_key.c_iflag &= ~static_cast<tcflag_t>(IXON);
    pause_state.one_key.c_cc[VMIN] = 1;
    pause_state.one_key.c_cc[VTIME] = 0;
    Byte_sink again = {pause_state.prompt_again, 0, sizeof pause_state.prompt_again, nullptr,
                       false};
    put_text(again, Text::line_end, console.encoding);
    put_text(again, Text::pause_prompt, console.encoding);
    pause_state.prompt_again_size = again.size;

    const sigset_t held = stops_and_resumes();
    sigset_t unheld;
    sigprocmask(SIG_BLOCK, &held, &unheld);
    take_pause_signals();
    // In the background (Ctrl-Z and bg before the pause began), the mode
    // waits for the resume to the foreground.
    const bool set_up = !has_terminal() || set_one_key_mode(TCSAFLUSH);
    if (set_up && flush(output)) {
        pause_state.awaiting_key = 1;
        sigprocmask(SIG_SETMASK, &unheld, nullptr);
        unsigned char key[64];
        while (read(stdin_fd, key, sizeof key) < 0 && errno == EINTR) {
        }
        sigprocmask(SIG_BLOCK, &held, nullptr);
        pause_state.awaiting_key = 0;
        sigprocmask(SIG_SETMASK, &unheld, nullptr);
        drop_input_until_quiet();
    } else {
        flush(output);
    }
    // The terminal first, then the signals: an ending signal in between still
    // finds it given back.
    give_terminal_back();
    restore_pause_signals();
    sigprocmask(SIG_SETMASK, &unheld, nullptr);
    if (!output.failed) {
        put_text(output, Text::line_end, console.encoding);
    }
}
