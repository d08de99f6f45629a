#include "export/pipeline.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "platform/export_seam.h"

namespace vorahead_export {

Output::Output(bool progress)
    : progress_(progress),
      interactive_(stdout_is_terminal()),
      started_(std::chrono::steady_clock::now()),
      drawn_(started_) {
  buffer_.reserve(2 * OUTPUT_FLUSH_SIZE);
}

void Output::flush() {
  if (buffer_.empty() || stopped_) return;
  const int error = write_out(buffer_.data(), buffer_.size());
  buffer_.clear();
  if (error == 0) return;
  stopped_ = true;
  failed_ = true;
  // A reader that went away wants no more, and no word about it either.
  if (error == EPIPE) return;
  clear_progress();
  const std::string message = "vorahead-export: write error: " + error_message(error) + '\n';
  write_err(message.data(), message.size());
}

void Output::write(const std::string& bytes) {
  if (stopped_) return;
  buffer_ += bytes;
  if (buffer_.size() >= OUTPUT_FLUSH_SIZE) flush();
}

void Output::write(const JobResult& result) {
  ++done_;
  if (result.failed) failed_ = true;
  write(result.out);
  if (interactive_) flush();
  if (!result.err.empty()) {
    clear_progress();
    write_err(result.err.data(), result.err.size());
  }
}

void Output::clear_progress() {
  if (progress_width_ == 0) return;
  const std::string blank = '\r' + std::string(progress_width_, ' ') + '\r';
  write_err(blank.data(), blank.size());
  progress_width_ = 0;
}

void Output::tick(unsigned long long found) {
  if (!progress_ || stopped_) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - started_ < PROGRESS_DELAY || now - drawn_ < PROGRESS_INTERVAL) return;
  drawn_ = now;
  const double seconds = std::chrono::duration<double>(now - started_).count();
  char line[128];
  const int n = std::snprintf(line, sizeof line, "vorahead-export: %llu of %llu files, %.0f/s",
                              done_, found, static_cast<double>(done_) / seconds);
  if (n <= 0) return;
  std::string text = '\r' + std::string(line, static_cast<std::size_t>(n));
  const std::size_t width = static_cast<std::size_t>(n);
  // A shorter line covers what is left of the longer one before it.
  if (width < progress_width_) text += std::string(progress_width_ - width, ' ');
  progress_width_ = width > progress_width_ ? width : progress_width_;
  write_err(text.data(), text.size());
}

bool Output::finish() {
  flush();
  clear_progress();
  return !stopped_;
}

namespace {

struct Slot {
  Job job;
  JobResult result;
  bool done = false;
};

// What the writer and the workers share, under `lock`. Job number n sits in slot n % size;
// numbers below `written` are printed, below `claimed` taken by a worker, below `filled` known.
// Only the writer changes `filled` and `written`, so it reads them without the lock.
struct Window {
  explicit Window(const Settings& s, int workers)
      : settings(s),
        workers(workers),
        slots(static_cast<std::size_t>(workers * WINDOW_PER_WORKER)) {}
  const Settings& settings;
  int workers;  // as many as there are jobs to share, up to the jobs asked for
  WorkerLock lock;
  WorkerSignal work;  // jobs were added, or the run ends
  WorkerSignal done;  // the oldest job is done
  std::vector<Slot> slots;
  unsigned long long filled = 0;
  unsigned long long claimed = 0;
  unsigned long long written = 0;
  bool no_more = false;  // no job will be added any more
  bool stop = false;     // the writer has stopped: drop what is left
  Slot& at(unsigned long long n) { return slots[n % slots.size()]; }
};

// The time the writer waits for a job before it looks at the progress line again.
constexpr int WRITER_WAIT_MS = 100;
// Workers wait for a job without a time limit, but look again now and then.
constexpr int WORKER_WAIT_MS = 1000;

// A worker takes a run of jobs at a time, so that the lock is not taken once a small file, but
// no more than its share of those waiting, so that every worker has some.
unsigned long long claim_size(const Window& window) {
  const unsigned long long waiting = window.filled - window.claimed;
  const unsigned long long share = waiting / static_cast<unsigned long long>(window.workers);
  if (share < 1) return 1;
  return share < CLAIM_MAX ? share : CLAIM_MAX;
}

void worker(void* context) {
  auto& window = *static_cast<Window*>(context);
  FileReader reader(window.settings);
  window.lock.lock();
  for (;;) {
    if (window.stop || (window.no_more && window.claimed == window.filled)) break;
    if (window.claimed == window.filled) {
      window.work.wait(window.lock, WORKER_WAIT_MS);
      continue;
    }
    const unsigned long long first = window.claimed;
    const unsigned long long count = claim_size(window);
    window.claimed += count;
    window.lock.unlock();
    for (unsigned long long n = first; n < first + count; ++n) {
      Slot& slot = window.at(n);
      reader.read(slot.job, slot.result);
    }
    window.lock.lock();
    for (unsigned long long n = first; n < first + count; ++n) window.at(n).done = true;
    // The writer waits for the oldest job alone.
    if (window.written >= first && window.written < first + count) window.done.notify_all();
  }
  window.lock.unlock();
}

void run_here(FileReader& reader, NameSource& names, Output& output, unsigned long long found) {
  Job job;
  JobResult result;
  while (!output.stopped() && names.next(job)) {
    ++found;
    result.clear();
    reader.read(job, result);
    output.write(result);
    output.tick(found);
  }
}

// The writer's two moves, each entered and left with the lock held.
// Prints every job done in a row from the oldest; false once writing has stopped.
bool print_ready(Window& window, Output& output) {
  unsigned long long ready = window.written;
  while (ready < window.filled && window.at(ready).done) ++ready;
  if (ready == window.written) return true;
  window.lock.unlock();
  for (unsigned long long n = window.written; n < ready && !output.stopped(); ++n) {
    output.write(window.at(n).result);
  }
  output.tick(window.filled);
  window.lock.lock();
  window.written = ready;
  return !output.stopped();
}

// Fills the window's free slots with the next jobs; false when there was no room. Slots from
// `filled` on belong to no worker until `filled` moves past them.
bool fill(Window& window, NameSource& names) {
  const auto size = static_cast<unsigned long long>(window.slots.size());
  if (window.no_more || window.filled - window.written == size) return false;
  const unsigned long long room = size - (window.filled - window.written);
  window.lock.unlock();
  unsigned long long added = 0;
  bool more = true;
  while (added < room && (more = names.next(window.at(window.filled + added).job))) {
    Slot& slot = window.at(window.filled + added);
    slot.result.clear();
    slot.done = false;
    ++added;
  }
  window.lock.lock();
  window.filled += added;
  if (!more) window.no_more = true;
  window.work.notify_all();
  return true;
}

// The jobs the window holds, read on this thread, then the names after them: where one job is
// all there is, or no worker could be started.
void run_window_here(Window& window, NameSource& names, Output& output) {
  FileReader reader(window.settings);
  for (unsigned long long n = 0; n < window.filled && !output.stopped(); ++n) {
    Slot& slot = window.at(n);
    reader.read(slot.job, slot.result);
    output.write(slot.result);
    output.tick(window.filled);
  }
  run_here(reader, names, output, window.filled);
}

}  // namespace

void run_jobs(const Settings& settings, NameSource& names, Output& output, int jobs) {
  if (jobs <= 1) {
    FileReader reader(settings);
    run_here(reader, names, output, 0);
    return;
  }
  Window window(settings, jobs);
  // The first jobs come before any worker starts, and no more workers start than there are of
  // them: starting a thread costs more than reading a small file.
  window.lock.lock();
  fill(window, names);
  const auto known = static_cast<int>(std::min<unsigned long long>(window.filled, jobs));
  window.lock.unlock();
  window.workers = known;
  WorkerThreads threads;
  const int started = known > 1 ? threads.start(known, worker, &window) : 0;
  if (started == 0) {
    run_window_here(window, names, output);
    return;
  }
  window.lock.lock();
  window.workers = started;  // fewer where the system gave no more threads
  for (;;) {
    if (!print_ready(window, output)) break;
    if (fill(window, names)) continue;
    if (window.no_more && window.written == window.filled) break;
    if (window.at(window.written).done) continue;
    window.done.wait(window.lock, WRITER_WAIT_MS);
    const unsigned long long found = window.filled;
    window.lock.unlock();
    output.tick(found);
    window.lock.lock();
  }
  window.stop = true;
  window.no_more = true;
  window.work.notify_all();
  window.lock.unlock();
  threads.join();
}

}  // namespace vorahead_export
