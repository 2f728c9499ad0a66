# Run by CPack on the staged files before it packs them: the source tarball keeps only what Git tracks, and every package gets plain permissions.
cmake_policy(VERSION 3.25)
set(staged "${CPACK_TEMPORARY_DIRECTORY}")

# A source package is staged from the source tree itself. Where that tree is a
# Git work tree of its own, whatever Git does not track (editor files, notes,
# a build directory of another name) stays out of the tarball.
if(CPACK_INSTALLED_DIRECTORIES AND CPACK_QUILLORN_SOURCE_DIR)
  find_program(git_program git)
  if(git_program)
    execute_process(COMMAND "${git_program}" rev-parse --show-toplevel
                    WORKING_DIRECTORY "${CPACK_QUILLORN_SOURCE_DIR}"
                    OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status ERROR_QUIET)
    file(REAL_PATH "${CPACK_QUILLORN_SOURCE_DIR}" source)
    if(status EQUAL 0 AND top STREQUAL source)
      execute_process(COMMAND "${git_program}" -c core.quotePath=off ls-files
                      WORKING_DIRECTORY "${CPACK_QUILLORN_SOURCE_DIR}"
                      OUTPUT_VARIABLE tracked COMMAND_ERROR_IS_FATAL ANY)
      string(REPLACE "\n" ";" tracked "${tracked}")
      file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${staged}" "${staged}/*")
      foreach(file IN LISTS files)
        if(NOT file IN_LIST tracked)
          message(STATUS "not tracked by Git, left out: ${file}")
          file(REMOVE "${staged}/${file}")
        endif()
      endforeach()
      # Directories that held only untracked files go too, deepest first.
      file(GLOB_RECURSE directories LIST_DIRECTORIES true RELATIVE "${staged}" "${staged}/*")
      list(SORT directories ORDER DESCENDING)
      foreach(directory IN LISTS directories)
        if(IS_DIRECTORY "${staged}/${directory}")
          file(GLOB entries "${staged}/${directory}/*" "${staged}/${directory}/.*")
          if(NOT entries)
            file(REMOVE_RECURSE "${staged}/${directory}")
          endif()
        endif()
      endforeach()
    endif()
  endif()
endif()

# The packed modes must not depend on the umask of whoever checked out or
# built: rw-r--r--, and rwxr-xr-x for directories and programs.
execute_process(COMMAND chmod -R u=rwX,go=rX "${staged}" COMMAND_ERROR_IS_FATAL ANY)
