// The floor for reading many named files: for each name, open, fstat, read to the end, close,
// and nothing else. It reads as the tool does (64 KiB at a time, stopping once the size fstat
// gave is read) and prints nothing, so its time is that of the system calls alone. With
// --threads=N the names are shared out to N threads in runs of 16, each thread with a file
// table of its own on Linux, as vorahead-export's workers take them: the floor for reading on
// N processors.
//   vorahead_read_loop [--threads=N] FILE...
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "threads_option.h"

namespace {

constexpr int BLOCK = 64 * 1024;
constexpr int RUN = 16;  // names a thread takes at once

// Reads one file to its end; false if it cannot be opened.
bool read_file(const char* name, unsigned char* block) {
  const int fd = open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info;
  if (fstat(fd, &info) == 0) {
    // A regular file ends once its size is read; anything else at an empty read.
    off_t unread = S_ISREG(info.st_mode) && info.st_size > 0 ? info.st_size : -1;
    while (unread != 0) {
      const ssize_t n = read(fd, block, BLOCK);
      if (n <= 0) break;
      if (unread > 0) unread = n < unread ? unread - n : 0;
    }
  }
  close(fd);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  const int threads = take_threads_option(argc, argv, first);
  std::atomic<int> next{first};
  std::atomic<bool> failed{false};
  const auto work = [&] {
#ifdef __linux__
    // As vorahead-export's workers do: a file table a thread, or every open and close waits
    // for the one lock of a shared table.
    if (threads > 1) unshare(CLONE_FILES);
#endif
    std::vector<unsigned char> block(BLOCK);
    for (;;) {
      const int from = next.fetch_add(RUN);
      if (from >= argc) return;
      for (int i = from; i < from + RUN && i < argc; ++i) {
        if (!read_file(argv[i], block.data())) failed = true;
      }
    }
  };
  std::vector<std::thread> pool;
  for (int t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (auto& thread : pool) thread.join();
  return failed ? 1 : 0;
}
