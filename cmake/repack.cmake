# Run by CPack on the packages it made: packs each again so that its bytes depend on the files alone, not on the file system they were staged on.
cmake_policy(VERSION 3.25)

# CPack takes the tarball's entries in the order the file system lists a
# directory, and counts a directory's own size on disk in the .deb's
# Installed-Size; both differ between, say, ext4 and tmpfs.
set(epoch_options "")
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(epoch_options "--mtime=@$ENV{SOURCE_DATE_EPOCH}")
endif()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(package MATCHES "\\.tar\\.gz$")
    # The staged tree, names sorted, owned by root, then gzip with no name or time in its header.
    find_program(tar_program tar REQUIRED)
    find_program(gzip_program gzip REQUIRED)
    get_filename_component(top "${CPACK_TEMPORARY_DIRECTORY}" NAME)
    execute_process(
      COMMAND "${tar_program}" --sort=name --owner=0 --group=0 --numeric-owner --format=gnu ${epoch_options}
              -C "${CPACK_TEMPORARY_DIRECTORY}/.." -cf - "${top}"
      COMMAND "${gzip_program}" -9n
      OUTPUT_FILE "${package}"
      COMMAND_ERROR_IS_FATAL ANY)
  elseif(package MATCHES "\\.deb$")
    find_program(dpkg_deb_program dpkg-deb)
    if(NOT dpkg_deb_program)
      message(STATUS "dpkg-deb not found: ${package} keeps CPack's Installed-Size")
      continue()
    endif()
    set(tree "${CPACK_TOPLEVEL_DIRECTORY}/repack")
    file(REMOVE_RECURSE "${tree}")
    execute_process(COMMAND "${dpkg_deb_program}" -R "${package}" "${tree}" COMMAND_ERROR_IS_FATAL ANY)
    # Counted as dpkg-gencontrol counts: each file in KiB rounded up, every other entry 1 KiB.
    file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE "${tree}" "${tree}/*")
    set(kib 0)
    foreach(entry IN LISTS entries)
      if(entry MATCHES "^DEBIAN(/|$)")
        continue()
      endif()
      if(IS_DIRECTORY "${tree}/${entry}" OR IS_SYMLINK "${tree}/${entry}")
        math(EXPR kib "${kib} + 1")
      else()
        file(SIZE "${tree}/${entry}" bytes)
        math(EXPR kib "${kib} + (${bytes} + 1023) / 1024")
      endif()
    endforeach()
    file(READ "${tree}/DEBIAN/control" control)
    string(REGEX REPLACE "\nInstalled-Size: [0-9]+\n" "\nInstalled-Size: ${kib}\n" control "${control}")
    file(WRITE "${tree}/DEBIAN/control" "${control}")
    execute_process(COMMAND "${dpkg_deb_program}" --root-owner-group -Zgzip -z9 --build "${tree}" "${package}"
                    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE_RECURSE "${tree}")
  endif()
endforeach()
