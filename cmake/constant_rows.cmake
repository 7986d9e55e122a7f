# Writes the rows of one table from one `@name` group of the public header,
# so that each constant is written once: in dedoda.h, with its number and its
# documentation. Run as a script (cmake -P), so it works wherever cmake does.
#
#   -DHEADER=<dedoda.h>  -DGROUP=<title after @name>  -DOUTPUT=<file.inc>
#   -DROW=<macro>        each `#define NAME ...` of the group becomes
#                        `    ROW(NAME),`; with -DWITH_TEXT=ON it becomes
#                        `    ROW(NAME, "text"),` where text is the
#                        constant's own `/**< text */` comment.
#
# The group runs from its `@name` line to the next `@}`. A group that yields
# no row, or (WITH_TEXT) a constant without a comment, stops the build.
foreach(var HEADER GROUP OUTPUT ROW)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "constant_rows: ${var} is not set")
  endif()
endforeach()

file(STRINGS "${HEADER}" lines)
set(in_group FALSE)
set(rows "")
set(count 0)
foreach(line IN LISTS lines)
  if(NOT in_group)
    if(line MATCHES "@name ${GROUP}$")
      set(in_group TRUE)
    endif()
    continue()
  endif()
  if(line MATCHES "@}")
    break()
  endif()
  if(NOT line MATCHES "^#define (KX_[A-Z0-9_]+) ")
    continue()
  endif()
  set(name "${CMAKE_MATCH_1}")
  if(WITH_TEXT)
    if(NOT line MATCHES "/\\*\\*< (.*) \\*/$")
      message(FATAL_ERROR "constant_rows: ${name} in \"${GROUP}\" has no /**< text */")
    endif()
    set(text "${CMAKE_MATCH_1}")
    string(REPLACE "\\" "\\\\" text "${text}")
    string(REPLACE "\"" "\\\"" text "${text}")
    string(APPEND rows "    ${ROW}(${name}, \"${text}\"),\n")
  else()
    string(APPEND rows "    ${ROW}(${name}),\n")
  endif()
  math(EXPR count "${count} + 1")
endforeach()

if(count EQUAL 0)
  message(FATAL_ERROR "constant_rows: no constants in group \"${GROUP}\" of ${HEADER}")
endif()

set(content "// Generated from dedoda.h (group \"${GROUP}\"); edit the header, not this file.\n${rows}")
# Rewrite only on change, so that an edit elsewhere in the header rebuilds
# nothing that includes this file.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
  if(old STREQUAL content)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${content}")
