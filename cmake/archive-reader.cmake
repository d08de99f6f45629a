# The archive reader of vorahead-export -a (export/archive_reader.cpp), on libarchive.
# Defines the static library vorahead_archive_reader, with the compile definition
# VORAHEAD_HAVE_ARCHIVES=1 for whatever links it, when libarchive is found; nothing otherwise,
# and nothing for Windows (Debian has no libarchive for MinGW). Safe to include more than once.
#
# libarchive is not linked: the reader loads it by its soname when -a first needs it
# (export/archive_library.h), which the build takes from the library's file name
# (libarchive.so.13.7.4 is libarchive.so.13): VORAHEAD_ARCHIVE_SONAME, which every build of
# the reader gives export/archive_library.cpp as VORAHEAD_ARCHIVE_LIBRARY. The interface library
# vorahead_archive_api carries libarchive's headers and the loader's library.
if(TARGET vorahead_archive_reader OR WIN32)
  return()
endif()

find_package(LibArchive QUIET)
if(NOT LibArchive_FOUND)
  message(STATUS "libarchive not found: vorahead-export is built without -a")
  return()
endif()
# VORAHEAD_ARCHIVE_FILE: the library's own file, which the Debian package's dependency is
# worked out from.
list(GET LibArchive_LIBRARIES 0 VORAHEAD_ARCHIVE_FILE)
file(REAL_PATH "${VORAHEAD_ARCHIVE_FILE}" VORAHEAD_ARCHIVE_FILE)
get_filename_component(vorahead_archive_name "${VORAHEAD_ARCHIVE_FILE}" NAME)
if(NOT vorahead_archive_name MATCHES "^(libarchive\\.so\\.[0-9]+)")
  message(STATUS "libarchive's soname not known from ${vorahead_archive_name}: "
                 "vorahead-export is built without -a")
  return()
endif()
set(VORAHEAD_ARCHIVE_SONAME ${CMAKE_MATCH_1})

add_library(vorahead_archive_api INTERFACE)
target_include_directories(vorahead_archive_api INTERFACE ${LibArchive_INCLUDE_DIRS})
target_link_libraries(vorahead_archive_api INTERFACE ${CMAKE_DL_LIBS})

set(VORAHEAD_ARCHIVE_READER_SOURCES ${PROJECT_SOURCE_DIR}/export/archive_reader.cpp
                                    ${PROJECT_SOURCE_DIR}/export/archive_library.cpp)
add_library(vorahead_archive_reader STATIC ${VORAHEAD_ARCHIVE_READER_SOURCES})
target_include_directories(vorahead_archive_reader PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(vorahead_archive_reader PUBLIC vorahead_archive_api PRIVATE vorahead_warnings)
target_compile_definitions(vorahead_archive_reader PUBLIC VORAHEAD_HAVE_ARCHIVES=1
                           PRIVATE VORAHEAD_ARCHIVE_LIBRARY="${VORAHEAD_ARCHIVE_SONAME}")
