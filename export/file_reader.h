// Reads one named file (or, with -a, the members of the archive it is) through the library's
// incremental feed and makes its records. One reader per worker thread: it owns the worker's
// store, feed, read block and decoder.
#ifndef VORAHEAD_EXPORT_FILE_READER_H
#define VORAHEAD_EXPORT_FILE_READER_H

#include <memory>
#include <string>
#include <vector>

#include <vorahead/header.h>

#include "export/record.h"
#include "platform/export_seam.h"

namespace vorahead_export {

// How much of a file is read at a time; the first block is also what the archive test sees.
constexpr std::size_t READ_BLOCK = std::size_t{64} * 1024;

struct Settings {
  Format format = Format::JSONL;
  bool archives = false;              // -a
  std::vector<std::string> includes;  // --include patterns
  bool recursive = false;             // -r
};

enum class JobKind {
  READ,        // a file to read
  PROBE,       // with -a, a file met in a walk that --include leaves out: read only if an archive
  FAILED,      // a name known not to be readable (a folder the walk cannot list); `error` says why
  LIST_FAILED  // the list of --files0-from (`path`) could not be read: a message, no record
};

struct Job {
  std::string path;
  JobKind kind = JobKind::READ;
  int error = 0;
};

// What a job gives: its records, its lines for standard error, whether something failed.
struct JobResult {
  std::string out;
  std::string err;
  bool failed = false;
  void clear() {
    out.clear();
    err.clear();
    failed = false;
  }
};

// Whether the last part of a slash-separated name matches one of the patterns.
bool base_name_matches(const std::vector<std::string>& patterns, const std::string& name);

class FileReader {
 public:
  explicit FileReader(const Settings& settings);
  // Reads the job's file and appends its records to `result`.
  void read(const Job& job, JobResult& result);

  // Record makers, also used for archive members.
  void fields_record(const std::string& path, const EntryName* entry, JobResult& result);
  void error_record(const std::string& path, const EntryName* entry, const std::string& reason,
                    JobResult& result);

  HeaderStore store;
  HeaderFeed feed;

 private:
  // Reads the rest of an open file after `first` bytes already in the block into the store.
  void feed_rest(int file, long first, const Job& job, JobResult& result);
#ifdef VORAHEAD_HAVE_ARCHIVES
  bool read_as_archive(int file, long first, const Job& job, JobResult& result);
#endif

  const Settings& settings_;
  RecordWriter writer_;
  Cp932Decoder decoder_;
  // Not filled in when made: a small file touches only the first pages of it, and each page
  // touched costs the system a fault.
  std::unique_ptr<unsigned char[]> block_;
};

}  // namespace vorahead_export

#endif
