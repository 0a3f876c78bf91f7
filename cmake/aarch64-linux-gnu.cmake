# 64-bit Arm Linux (Debian's arm64), tests under qemu-user (package qemu-user).
set(sightcalc_triplet aarch64-linux-gnu)
set(sightcalc_qemu qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux_cross.cmake)
