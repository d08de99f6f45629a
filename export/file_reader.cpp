#include "export/file_reader.h"

#include <algorithm>
#include <cerrno>

#ifdef VORAHEAD_HAVE_ARCHIVES
#include "export/archive_reader.h"
#endif

namespace vorahead_export {

bool base_name_matches(const std::vector<std::string>& patterns, const std::string& name) {
  std::size_t start = name.size();
  while (start > 0 && !is_path_separator(name[start - 1]) && name[start - 1] != '/') --start;
  const std::string base = name.substr(start);
  return std::any_of(patterns.begin(), patterns.end(),
                     [&base](const std::string& pattern) { return glob_matches(pattern, base); });
}

FileReader::FileReader(const Settings& settings)
    : store(),
      feed(),
      settings_(settings),
      writer_(settings.format, settings.archives),
      block_(new unsigned char[READ_BLOCK]) {}

void FileReader::fields_record(const std::string& path, const EntryName* entry, JobResult& result) {
  const Record record{&path, entry, nullptr, &store};
  writer_.write(record, decoder_, result.out);
}

void FileReader::error_record(const std::string& path, const EntryName* entry,
                              const std::string& reason, JobResult& result) {
  const Record record{&path, entry, &reason, nullptr};
  writer_.write(record, decoder_, result.out);
  result.failed = true;
  result.err += "vorahead-export: ";
  result.err += path;
  if (entry != nullptr) {
    result.err += ": ";
    result.err += entry->utf8;
  }
  result.err += ": ";
  result.err += reason;
  result.err += '\n';
}

void FileReader::feed_rest(int file, long first, const Job& job, JobResult& result) {
  header_feed_start(&feed, &store, HEADER_READ_BOTH);
  long n = first;
  int error = 0;
  while (n > 0) {
    header_feed(&feed, block_.get(), static_cast<std::size_t>(n));
    n = file_read(file, block_.get(), READ_BLOCK, error);
  }
  header_feed_finish(&feed);
  if (n < 0) {
    error_record(job.path, nullptr, error_message(error), result);
    return;
  }
  fields_record(job.path, nullptr, result);
}

#ifdef VORAHEAD_HAVE_ARCHIVES

namespace {

// Members go through the same feed and store as plain files, one after the other.
class MemberRecords : public MemberSink {
 public:
  MemberRecords(FileReader& reader, const Settings& settings, const std::string& path,
                JobResult& result)
      : reader_(reader), settings_(settings), path_(path), result_(result) {}

  bool member_start(const MemberName& name) override {
    if (!settings_.includes.empty() && !base_name_matches(settings_.includes, name.utf8)) {
      return false;
    }
    entry_ = {name.utf8, name.bytes, name.exact};
    header_feed_start(&reader_.feed, &reader_.store, HEADER_READ_BOTH);
    return true;
  }

  void member_data(const unsigned char* bytes, size_t length) override {
    header_feed(&reader_.feed, bytes, length);
  }

  void member_end(MemberEnd end, const std::string& error) override {
    header_feed_finish(&reader_.feed);
    switch (end) {
      case MemberEnd::READ:
        reader_.fields_record(path_, &entry_, result_);
        break;
      case MemberEnd::FAILED:
        reader_.error_record(path_, &entry_, error, result_);
        break;
      case MemberEnd::ABANDONED:
        break;  // the archive's own record tells
    }
  }

 private:
  FileReader& reader_;
  const Settings& settings_;
  const std::string& path_;
  JobResult& result_;
  EntryName entry_;
};

}  // namespace

// Gives the first block to the archive test: true when the file was an archive and its records
// are made, false when it is none and is still to be read from where it is.
bool FileReader::read_as_archive(int file, long first, const Job& job, JobResult& result) {
  MemberRecords sink(*this, settings_, job.path, result);
  const ReadMore more = [file](unsigned char* buffer, size_t size, std::string& error) {
    int code = 0;
    const long n = file_read(file, buffer, size, code);
    if (n < 0) error = error_message(code);
    return n;
  };
  // A 7z archive is read from the file itself, which seeks where it is a file on a disk.
  const SeekTo seek = [file](long long offset, int whence) {
    return file_seek(file, offset, whence);
  };
  std::string error;
  // The block goes to the archive test and, for a plain file, to the feed after it: `more`
  // reads into the archive reader's buffers, never into this one.
  const ArchiveOutcome outcome =
      read_archive(block_.get(), static_cast<size_t>(first), more, sink, error, &seek);
  if (outcome == ArchiveOutcome::NOT_AN_ARCHIVE) return false;
  if (outcome == ArchiveOutcome::BROKEN) error_record(job.path, nullptr, error, result);
  return true;
}

#endif

void FileReader::read(const Job& job, JobResult& result) {
  switch (job.kind) {
    case JobKind::FAILED:
      error_record(job.path, nullptr, error_message(job.error), result);
      return;
    case JobKind::LIST_FAILED:
      result.failed = true;
      result.err +=
          "vorahead-export: --files0-from=" + job.path + ": " + error_message(job.error) + '\n';
      return;
    case JobKind::READ:
    case JobKind::PROBE:
      break;
  }
  int error = 0;
  const int file = file_open(job.path, error);
  if (file == NO_FILE) {
    if (job.kind == JobKind::READ) error_record(job.path, nullptr, error_message(error), result);
    return;
  }
  const long first = file_read(file, block_.get(), READ_BLOCK, error);
  if (first < 0) {
    if (job.kind == JobKind::READ) error_record(job.path, nullptr, error_message(error), result);
    file_close(file);
    return;
  }
  bool handled = false;
#ifdef VORAHEAD_HAVE_ARCHIVES
  if (settings_.archives && first > 0) handled = read_as_archive(file, first, job, result);
#endif
  if (!handled && job.kind == JobKind::READ) feed_rest(file, first, job, result);
  file_close(file);
}

}  // namespace vorahead_export
