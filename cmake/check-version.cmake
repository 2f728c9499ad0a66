# A test: the documents that carry the version and the release date carry the project's, which is written in CMakeLists.txt alone.
#   cmake -DVERSION=X.YY -DSOURCE=DIR -P cmake/check-version.cmake
# The manual page keeps its .TH line written out, so that man -l reads it in
# the tree; this holds it, the change logs and the README to the project.

cmake_policy(VERSION 3.25)
set(faults "")
function(fault text)
  set(faults "${faults}\n  ${text}" PARENT_SCOPE)
endfunction()

# Debian's change log: the newest entry is this version's, and its date (as
# "Mon, 21 Dec 2026 ...") is the release date the page gives.
file(STRINGS ${SOURCE}/cmake/debian/changelog changelog)
list(GET changelog 0 newest)
if(NOT newest MATCHES "^quillorn \\(${VERSION}\\) ")
  fault("cmake/debian/changelog: its newest entry is not version ${VERSION}: ${newest}")
endif()
set(released "")
foreach(line IN LISTS changelog)
  if(line MATCHES "^ -- .*>  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ")
    set(day ${CMAKE_MATCH_1})
    set(year ${CMAKE_MATCH_3})
    set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
    list(FIND months ${CMAKE_MATCH_2} month)
    math(EXPR month "${month} + 1")
    string(LENGTH "${month}" digits)
    string(LENGTH "${day}" day_digits)
    if(digits EQUAL 1)
      set(month 0${month})
    endif()
    if(day_digits EQUAL 1)
      set(day 0${day})
    endif()
    set(released ${year}-${month}-${day})
    break()
  endif()
endforeach()
if(NOT released)
  fault("cmake/debian/changelog: no trailer line with a date")
endif()

# The page's header: its date is the release's and its source names the version.
file(STRINGS ${SOURCE}/doc/quillorn.1 header REGEX "^\\.TH ")
if(NOT header STREQUAL ".TH QUILLORN 1 ${released} \"quillorn ${VERSION}\" \"User Commands\"")
  fault("doc/quillorn.1: the header is '${header}', not of version ${VERSION} released ${released}")
endif()

# NEWS.md opens with this version's heading.
file(STRINGS ${SOURCE}/NEWS.md news LIMIT_COUNT 1)
if(NOT news STREQUAL "# ${VERSION}")
  fault("NEWS.md: the first line is '${news}', not '# ${VERSION}'")
endif()

# Wherever the README names a version (the banner, a package's or an archive's
# file name, "version N.NN"), it is this one.
file(READ ${SOURCE}/README.md readme)
string(REGEX MATCHALL "(QUILLORN v|quillorn[-_]|[Vv]ersion )[0-9]+\\.[0-9]+" named "${readme}")
foreach(mention IN LISTS named)
  string(REGEX MATCH "[0-9]+\\.[0-9]+$" number "${mention}")
  if(NOT number STREQUAL VERSION)
    fault("README.md: names '${mention}', not version ${VERSION}")
  endif()
endforeach()

if(faults)
  message(FATAL_ERROR "not of the project's version ${VERSION}:${faults}")
endif()
message(STATUS "version ${VERSION}, released ${released}: the page, the change logs and the README agree")
