// The yardstick: the same menu loop as a typical author writes it, with scanf
// and printf on each text. It is built with the calculator's compiler and
// flags, and leaves out the closing pause, which on Linux would only start a
// shell that has no pause command.
#include <cstdio>

#include "visibility.hpp"

int main() {
    int choice = 0;
    int sight = 0;
    int camouflage = 0;
    for (;;) {
        std::printf("\n1:발견거리\n");
        std::printf("2:수풀위장력\n");
        std::printf("3=끝내기\n");
        std::printf("유형선택:");
        std::scanf(" %d", &choice);
        if (choice == 1) {
            std::printf("본인시야:");
            std::scanf(" %d", &sight);
            std::printf("상대위장:");
            std::scanf(" %d", &camouflage);
            std::printf("발견거리=%lf\n", detection_distance(sight, camouflage));
        } else if (choice == 2) {
            std::printf("본인시야:");
            std::scanf(" %d", &sight);
            std::printf("수풀하나당 위장력 %lf\n", camouflage_per_bush(sight));
        } else if (choice == 3) {
            break;
        }
    }
    return 0;
}
