# IBM Z Linux (Debian's s390x), the big-endian target, tests under qemu-user.
set(sightcalc_triplet s390x-linux-gnu)
set(sightcalc_qemu qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux_cross.cmake)
