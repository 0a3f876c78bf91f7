# 32-bit x86 Linux (Debian's i386). A 64-bit x86 kernel runs its programs
# natively; the cross C library's own loader starts them, so that the build
# machine needs no i386 packages.
set(sightcalc_triplet i686-linux-gnu)
set(sightcalc_emulator /usr/${sightcalc_triplet}/lib/ld-linux.so.2 --library-path
    /usr/${sightcalc_triplet}/lib)
include(${CMAKE_CURRENT_LIST_DIR}/linux_cross.cmake)
