# What `cmake --install` puts where, and the packages CPack makes of it: on
# Linux a Debian package and a tarball of the same tree, on Windows a zip of
# one flat folder. Every archive is reproducible: scripts/release.sh sets
# SOURCE_DATE_EPOCH, which CPack's archives take as the time of every member,
# and the zip's extended times too.
include(GNUInstallDirs)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(SIGHTCALC_MAINTAINER "the sightcalc authors <sightcalc@example.org>"
    CACHE STRING "Maintainer of the Debian package, and signer of its changelog")
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR "the sightcalc authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Korean console calculator for sight and camouflage")
set(CPACK_STRIP_FILES ON)
set(CPACK_ARCHIVE_THREADS 1) # one compressor stream: the same bytes on any machine

if(WIN32)
  install(TARGETS sightcalc RUNTIME DESTINATION .)
  install(FILES packaging/README.txt DESTINATION .)
  # Notepad of older Windows shows LF-only text on one line.
  configure_file(LICENSE ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-win32)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  set(release_artifacts ${CPACK_PACKAGE_FILE_NAME}.zip)
else()
  # The Debian package holds the dynamic program (component program), the
  # tarball the static one (static_program), which a plain install leaves out.
  install(TARGETS sightcalc RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
  if(TARGET sightcalc_static)
    install(TARGETS sightcalc_static RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
            COMPONENT static_program EXCLUDE_FROM_ALL)
  endif()

  # configure_gzipped(SOURCE OUTPUT): OUTPUT.gz, made at build time from
  # SOURCE with the version filled in and compressed as Debian wants it:
  # gzip -n stores neither name nor time.
  set(gzipped_docs)
  function(configure_gzipped source output)
    configure_file(${source} ${output} @ONLY)
    add_custom_command(OUTPUT ${output}.gz
      COMMAND gzip -n -9 -f -k ${output}
      DEPENDS ${output}
      COMMENT "Compressing ${source}")
    set(gzipped_docs ${gzipped_docs} ${output}.gz PARENT_SCOPE)
  endfunction()

  set(man ${CMAKE_CURRENT_BINARY_DIR}/man)
  set(changelog ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog)
  configure_gzipped(packaging/man/sightcalc.1 ${man}/sightcalc.1)
  configure_gzipped(packaging/man/ko/sightcalc.1 ${man}/ko/sightcalc.1)
  configure_gzipped(packaging/debian/changelog ${changelog})
  add_custom_target(gzipped_docs ALL DEPENDS ${gzipped_docs})

  install(FILES ${man}/sightcalc.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT docs)
  install(FILES ${man}/ko/sightcalc.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/ko/man1
          COMPONENT docs)
  # The licence also as Debian's machine-readable copyright file.
  install(FILES README.md LICENSE packaging/debian/copyright ${changelog}.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT docs)

  # The architecture is the compiler's target (aarch64-linux-gnu gives the
  # tarball's linux-aarch64 and the package's arm64), never the host's.
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpmachine OUTPUT_VARIABLE target_triplet
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX REPLACE "-.*" "" target_cpu ${target_triplet})
  find_program(SIGHTCALC_DPKG_ARCHITECTURE dpkg-architecture)
  if(SIGHTCALC_DPKG_ARCHITECTURE)
    execute_process(COMMAND ${SIGHTCALC_DPKG_ARCHITECTURE} -t${target_triplet} -qDEB_HOST_ARCH
                    OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
  endif()

  set(CPACK_GENERATOR DEB TGZ)
  set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack_per_generator.cmake)
  set(CPACK_SIGHTCALC_BUILD_DIR ${CMAKE_BINARY_DIR})
  set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-linux-${target_cpu})
  set(release_artifacts ${CPACK_PACKAGE_FILE_NAME}.tar.gz)
  if(CPACK_DEBIAN_PACKAGE_ARCHITECTURE) # else no Debian package: dpkg-dev is missing
    set(CPACK_DEBIAN_FILE_NAME
        ${PROJECT_NAME}_${PROJECT_VERSION}_${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}.deb)
    list(PREPEND release_artifacts ${CPACK_DEBIAN_FILE_NAME})
  endif()
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  if(CMAKE_CROSSCOMPILING)
    # dpkg-shlibdeps finds the target's C library where Debian's multiarch
    # package of it lives (libc6:arm64), and takes its Depends from there.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS /usr/lib/${target_triplet})
  endif()
  set(CPACK_DEBIAN_PACKAGE_SECTION math)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${SIGHTCALC_MAINTAINER})
  # CPack puts the summary above it as the synopsis line.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "An exact console calculator for a visibility model, in which an observer
with a sight value looks for an opponent with a camouflage value. Its menu,
in Korean, gives the detection distance and the camouflage per bush, with
six decimals rounded from the exact binary result. Texts are written in
UTF-8 or in code page 949, as the locale asks.")
endif()

# The names of what `cpack` makes here, one a line, for scripts/release.sh
# and the checks that take them up.
list(JOIN release_artifacts "\n" release_artifact_lines)
file(WRITE ${CMAKE_BINARY_DIR}/release-artifacts.txt "${release_artifact_lines}\n")

include(CPack)
