# Install rules for the program, its manual page and its documents; the Debian package and the source tarball made of them.
include(GNUInstallDirs)

install(TARGETS quillorn RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# What a user of any install wants beside the program: the README, the history
# of releases and the licence, as they are. They are components of their own,
# which the .deb leaves out: it carries the documents compressed as Debian
# wants them, and its copyright file holds the licence's text.
set(quillorn_documents README.md NEWS.md)
install(FILES ${quillorn_documents} DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT documents)
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT licence)

set(CPACK_PACKAGE_NAME quillorn)
# The same version the banner prints: CMake's project version, untouched.
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(QUILLORN_MAINTAINER "QUILLORN developers <quillorn@example.org>" CACHE STRING
    "Who the packages name as their maintainer, as \"Name <address>\"")
set(CPACK_PACKAGE_CONTACT "${QUILLORN_MAINTAINER}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
# Every package lands in the build directory, wherever cpack is started from.
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})
# The .deb is packed again with plain modes, which staging leaves to the
# umask, and with an Installed-Size counted from its entries, where CPack
# counts a directory's size on disk, which differs between ext4 and tmpfs.
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/repack.cmake)

# The source tarball: every file of the last commit under quillorn-VERSION/, as
# git archive packs it (owned by root, rw-r--r-- or rwxr-xr-x whatever the
# user's Git says, each file with the commit's time, line ends as
# .gitattributes says), then gzip with no name or time in its header.
# CPack's own source package would copy the work tree as it lies; its
# configuration goes under another name, which leaves the name to this target.
# A build directory configured by an older tree still holds the file by its
# usual name, which would keep the name reserved.
set(CPACK_SOURCE_OUTPUT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackSourceConfig-unused.cmake)
file(REMOVE ${PROJECT_BINARY_DIR}/CPackSourceConfig.cmake)
find_package(Git QUIET)
find_program(QUILLORN_GZIP gzip)
set(quillorn_tarball ${PROJECT_BINARY_DIR}/${PROJECT_NAME}-${PROJECT_VERSION}.tar)
set(quillorn_checkout_status 1)
if(GIT_FOUND)
  # Empty at the top of a work tree; inside another project's tree, the path to here.
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --show-prefix WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                  OUTPUT_VARIABLE quillorn_checkout_prefix OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
                  RESULT_VARIABLE quillorn_checkout_status)
endif()
if(QUILLORN_GZIP AND quillorn_checkout_status EQUAL 0 AND quillorn_checkout_prefix STREQUAL "")
  add_custom_target(package_source
    COMMAND ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} -c tar.umask=022 archive --format=tar
            --prefix=${PROJECT_NAME}-${PROJECT_VERSION}/ --output=${quillorn_tarball} HEAD
    COMMAND ${QUILLORN_GZIP} -9nf ${quillorn_tarball}
    COMMENT "Packing the last commit into ${quillorn_tarball}.gz"
    VERBATIM)
else()
  add_custom_target(package_source
    COMMAND ${CMAKE_COMMAND} -E echo "package_source packs a Git checkout of quillorn with git and gzip, and ${PROJECT_SOURCE_DIR} is none or one of them is missing"
    COMMAND ${CMAKE_COMMAND} -E false
    VERBATIM)
endif()

if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  find_program(QUILLORN_GZIP gzip REQUIRED)
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUILLORN_MAINTAINER}")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "sorted, duplicate-free word lists from any text")
  file(READ ${PROJECT_SOURCE_DIR}/cmake/debian/description CPACK_DEBIAN_PACKAGE_DESCRIPTION)
  string(STRIP "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}" CPACK_DEBIAN_PACKAGE_DESCRIPTION)
  # Depends is worked out from what the packed program links against: the shared
  # libraries of a dynamic build (libc alone), nothing at all for a static one.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # The package preset looks for what packing needs before it builds: without
  # dpkg-shlibdeps the .deb would declare no Depends, and CPack finds the
  # programs it strips with file.
  option(QUILLORN_DEB "Look for the tools that make the .deb at configure time" OFF)
  if(QUILLORN_DEB)
    quillorn_need_program(QUILLORN_DPKG_SHLIBDEPS dpkg-dev NAMES dpkg-shlibdeps)
    quillorn_need_program(QUILLORN_FILE file NAMES file)
  endif()

  # The manual page and the change log are compressed as Debian wants them:
  # at the best ratio, with no name or time stamp in the gzip header; and so
  # is a document over 4 kB, or a history of releases, as debhelper's
  # dh_compress chooses them. A document's size is read here, so a change to
  # it configures again.
  set(quillorn_compressed doc/quillorn.1 cmake/debian/changelog)
  set(quillorn_deb_documents "")
  foreach(document IN LISTS quillorn_documents)
    file(SIZE ${PROJECT_SOURCE_DIR}/${document} size)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${document})
    if(size GREATER 4096 OR document MATCHES "^(NEWS|changelog)")
      list(APPEND quillorn_compressed ${document})
      list(APPEND quillorn_deb_documents ${PROJECT_BINARY_DIR}/${document}.gz)
    else()
      list(APPEND quillorn_deb_documents ${PROJECT_SOURCE_DIR}/${document})
    endif()
  endforeach()
  set(quillorn_docs "")
  foreach(source IN LISTS quillorn_compressed)
    cmake_path(GET source FILENAME packed)
    string(APPEND packed .gz)
    add_custom_command(OUTPUT ${packed}
      COMMAND sh -c "\"$1\" -9n <\"$2\" >\"$3\"" sh ${QUILLORN_GZIP} ${PROJECT_SOURCE_DIR}/${source} ${packed}
      DEPENDS ${PROJECT_SOURCE_DIR}/${source}
      COMMENT "Compressing ${source}"
      VERBATIM)
    list(APPEND quillorn_docs ${PROJECT_BINARY_DIR}/${packed})
  endforeach()
  add_custom_target(quillorn_docs ALL DEPENDS ${quillorn_docs})

  install(FILES ${PROJECT_BINARY_DIR}/quillorn.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  # Debian's change log and machine-readable copyright belong to the .deb made
  # here and to no other install: a distribution's own package brings its own.
  # The .deb's documents are these, compressed or not as said above.
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright ${PROJECT_BINARY_DIR}/changelog.gz
                ${quillorn_deb_documents}
          DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
  set(CPACK_COMPONENTS_ALL Unspecified debian)
  # A stripped program still holds the compilers' notes in .comment and .note,
  # which Debian's own packaging removes as well.
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
                      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/quillorn\"
                      COMMAND_ERROR_IS_FATAL ANY)
    endif()")
else()
  install(FILES ${PROJECT_SOURCE_DIR}/doc/quillorn.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  # Any other target, such as a Windows cross build, gets a zip to unpack and run.
  include(${CMAKE_CURRENT_LIST_DIR}/package-windows.cmake)
endif()

include(CPack)
