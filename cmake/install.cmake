# Install rules for the program and its manual page, and the Debian package CPack makes of them.
include(GNUInstallDirs)

install(TARGETS quillorn RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/doc/quillorn.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_PACKAGE_NAME quillorn)
# The same version the banner prints: CMake's project version, untouched.
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turn a text into a sorted, duplicate-free word list")
set(CPACK_PACKAGE_DESCRIPTION "quillorn reads a text, picks out every word (a run of ASCII \
letters), sorts the words without regard to case, keeps one of each group that is equal ignoring case, \
and writes them one per line with CR LF line ends, ready for a DOS-style batch job.")
set(CPACK_PACKAGE_CONTACT "QUILLORN developers <quillorn@example.org>")
set(CPACK_STRIP_FILES ON)

if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # Depends is worked out from what the packed program links against: the shared
  # libraries of a dynamic build (libc alone), nothing at all for a static one.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  find_program(QUILLORN_DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(NOT QUILLORN_DPKG_SHLIBDEPS)
    message(STATUS "dpkg-shlibdeps not found (package dpkg-dev): a .deb made now would declare no Depends")
  endif()
else()
  # Any other target, such as a Windows cross build, gets a zip to unpack and run.
  include(${CMAKE_CURRENT_LIST_DIR}/package-windows.cmake)
endif()

include(CPack)
