# The archive reader of vorahead-export -a (export/archive_reader.cpp), on libarchive.
# Defines the static library vorahead_archive_reader, with the compile definition
# VORAHEAD_HAVE_ARCHIVES=1 for whatever links it, when libarchive is found; nothing otherwise,
# and nothing for Windows (Debian has no libarchive for MinGW). Safe to include more than once.
if(TARGET vorahead_archive_reader OR WIN32)
  return()
endif()

find_package(LibArchive QUIET)
if(NOT LibArchive_FOUND)
  message(STATUS "libarchive not found: vorahead-export is built without -a")
  return()
endif()

add_library(vorahead_archive_reader STATIC ${PROJECT_SOURCE_DIR}/export/archive_reader.cpp)
target_include_directories(vorahead_archive_reader PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(vorahead_archive_reader PUBLIC LibArchive::LibArchive
                      PRIVATE vorahead_warnings)
target_compile_definitions(vorahead_archive_reader PUBLIC VORAHEAD_HAVE_ARCHIVES=1)
