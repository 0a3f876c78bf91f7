// The stdio yardstick: the same menu loop as a typical author writes it, with
// scanf and printf on each text. It is built with the calculator's compiler
// and flags, and leaves out the closing pause, which on Linux would only start
// a shell that has no pause command.
#include <cstdio>

#include "support/texts.hpp"
#include "visibility.hpp"

int main() {
    int choice = 0;
    int sight = 0;
    int camouflage = 0;
    for (;;) {
        std::printf("%s", expected::menu);
        std::scanf(" %d", &choice);
        if (choice == expected::distance_item) {
            std::printf("%s", expected::sight_prompt);
            std::scanf(" %d", &sight);
            std::printf("%s", expected::camouflage_prompt);
            std::scanf(" %d", &camouflage);
            std::printf("%s%lf\n", expected::distance_label, detection_distance(sight, camouflage));
        } else if (choice == expected::bush_item) {
            std::printf("%s", expected::sight_prompt);
            std::scanf(" %d", &sight);
            std::printf("%s%lf\n", expected::bush_label, camouflage_per_bush(sight));
        } else if (choice == expected::quit_item) {
            break;
        }
    }
    return 0;
}
