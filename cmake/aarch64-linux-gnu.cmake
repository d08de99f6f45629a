# Cross-builds for 64-bit ARM Linux with Debian's cross compiler (g++-aarch64-linux-gnu); the
# programs and tests run under qemu-user (qemu-aarch64), which CMake and CTest call for them.
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake ...   (see .ci/steps/45-arm64.sh)
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(VORAHEAD_ARM_TRIPLE aarch64-linux-gnu)
find_program(CMAKE_C_COMPILER NAMES ${VORAHEAD_ARM_TRIPLE}-gcc)
find_program(CMAKE_CXX_COMPILER NAMES ${VORAHEAD_ARM_TRIPLE}-g++)
find_program(VORAHEAD_QEMU_AARCH64 NAMES qemu-aarch64 qemu-aarch64-static)
if(VORAHEAD_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VORAHEAD_QEMU_AARCH64} -L /usr/${VORAHEAD_ARM_TRIPLE})
endif()

# The target's libraries: the cross compiler's own, and what was built for it under the prefix
# path (GoogleTest).
set(CMAKE_FIND_ROOT_PATH /usr/${VORAHEAD_ARM_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
