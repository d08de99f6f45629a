// libarchive, loaded by name when -a first needs it rather than linked: loading it and the
// libraries it needs takes about 2 ms at every start of the program, which a run without -a
// would pay for nothing. The functions the archive reader calls are found in it then.
#ifndef VORAHEAD_EXPORT_ARCHIVE_LIBRARY_H
#define VORAHEAD_EXPORT_ARCHIVE_LIBRARY_H

#include <archive.h>
#include <archive_entry.h>

#include <string>

namespace vorahead_export {

// The functions, each as F(name); the table below has a pointer of the function's own type for
// each, under its own name.
#define VORAHEAD_ARCHIVE_FUNCTIONS(F)           \
  F(archive_entry_filetype)                     \
  F(archive_entry_hardlink)                     \
  F(archive_entry_pathname_utf8)                \
  F(archive_entry_pathname_w)                   \
  F(archive_errno)                              \
  F(archive_error_string)                       \
  F(archive_format)                             \
  F(archive_read_data)                          \
  F(archive_read_free)                          \
  F(archive_read_new)                           \
  F(archive_read_next_header)                   \
  F(archive_read_open)                          \
  F(archive_read_open1)                         \
  F(archive_read_set_callback_data)             \
  F(archive_read_set_options)                   \
  F(archive_read_set_read_callback)             \
  F(archive_read_set_seek_callback)             \
  F(archive_read_set_skip_callback)             \
  F(archive_read_support_filter_bzip2)          \
  F(archive_read_support_filter_compress)       \
  F(archive_read_support_filter_gzip)           \
  F(archive_read_support_filter_lz4)            \
  F(archive_read_support_filter_lzip)           \
  F(archive_read_support_filter_lzma)           \
  F(archive_read_support_filter_xz)             \
  F(archive_read_support_filter_zstd)           \
  F(archive_read_support_format_7zip)           \
  F(archive_read_support_format_cab)            \
  F(archive_read_support_format_cpio)           \
  F(archive_read_support_format_iso9660)        \
  F(archive_read_support_format_lha)            \
  F(archive_read_support_format_rar)            \
  F(archive_read_support_format_rar5)           \
  F(archive_read_support_format_tar)            \
  F(archive_read_support_format_zip_streamable) \
  F(archive_set_error)

struct ArchiveLibrary {
#define VORAHEAD_ARCHIVE_POINTER(name) decltype(&::name) name;
  VORAHEAD_ARCHIVE_FUNCTIONS(VORAHEAD_ARCHIVE_POINTER)
#undef VORAHEAD_ARCHIVE_POINTER
};

// Loads the library on the first call, from any thread; null if it cannot be loaded or lacks one
// of the functions, and then `error` (if given) says why, naming the library.
const ArchiveLibrary* archive_library(std::string* error = nullptr);

}  // namespace vorahead_export

#endif
