# Cross-builds the tool for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64).
#   cmake --preset windows   or   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake ...
# The executable is linked statically, so it needs nothing beyond KERNEL32.DLL and msvcrt.dll.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VORAHEAD_MINGW_TRIPLE x86_64-w64-mingw32)
# The win32 thread model needs no winpthread DLL, not even for the C++ runtime; the plain
# name is the one Debian's alternatives pick when the suffixed one is not there.
find_program(CMAKE_C_COMPILER NAMES ${VORAHEAD_MINGW_TRIPLE}-gcc-win32 ${VORAHEAD_MINGW_TRIPLE}-gcc)
find_program(CMAKE_CXX_COMPILER NAMES ${VORAHEAD_MINGW_TRIPLE}-g++-win32 ${VORAHEAD_MINGW_TRIPLE}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${VORAHEAD_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
