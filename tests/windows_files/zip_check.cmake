# Builds the Windows zip with CPack into a folder of its own and checks what a
# Windows user unpacks: README.txt at the top of the tree, with CRLF line ends
# throughout and naming every program and the DLL, the four files in bin,
# and no gzipped manual page anywhere.
#
#   cmake -DCPACK=<cpack> -DCONFIG=<build>/CPackConfig.cmake -DWORK=<folder>
#         -P zip_check.cmake
cmake_minimum_required(VERSION 3.20)

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/unpacked)
execute_process(COMMAND ${CPACK} -G ZIP --config ${CONFIG} -B ${WORK}
  OUTPUT_VARIABLE log ERROR_VARIABLE log RESULT_VARIABLE status)
file(GLOB zips ${WORK}/*.zip)
list(LENGTH zips count)
if(NOT status EQUAL 0 OR NOT count EQUAL 1)
  message(FATAL_ERROR "cpack -G ZIP made no zip file:\n${log}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${zips} WORKING_DIRECTORY ${WORK}/unpacked
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot unpack ${zips}")
endif()

set(failed FALSE)
macro(fail message)
  message(SEND_ERROR "${message}")
  set(failed TRUE)
endmacro()

# The zip holds one folder (dedoda-<version>-win64 or -win32) with the tree.
file(GLOB tops LIST_DIRECTORIES true ${WORK}/unpacked/*)
list(LENGTH tops count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "the zip holds ${count} top-level entries, not one folder: ${tops}")
endif()
set(top ${tops})

foreach(file bin/orvixup.exe bin/orvixinfo.exe bin/orvixsim.exe bin/dedoda.dll)
  if(NOT EXISTS ${top}/${file})
    fail("the zip has no ${file}")
  endif()
endforeach()

if(NOT EXISTS ${top}/README.txt)
  fail("the zip has no README.txt beside bin")
else()
  # As bytes: file(READ) as text drops carriage returns.
  file(READ ${top}/README.txt bytes HEX)
  string(REGEX REPLACE "(..)" "\\1 " bytes "${bytes}")
  string(REGEX MATCHALL "0d 0a " crlf "${bytes}")
  string(REGEX MATCHALL "0a " lf "${bytes}")
  string(REGEX MATCHALL "0d " cr "${bytes}")
  list(LENGTH crlf crlf)
  list(LENGTH lf lf)
  list(LENGTH cr cr)
  if(crlf EQUAL 0 OR NOT lf EQUAL crlf OR NOT cr EQUAL crlf)
    fail("README.txt has line ends other than CRLF (${crlf} CRLF, ${lf} LF, ${cr} CR)")
  endif()
  file(READ ${top}/README.txt readme)
  foreach(name orvixup.exe orvixinfo.exe orvixsim.exe dedoda.dll KX_SIM_NAMESPACE "orvixsim: ready")
    string(FIND "${readme}" "${name}" at)
    if(at LESS 0)
      fail("README.txt does not mention ${name}")
    endif()
  endforeach()
endif()

file(GLOB_RECURSE gzipped RELATIVE ${top} ${top}/*.gz)
if(gzipped)
  fail("the zip holds gzipped files: ${gzipped}")
endif()

if(failed)
  message(FATAL_ERROR "zip check failed")
endif()
file(REMOVE_RECURSE ${WORK})
