# Cross build for Linux on another architecture with Debian's cross compilers
# (g++-TRIPLET), included by a toolchain file that sets sightcalc_triplet and
# either sightcalc_qemu, the qemu-user program that runs the target's
# programs, or sightcalc_emulator, the whole command that does.
# CMAKE_SYSTEM_PROCESSOR stays unset: the build decides everything from what
# the compiler targets.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${sightcalc_triplet}-gcc)
set(CMAKE_CXX_COMPILER ${sightcalc_triplet}-g++)
if(DEFINED sightcalc_qemu)
  # The cross C library's loader with its own libraries, ahead of the
  # build machine's library cache: where the target's libc is installed as
  # well (libc6:arm64), a loader of one release with a libc of another hangs
  # at the first thread.
  set(sightcalc_emulator ${sightcalc_qemu} -L /usr/${sightcalc_triplet}
      -E LD_LIBRARY_PATH=/usr/${sightcalc_triplet}/lib)
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${sightcalc_emulator})

set(CMAKE_FIND_ROOT_PATH /usr/${sightcalc_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
