#include "tool/open_ahead.h"

#include <pthread.h>

#include <atomic>
#include <cerrno>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

// Files opened ahead of the one being read. A few smooth out the difference between opening
// one file and reading and scanning one; every one is a descriptor held open.
constexpr int RING_FILES = 16;
// A thread that finds the ring full sleeps until this many files are free again, so that the
// listing wakes it once for a run of files, not once a file.
constexpr int RING_REFILL = RING_FILES / 2;
// How often the listing looks again for its next file before it sleeps. A small file is opened
// in a few microseconds, less than a sleep and a wake-up take, so a short wait spins; a long
// one (a slow disk, a pipe) sleeps.
constexpr int SPIN_LOOKS = 4000;

// The first read of a file, made on this thread with the open. Most files of a collection are
// this small, and then the listing makes no system call for them at all.
constexpr int FIRST_READ = 16 * 1024;
// Once the listing is this many files behind, this thread reads the file it has just opened
// itself, and closes it: on files that take longer to scan than to open (thick with directives)
// the two threads share the scanning, and on the others it seldom falls so far behind.
constexpr unsigned SCAN_BEHIND = 4;

enum SlotState {
  SLOT_FAILED,  // the file could not be opened
  SLOT_OPEN,    // `file` is open, its first read in `first`
  SLOT_READ     // this thread has read the file into `store` and closed it
};

struct Opened {
  PlatformFile file;
  int first_length;  // bytes of the first read in `first`: 0 if it found the end
  SlotState state;
  HeaderStore store;
  unsigned char first[FIRST_READ];
};

Opened ring[RING_FILES];
// Counts that only grow during an open-ahead: names the thread has tried to open, and files the
// listing has given back. The k-th name's file sits in ring[k % RING_FILES].
std::atomic<unsigned> opened{0};
std::atomic<unsigned> released{0};

// Each side sleeps on a count the other side raises. A side raises its count before it looks
// whether the other sleeps, and a side that sleeps says so before it looks at the count, so one
// of the two always sees the other. POSIX threads, not the C++ library's: with those the tool
// would load the C++ runtime at every start, which costs more than listing a small file.
pthread_mutex_t wake_lock = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t opened_wake = PTHREAD_COND_INITIALIZER;
pthread_cond_t released_wake = PTHREAD_COND_INITIALIZER;
std::atomic<bool> listing_sleeps{false};
std::atomic<bool> opener_sleeps{false};
// The count of released files the sleeping thread waits for.
std::atomic<unsigned> opener_wants{0};

OpenedFile handed;  // what open_ahead_next gave last

int name_count = 0;
char* const* names = nullptr;
ReadOpened read_opened = nullptr;
pthread_t opener;

inline void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
  _mm_pause();
#elif defined(__aarch64__)
  __asm__ __volatile__("yield");
#endif
}

// Whether `count` has reached `target`, as counts that wrap compare.
bool reached(unsigned count, unsigned target) { return static_cast<int>(count - target) >= 0; }

// The thread waits only when it is ahead of the listing (or at the end), so it sleeps at once.
void wait_released(unsigned target) {
  if (reached(released.load(), target)) return;
  pthread_mutex_lock(&wake_lock);
  opener_wants.store(target);
  opener_sleeps.store(true);
  while (!reached(released.load(), target)) pthread_cond_wait(&released_wake, &wake_lock);
  opener_sleeps.store(false);
  pthread_mutex_unlock(&wake_lock);
}

// The files the listing has given back since this thread last looked, closed at once: they
// are descriptors the listing no longer needs.
unsigned closed = 0;  // files this thread has closed, or found never opened; its own count

void close_released() {
  const unsigned done = released.load();
  for (; closed != done; ++closed) {
    Opened& slot = ring[closed % RING_FILES];
    if (slot.state == SLOT_OPEN) platform_close(slot.file);
    slot.state = SLOT_FAILED;
  }
}

// A file cannot be opened while this thread holds too many others open ahead; once the
// listing has given back all it holds, it is tried again, as the listing would have found it
// with no file open ahead.
bool open_at(unsigned k, PlatformFile& file) {
  errno = 0;
  if (platform_open(names[k], file)) return true;
  if (errno != EMFILE && errno != ENFILE) return false;
  wait_released(k);
  close_released();
  return platform_open(names[k], file);
}

void open_files() {
  const auto count = static_cast<unsigned>(name_count);
  for (unsigned k = 0; k < count; ++k) {
    if (!reached(released.load(), k + 1 - RING_FILES)) wait_released(k + RING_REFILL - RING_FILES);
    close_released();
    Opened& slot = ring[k % RING_FILES];
    slot.state = open_at(k, slot.file) ? SLOT_OPEN : SLOT_FAILED;
    if (slot.state == SLOT_OPEN) {
      slot.first_length = platform_read(slot.file, slot.first, FIRST_READ);
      if (k - released.load() >= SCAN_BEHIND) {
        const OpenedFile file = {&slot.file, slot.first, slot.first_length, nullptr};
        read_opened(slot.store, file);
        platform_close(slot.file);
        slot.state = SLOT_READ;
      }
    }
    opened.fetch_add(1);
    if (listing_sleeps.load()) {
      pthread_mutex_lock(&wake_lock);
      pthread_cond_signal(&opened_wake);
      pthread_mutex_unlock(&wake_lock);
    }
  }
  wait_released(count);
  close_released();
}

void* open_files_thread(void* /*unused*/) {
  open_files();
  return nullptr;
}

}  // namespace

bool open_ahead_start(int count, char* const* file_names, ReadOpened read) {
  name_count = count;
  names = file_names;
  read_opened = read;
  // As a run before this one left them: every file given back and closed.
  opened.store(0);
  released.store(0);
  closed = 0;
  return pthread_create(&opener, nullptr, open_files_thread, nullptr) == 0;
}

const OpenedFile* open_ahead_next() {
  const unsigned k = released.load(std::memory_order_relaxed);  // only this thread changes it
  const auto ready = [k] { return opened.load() != k; };
  for (int i = 0; i < SPIN_LOOKS && !ready(); ++i) cpu_relax();
  if (!ready()) {
    pthread_mutex_lock(&wake_lock);
    listing_sleeps.store(true);
    while (!ready()) pthread_cond_wait(&opened_wake, &wake_lock);
    listing_sleeps.store(false);
    pthread_mutex_unlock(&wake_lock);
  }
  Opened& slot = ring[k % RING_FILES];
  switch (slot.state) {
    case SLOT_FAILED:
      return nullptr;
    case SLOT_OPEN:
      handed = {&slot.file, slot.first, slot.first_length, nullptr};
      break;
    case SLOT_READ:
      handed = {nullptr, nullptr, 0, &slot.store};
      break;
  }
  return &handed;
}

void open_ahead_release() {
  const unsigned now = released.fetch_add(1) + 1;
  if (opener_sleeps.load() && reached(now, opener_wants.load())) {
    pthread_mutex_lock(&wake_lock);
    pthread_cond_signal(&released_wake);
    pthread_mutex_unlock(&wake_lock);
  }
}

void open_ahead_finish() { pthread_join(opener, nullptr); }
