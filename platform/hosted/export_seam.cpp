// vorahead-export on POSIX systems: file access through open and read, folders through
// opendir, the conversion through the C library's iconv, threads from POSIX threads on stacks of
// its own.
#include "platform/export_seam.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <iconv.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>

namespace vorahead_export {

// Each file, and with -a each archive test, allocates and frees blocks of tens of KiB. The C
// library would hand such blocks back to the system at every free (by mmap and munmap, or by
// trimming the heap), and with worker threads each of those makes every processor flush its
// address translations: most of a run's time on many small files. Keeping them is cheap.
constexpr int KEEP_BLOCKS_BELOW = 4 * 1024 * 1024;
// A worker's heap grows a page or so at a time as its records' strings grow, and each growth
// changes the memory map, which holds up every other worker's page faults while it does. Each
// growth takes this much more at once.
constexpr int HEAP_GROWTH = 1024 * 1024;

void platform_export_start(int& /*argc*/, char**& /*argv*/) {
  std::signal(SIGPIPE, SIG_IGN);
#ifdef __GLIBC__
  mallopt(M_MMAP_THRESHOLD, KEEP_BLOCKS_BELOW);
  mallopt(M_TRIM_THRESHOLD, KEEP_BLOCKS_BELOW);
  mallopt(M_TOP_PAD, HEAP_GROWTH);
#endif
}

int file_open(const std::string& name, int& error) {
  for (;;) {
    const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) return fd;
    if (errno != EINTR) {
      error = errno;
      return NO_FILE;
    }
  }
}

int file_standard_input() { return STDIN_FILENO; }

long file_read(int file, unsigned char* buffer, std::size_t size, int& error) {
  for (;;) {
    const ssize_t n = read(file, buffer, size);
    if (n >= 0) return static_cast<long>(n);
    if (errno != EINTR) {
      error = errno;
      return -1;
    }
  }
}

long long file_seek(int file, long long offset, int whence) {
  return static_cast<long long>(lseek(file, static_cast<off_t>(offset), whence));
}

void file_close(int file) { close(file); }

std::string error_message(int error) {
  char text[256];
  // The GNU form returns the message, which may or may not be in `text`.
#if defined(__GLIBC__) && defined(_GNU_SOURCE)
  return strerror_r(error, text, sizeof text);
#else
  if (strerror_r(error, text, sizeof text) != 0) return "Unknown error " + std::to_string(error);
  return text;
#endif
}

bool path_is_directory(const std::string& name) {
  struct stat info {};
  return stat(name.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

namespace {

// A link is looked through to what it leads to; one that leads nowhere is a file that will not
// open, so that the walk reports it.
EntryKind kind_of_link(const std::string& path) {
  struct stat target {};
  if (stat(path.c_str(), &target) != 0) return EntryKind::FILE;
  if (S_ISDIR(target.st_mode)) return EntryKind::LINK_TO_DIRECTORY;
  return S_ISREG(target.st_mode) ? EntryKind::FILE : EntryKind::OTHER;
}

EntryKind kind_of_mode(mode_t mode, const std::string& path) {
  if (S_ISREG(mode)) return EntryKind::FILE;
  if (S_ISDIR(mode)) return EntryKind::DIRECTORY;
  if (S_ISLNK(mode)) return kind_of_link(path);
  return EntryKind::OTHER;
}

}  // namespace

bool list_directory(const std::string& name, std::vector<DirectoryEntry>& entries, int& error) {
  entries.clear();
  DIR* dir = opendir(name.c_str());
  if (dir == nullptr) {
    error = errno;
    return false;
  }
  const std::string prefix =
      !name.empty() && name.back() == '/' ? name : name + static_cast<char>('/');
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(dir);
    if (entry == nullptr) break;
    const char* base = entry->d_name;
    if (std::strcmp(base, ".") == 0 || std::strcmp(base, "..") == 0) continue;
    EntryKind kind = EntryKind::OTHER;
    // The entry's type from the folder itself saves a stat per file where the system gives it.
    switch (entry->d_type) {
      case DT_REG:
        kind = EntryKind::FILE;
        break;
      case DT_DIR:
        kind = EntryKind::DIRECTORY;
        break;
      case DT_LNK:
        kind = kind_of_link(prefix + base);
        break;
      case DT_UNKNOWN: {
        struct stat info {};
        const std::string path = prefix + base;
        kind = lstat(path.c_str(), &info) == 0 ? kind_of_mode(info.st_mode, path) : EntryKind::FILE;
        break;
      }
      default:
        kind = EntryKind::OTHER;
        break;
    }
    entries.push_back({base, kind});
  }
  const int read_error = errno;
  closedir(dir);
  if (read_error != 0) {
    error = read_error;
    return false;
  }
  return true;
}

char path_separator() { return '/'; }
bool is_path_separator(char c) { return c == '/'; }

bool glob_matches(const std::string& pattern, const std::string& name) {
  return fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
}

// ---- text

struct Cp932Decoder::State {
  iconv_t handle;
  bool open;  // iconv_open gives (iconv_t)-1 when the C library has no CP932
};

Cp932Decoder::Cp932Decoder() : state_(new State{iconv_open("UTF-8", "CP932"), false}) {
  state_->open = reinterpret_cast<std::intptr_t>(state_->handle) != -1;
}

Cp932Decoder::~Cp932Decoder() {
  if (state_->open) iconv_close(state_->handle);
}

std::size_t Cp932Decoder::decode(const unsigned char* bytes, std::size_t length,
                                 std::string& utf8) {
  if (!state_->open) return 0;
  // A character of code page 932 is at most three bytes of UTF-8, and at least one byte long.
  constexpr std::size_t UTF8_PER_BYTE = 3;
  char out[UTF8_PER_BYTE * 256];
  // iconv's interface takes non-const input for historical reasons; it does not write it.
  char* in = const_cast<char*>(reinterpret_cast<const char*>(bytes));
  std::size_t in_left = length;
  iconv(state_->handle, nullptr, nullptr, nullptr, nullptr);
  while (in_left > 0) {
    char* out_next = out;
    std::size_t out_left = sizeof out;
    const std::size_t result = iconv(state_->handle, &in, &in_left, &out_next, &out_left);
    utf8.append(out, static_cast<std::size_t>(out_next - out));
    // Stopped at a character it does not convert (or one cut off at the end): what came before
    // it is converted, and `in` is where it begins.
    if (result == static_cast<std::size_t>(-1) && errno != E2BIG) break;
  }
  return length - in_left;
}

// ---- streams

int write_out(const char* bytes, std::size_t length) {
  while (length > 0) {
    const ssize_t n = write(STDOUT_FILENO, bytes, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes += n;
    length -= static_cast<std::size_t>(n);
  }
  return 0;
}

void write_err(const char* bytes, std::size_t length) {
  while (length > 0) {
    const ssize_t n = write(STDERR_FILENO, bytes, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes += n;
    length -= static_cast<std::size_t>(n);
  }
}

bool stderr_is_terminal() { return isatty(STDERR_FILENO) == 1; }
bool stdout_is_terminal() { return isatty(STDOUT_FILENO) == 1; }

// ---- threads

int processor_count() {
  // The processors this process may run on, which taskset and containers may narrow.
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return count;
  }
  const unsigned count = std::thread::hardware_concurrency();
  return count > 0 ? static_cast<int>(count) : 1;
}

struct WorkerLock::State {
  std::mutex mutex;
};
WorkerLock::WorkerLock() : state_(new State) {}
WorkerLock::~WorkerLock() = default;
void WorkerLock::lock() { state_->mutex.lock(); }
void WorkerLock::unlock() { state_->mutex.unlock(); }

struct WorkerSignal::State {
  std::condition_variable condition;
};
WorkerSignal::WorkerSignal() : state_(new State) {}
WorkerSignal::~WorkerSignal() = default;

void WorkerSignal::wait(WorkerLock& lock, int milliseconds) {
  std::unique_lock<std::mutex> held(lock.state_->mutex, std::adopt_lock);
  state_->condition.wait_for(held, std::chrono::milliseconds(milliseconds));
  held.release();  // the caller goes on holding it
}

void WorkerSignal::notify_one() { state_->condition.notify_one(); }
void WorkerSignal::notify_all() { state_->condition.notify_all(); }

// The workers' stacks are made here, not by the C library: a thread on a stack of the library's
// own hands the stack's unused pages back to the system as it ends, and with other workers still
// running each such hand-back makes every processor they run on flush its address translations.
// On a few files that was most of a run's time. These are unmapped at once, after the join.
constexpr std::size_t WORKER_STACK_SIZE = std::size_t{8} * 1024 * 1024;

namespace {

// ThreadSanitizer keeps one record of file descriptors for the whole process, by number: with a
// table a thread, the same number in two workers is two files, and it takes one worker's read
// and another's close of "it" for a race. Built with it, the workers share the one table.
#if defined(__SANITIZE_THREAD__)
#define VORAHEAD_SHARED_FILE_TABLE 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VORAHEAD_SHARED_FILE_TABLE 1
#endif
#endif

// Opening and closing a file take the lock of the process's file table, and workers that share
// one queue there: about a fifth of a run's time on 15 processors. On Linux each worker gets a
// table of its own, a copy of the process's; where that is not allowed (a sandbox may forbid
// it) the workers share the one table, as before.
void own_file_table() {
#if defined(__linux__) && !defined(VORAHEAD_SHARED_FILE_TABLE)
  unshare(CLONE_FILES);
#endif
}

// What each worker runs.
struct WorkerStart {
  void (*body)(void*);
  void* context;
};

void* worker_main(void* start) {
  const auto* s = static_cast<const WorkerStart*>(start);
  own_file_table();
  s->body(s->context);
  return nullptr;
}

}  // namespace

struct WorkerThreads::State {
  std::vector<pthread_t> threads;
  WorkerStart start{nullptr, nullptr};
  void* stacks = MAP_FAILED;
  std::size_t stacks_size = 0;
};
WorkerThreads::WorkerThreads() : state_(new State) {}
WorkerThreads::~WorkerThreads() { join(); }

int WorkerThreads::start(int count, void (*body)(void*), void* context) {
  State& s = *state_;
  if (count <= 0 || !s.threads.empty()) return 0;
  s.start = {body, context};
  // Each stack has a page below it that no access may touch, as the library's have.
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::size_t slice = page + WORKER_STACK_SIZE;
  s.stacks_size = slice * static_cast<std::size_t>(count);
  s.stacks = mmap(nullptr, s.stacks_size, PROT_READ | PROT_WRITE,
                  MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
  if (s.stacks == MAP_FAILED) return 0;
  // The guards are set while this is the only thread: with workers running, each change to the
  // memory map would hold up their page faults.
  auto* const stacks = static_cast<char*>(s.stacks);
  for (int i = 0; i < count; ++i) {
    if (mprotect(stacks + slice * static_cast<std::size_t>(i), page, PROT_NONE) != 0) {
      count = i;
      break;
    }
  }
  s.threads.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) break;
    char* const stack = stacks + slice * static_cast<std::size_t>(i) + page;
    pthread_t thread;
    const bool started = pthread_attr_setstack(&attributes, stack, WORKER_STACK_SIZE) == 0 &&
                         pthread_create(&thread, &attributes, worker_main, &s.start) == 0;
    pthread_attr_destroy(&attributes);
    // No more threads to be had: those started do the work.
    if (!started) break;
    s.threads.push_back(thread);
  }
  return static_cast<int>(s.threads.size());
}

void WorkerThreads::join() {
  State& s = *state_;
  for (const pthread_t thread : s.threads) pthread_join(thread, nullptr);
  s.threads.clear();
  if (s.stacks != MAP_FAILED) munmap(s.stacks, s.stacks_size);
  s.stacks = MAP_FAILED;
}

}  // namespace vorahead_export
