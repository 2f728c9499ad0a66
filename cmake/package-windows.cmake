# The Windows zip: quillorn.exe, its manual page as HTML, the README and the licence, at the root, text in CR LF.
set(CPACK_GENERATOR ZIP)

# The zip packs the component below alone, with no folder around it; cmake --install
# keeps the bin/ and share/man/ layout of every other build.
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL zip)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)

# The README for Windows users and the licence, in CR LF; configure_file makes
# them again whenever their sources change.
configure_file(doc/windows/README.txt README.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(LICENSE LICENSE.txt @ONLY NEWLINE_STYLE CRLF)

find_program(QUILLORN_MANDOC mandoc)
if(QUILLORN_MANDOC)
  set(manual_script ${CMAKE_CURRENT_LIST_DIR}/windows-manual.cmake)
  add_custom_command(OUTPUT quillorn.html
    COMMAND ${CMAKE_COMMAND} -DMANDOC=${QUILLORN_MANDOC} -DIN=${PROJECT_SOURCE_DIR}/doc/windows/quillorn.1
            -DSTYLE=${PROJECT_SOURCE_DIR}/doc/windows/manual.css -DOUT=quillorn.html -P ${manual_script}
    DEPENDS doc/windows/quillorn.1 doc/windows/manual.css ${manual_script}
    VERBATIM)
  add_custom_target(quillorn_manual_html ALL DEPENDS quillorn.html)
else()
  # The program still builds; making the zip then fails on the missing page.
  message(STATUS "mandoc not found (package mandoc): no quillorn.html, so no zip")
endif()

install(TARGETS quillorn RUNTIME DESTINATION . COMPONENT zip EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_BINARY_DIR}/README.txt ${PROJECT_BINARY_DIR}/LICENSE.txt ${PROJECT_BINARY_DIR}/quillorn.html
        DESTINATION . COMPONENT zip EXCLUDE_FROM_ALL)
