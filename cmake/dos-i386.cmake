# Toolchain for the DOS program: clang in 16-bit mode for a 386, no C library, linked by ld.lld
# with the program's own linker script. Debian's clang, lld and binutils are all it needs.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)

set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_ASM_COMPILER clang)
set(CMAKE_CXX_COMPILER_TARGET i386-pc-linux-gnu)
set(CMAKE_ASM_COMPILER_TARGET i386-pc-linux-gnu)
find_program(VORAHEAD_DOS_LINKER NAMES ld.lld ld.lld-14 REQUIRED)
find_program(CMAKE_OBJCOPY NAMES objcopy llvm-objcopy REQUIRED)
# The compiler checks link a test program; there is nothing to link it with yet.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(VORAHEAD_DOS_CODE_FLAGS
    "-m16 -march=i386 -ffreestanding -fno-exceptions -fno-rtti -fno-pic \
-fno-asynchronous-unwind-tables -fno-threadsafe-statics -fno-stack-protector -nostdlib")
set(CMAKE_CXX_FLAGS_INIT "${VORAHEAD_DOS_CODE_FLAGS}")
set(CMAKE_ASM_FLAGS_INIT "-m16")
set(CMAKE_CXX_FLAGS_RELEASE_INIT "-Os")
set(CMAKE_CXX_FLAGS_MINSIZEREL_INIT "-Os")

# Header-only parts of the host's C++ library (<array>, <cstdint>) work for this target once
# their include paths are given; the i386 C library package is not installed (it would replace
# the machine's C library), and platform/dos/include stands in for the one file it would add.
file(GLOB _vorahead_cxx_dirs LIST_DIRECTORIES true /usr/include/c++/[0-9]*)
if(_vorahead_cxx_dirs)
  list(SORT _vorahead_cxx_dirs COMPARE NATURAL ORDER DESCENDING)
  list(GET _vorahead_cxx_dirs 0 _vorahead_cxx_dir)
  get_filename_component(_vorahead_cxx_version "${_vorahead_cxx_dir}" NAME)
  set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES
      "${CMAKE_CURRENT_LIST_DIR}/../platform/dos/include"
      "${_vorahead_cxx_dir}"
      "/usr/include/x86_64-linux-gnu/c++/${_vorahead_cxx_version}"
      "/usr/include/x86_64-linux-gnu")
endif()

set(CMAKE_CXX_LINK_EXECUTABLE
    "${VORAHEAD_DOS_LINKER} -m elf_i386 <LINK_FLAGS> <OBJECTS> -o <TARGET> <LINK_LIBRARIES>")
