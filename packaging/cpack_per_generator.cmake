# Read by CPack for each generator: the Debian package installs under /usr
# with the dynamic program, the tarball holds the same tree under its top
# folder without the /usr, with the static program.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(program_component program)
elseif(CPACK_GENERATOR STREQUAL "TGZ")
  set(CPACK_PACKAGING_INSTALL_PREFIX "")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  set(program_component static_program)
endif()
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${CPACK_SIGHTCALC_BUILD_DIR};sightcalc;${program_component};/"
    "${CPACK_SIGHTCALC_BUILD_DIR};sightcalc;docs;/")
