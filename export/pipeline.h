// Reading on worker threads, writing in order: the names fill a window of pending jobs, the
// workers take them in turn, and one writer prints each job's records as soon as it and every
// job before it are done. The output is therefore the same for any number of workers, and no
// more than the window is ever held.
#ifndef VORAHEAD_EXPORT_PIPELINE_H
#define VORAHEAD_EXPORT_PIPELINE_H

#include <chrono>
#include <string>

#include "export/file_reader.h"
#include "export/names.h"

namespace vorahead_export {

// Pending jobs a worker: enough to keep every worker busy while the writer waits for a slow one.
// A worker that the system stops for a while (its time slice given to another program) holds
// up every job after its own; 32 a worker was a millisecond's work, less than such a pause.
constexpr int WINDOW_PER_WORKER = 256;
// The most jobs a worker takes at once.
constexpr unsigned long long CLAIM_MAX = 16;
// Standard output is written in pieces of about this size: half of what a pipe holds on Linux
// (64 KiB), so that a write into a pipe its reader has emptied goes in whole. A piece larger
// than the pipe waits for the reader's next read, each time.
constexpr std::size_t OUTPUT_FLUSH_SIZE = std::size_t{32} * 1024;
// The progress line appears once a run has taken this long, and is redrawn this often.
constexpr auto PROGRESS_DELAY = std::chrono::milliseconds(1000);
constexpr auto PROGRESS_INTERVAL = std::chrono::milliseconds(250);

// The one writer: standard output through a buffer, standard error, the progress line.
class Output {
 public:
  explicit Output(bool progress);
  void write(const std::string& bytes);
  // A job's records and messages.
  void write(const JobResult& result);
  // Redraws the progress line when it is due; `found` is how many files are known so far.
  void tick(unsigned long long found);
  // Writes what is buffered and takes the progress line away; false on a write error.
  bool finish();
  // Whether writing has stopped: the reader of the pipe went away, or a write failed.
  bool stopped() const { return stopped_; }
  // Whether the run's status must be 1: a file failed or standard output could not be written.
  bool failed() const { return failed_; }

 private:
  void flush();
  void clear_progress();

  std::string buffer_;
  bool stopped_ = false;
  bool failed_ = false;
  bool progress_;
  bool interactive_;  // standard output is a terminal: each job's records go out at once
  std::size_t progress_width_ = 0;
  unsigned long long done_ = 0;
  std::chrono::steady_clock::time_point started_;
  std::chrono::steady_clock::time_point drawn_;
};

// Reads every job of `names` on `jobs` workers (1: on this thread) into `output`.
void run_jobs(const Settings& settings, NameSource& names, Output& output, int jobs);

}  // namespace vorahead_export

#endif
