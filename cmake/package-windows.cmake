# The Windows zip: quillorn.exe, its manual page as HTML, the README and the licence, at the root, text in CR LF.
set(CPACK_GENERATOR ZIP)

# The zip packs the component below alone, with no folder around it; cmake --install
# keeps the bin/ and share/man/ layout of every other build.
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL zip)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)

# Writes OUT in the build directory from the source file IN, through windows-text.cmake.
function(quillorn_zip_text in out)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/${in} -DOUT=${out} ${ARGN}
            -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/windows-text.cmake
    DEPENDS ${in} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/windows-text.cmake
    VERBATIM)
endfunction()

quillorn_zip_text(README.md README.txt)
quillorn_zip_text(LICENSE LICENSE.txt)
find_program(QUILLORN_MANDOC mandoc)
if(QUILLORN_MANDOC)
  quillorn_zip_text(doc/quillorn.1 quillorn.html -DMANDOC=${QUILLORN_MANDOC})
  add_custom_target(quillorn_zip_text ALL DEPENDS README.txt LICENSE.txt quillorn.html)
else()
  # The program still builds; making the zip then fails on the missing page.
  message(STATUS "mandoc not found (package mandoc): no quillorn.html, so no zip")
  add_custom_target(quillorn_zip_text ALL DEPENDS README.txt LICENSE.txt)
endif()

install(TARGETS quillorn RUNTIME DESTINATION . COMPONENT zip EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_BINARY_DIR}/README.txt ${PROJECT_BINARY_DIR}/LICENSE.txt ${PROJECT_BINARY_DIR}/quillorn.html
        DESTINATION . COMPONENT zip EXCLUDE_FROM_ALL)
