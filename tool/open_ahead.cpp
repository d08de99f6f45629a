#include "tool/open_ahead.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

// Files opened ahead of the one being read. A few smooth out the difference between opening
// one file and reading and scanning one; every one is a descriptor held open.
constexpr int RING_FILES = 16;
// How often a side that waits looks again before it sleeps. A small file is opened, read and
// scanned in a few microseconds, less than a sleep and a wake-up take, so a short wait spins;
// a long one (a slow disk, a pipe) sleeps.
constexpr int SPIN_LOOKS = 4000;

struct Opened {
  bool open;  // whether `file` is an open file
  PlatformFile file;
};

Opened ring[RING_FILES];
// Counts that only grow (and wrap): names the thread has tried to open, and files the listing
// has given back. The k-th name's file sits in ring[k % RING_FILES].
std::atomic<unsigned> opened{0};
std::atomic<unsigned> released{0};
// Sides asleep on `wake`. Each side changes its count before it looks here, and a side that
// sleeps counts itself here before it looks at the other count, so one of the two always sees
// the other.
std::atomic<int> sleepers{0};
std::mutex wake_lock;
std::condition_variable wake;

int name_count = 0;
char* const* names = nullptr;
std::thread opener;

inline void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
  _mm_pause();
#elif defined(__aarch64__)
  __asm__ __volatile__("yield");
#endif
}

template <typename Ready>
void wait_until(Ready ready) {
  for (int i = 0; i < SPIN_LOOKS; ++i) {
    if (ready()) return;
    cpu_relax();
  }
  std::unique_lock<std::mutex> hold(wake_lock);
  sleepers.fetch_add(1);
  wake.wait(hold, ready);
  sleepers.fetch_sub(1);
}

void advance(std::atomic<unsigned>& count) {
  count.fetch_add(1);
  if (sleepers.load() != 0) {
    const std::lock_guard<std::mutex> hold(wake_lock);
    wake.notify_all();
  }
}

// The files the listing has given back since this thread last looked, closed at once: they
// are descriptors the listing no longer needs.
unsigned closed = 0;  // files this thread has closed, or found never opened; its own count

void close_released() {
  const unsigned done = released.load();
  for (; closed != done; ++closed) {
    Opened& slot = ring[closed % RING_FILES];
    if (slot.open) platform_close(slot.file);
    slot.open = false;
  }
}

// A file cannot be opened while this thread holds too many others open ahead; once the
// listing has given back all it holds, it is tried again, as the listing would have found it
// with no file open ahead.
bool open_at(unsigned k, PlatformFile& file) {
  errno = 0;
  if (platform_open(names[k], file)) return true;
  if (errno != EMFILE && errno != ENFILE) return false;
  wait_until([k] { return released.load() == k; });
  close_released();
  return platform_open(names[k], file);
}

void open_files() {
  const auto count = static_cast<unsigned>(name_count);
  for (unsigned k = 0; k < count; ++k) {
    close_released();
    wait_until([k] { return k - released.load() < RING_FILES; });
    close_released();
    Opened& slot = ring[k % RING_FILES];
    slot.open = open_at(k, slot.file);
    advance(opened);
  }
  wait_until([count] { return released.load() == count; });
  close_released();
}

}  // namespace

bool open_ahead_start(int count, char* const* file_names) {
  name_count = count;
  names = file_names;
  try {
    opener = std::thread(open_files);
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

PlatformFile* open_ahead_next() {
  const unsigned k = released.load(std::memory_order_relaxed);  // only this thread changes it
  wait_until([k] { return opened.load() != k; });
  Opened& slot = ring[k % RING_FILES];
  return slot.open ? &slot.file : nullptr;
}

void open_ahead_release() { advance(released); }

void open_ahead_finish() { opener.join(); }
