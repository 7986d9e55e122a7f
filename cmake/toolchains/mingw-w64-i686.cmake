# Cross-build for 32-bit Windows (x86) with Debian's MinGW-w64, tested under
# the 32-bit Wine of Debian's i386 architecture (wine32:i386).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(MINGW_TRIPLE i686-w64-mingw32)
set(MINGW_WINE_LOADER /usr/lib/wine/wine)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
