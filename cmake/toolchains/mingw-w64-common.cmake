# Shared part of the MinGW-w64 toolchain files: set MINGW_TRIPLE and
# MINGW_WINE_LOADER, then include this file.
#
# The -posix compilers: the default -win32 thread model has no std::thread or
# std::mutex. Programs and the DLL link the C and C++ runtimes statically, so
# they need nothing beside them but Windows' own DLLs. Libraries, headers and
# packages are looked up only below /usr/<triple> (never the host's).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLE}-g++-posix)
set(CMAKE_ASM_COMPILER ${MINGW_TRIPLE}-gcc-posix)
set(CMAKE_RC_COMPILER ${MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# Tests (add_test, gtest_discover_tests) run through Wine's loader, not the
# /usr/bin/wine script: the script exits 0 when the program was killed.
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR AND EXISTS ${MINGW_WINE_LOADER})
  set(CMAKE_CROSSCOMPILING_EMULATOR ${MINGW_WINE_LOADER})
endif()
