// The floor for reading many named files: for each name, open, fstat, read to the end, close,
// and nothing else. It reads as the tool does (64 KiB at a time, stopping once the size fstat
// gave is read) and prints nothing, so its time is that of the system calls alone. With
// --threads=N the names are shared out to N threads in runs of 16, each thread with a file
// table of its own on Linux, as vorahead-export's workers take them: the floor for reading on
// N processors.
// With --classes=SET, every block read is also classed with 32-byte AVX2 vectors, 64 bytes at a
// time, into the bit sets that SET names, folded into a sum that decides the status so that
// none is left out; nothing else is done with them. That is what classing alone costs a reader
// that must know those bytes everywhere, with no state, no scanner and no output (a classing
// by nibble tables, as the reader's search makes its stop classes, may cost somewhat less):
//   three  line ends, asterisks and the full-width lead 0x81 (three comparisons)
//   keys   what the key scanner needs where directives are thick: asterisks, both quotes,
//          name characters, the lead ranges and CR
//   all    keys, and what the line rule needs: line ends, fillers and every byte from 0x7F
//   vorahead_read_loop [--threads=N] [--classes=SET] FILE...
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define READ_LOOP_CLASSES 1
#endif

#include "threads_option.h"

namespace {

constexpr int BLOCK = 64 * 1024;
constexpr int RUN = 16;  // names a thread takes at once

enum ClassSet { CLASSES_NONE, CLASSES_THREE, CLASSES_KEYS, CLASSES_ALL };

constexpr int WINDOW = 64;

#ifdef READ_LOOP_CLASSES
#define READ_LOOP_AVX2 __attribute__((target("avx2")))

// Bytes from `low` to `high`, as the readers test a range.
READ_LOOP_AVX2 inline __m256i in_range(__m256i bytes, unsigned char low, unsigned char high) {
  const __m256i moved = _mm256_sub_epi8(bytes, _mm256_set1_epi8(static_cast<char>(low)));
  const __m256i top = _mm256_set1_epi8(static_cast<char>(high - low));
  return _mm256_cmpeq_epi8(_mm256_min_epu8(moved, top), moved);
}

READ_LOOP_AVX2 inline std::uint64_t mask(__m256i lo, __m256i hi) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(lo)) |
         static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(hi))) << 32;
}

READ_LOOP_AVX2 inline __m256i is(__m256i bytes, unsigned char b) {
  return _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(static_cast<char>(b)));
}

READ_LOOP_AVX2 inline std::uint64_t equal(__m256i lo, __m256i hi, unsigned char b) {
  return mask(is(lo, b), is(hi, b));
}

// "-", the digits, the letters (capitals folded onto small ones) and "_".
READ_LOOP_AVX2 inline __m256i names(__m256i v) {
  const __m256i folded = _mm256_or_si256(v, _mm256_set1_epi8(0x20));
  return _mm256_or_si256(_mm256_or_si256(in_range(v, '0', '9'), in_range(folded, 'a', 'z')),
                         _mm256_or_si256(is(v, '-'), is(v, '_')));
}

READ_LOOP_AVX2 inline __m256i leads(__m256i v) {
  return _mm256_or_si256(in_range(v, 0x81, 0x9F), in_range(v, 0xE0, 0xFC));
}

// Tab, CR, space, "!" and ";".
READ_LOOP_AVX2 inline __m256i fillers(__m256i v) {
  return _mm256_or_si256(_mm256_or_si256(_mm256_or_si256(is(v, '\t'), is(v, '\r')), is(v, ' ')),
                         _mm256_or_si256(is(v, '!'), is(v, ';')));
}

// Each set is turned by a place of its own before it goes into the sum, so that no two can be
// merged into one comparison.
inline std::uint64_t fold(std::uint64_t sum, std::uint64_t bits, int turn) {
  return sum ^ (bits << turn | bits >> (64 - turn));
}

template <ClassSet SET>
READ_LOOP_AVX2 std::uint64_t class_windows(const unsigned char* at, const unsigned char* end,
                                           std::uint64_t sum) {
  for (; end - at >= WINDOW; at += WINDOW) {
    const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32));
    if (SET == CLASSES_THREE) {
      sum = fold(sum, equal(lo, hi, '\n'), 1);
      sum = fold(sum, equal(lo, hi, '*'), 2);
      sum = fold(sum, equal(lo, hi, 0x81), 3);
      continue;
    }
    sum = fold(sum, equal(lo, hi, '*'), 1);
    sum = fold(sum, equal(lo, hi, '"'), 2);
    sum = fold(sum, equal(lo, hi, '\''), 3);
    sum = fold(sum, equal(lo, hi, '\r'), 4);
    sum = fold(sum, mask(names(lo), names(hi)), 5);
    sum = fold(sum, mask(leads(lo), leads(hi)), 6);
    if (SET == CLASSES_ALL) {
      sum = fold(sum, equal(lo, hi, '\n'), 7);
      sum = fold(sum, mask(fillers(lo), fillers(hi)), 8);
      const __m256i one = _mm256_set1_epi8(1);
      sum = fold(sum, mask(_mm256_adds_epu8(lo, one), _mm256_adds_epu8(hi, one)), 9);
    }
  }
  for (; at < end; ++at) sum = sum * 31 + *at;
  return sum;
}

std::uint64_t class_block(ClassSet set, const unsigned char* at, const unsigned char* end,
                          std::uint64_t sum) {
  switch (set) {
    case CLASSES_NONE:
      return sum;
    case CLASSES_THREE:
      return class_windows<CLASSES_THREE>(at, end, sum);
    case CLASSES_KEYS:
      return class_windows<CLASSES_KEYS>(at, end, sum);
    case CLASSES_ALL:
      return class_windows<CLASSES_ALL>(at, end, sum);
  }
  return sum;
}
#endif

// Takes --classes=SET if it is argv[first]; false, with a message, for a set it does not know
// or a machine without AVX2.
bool take_classes_option(int argc, char** argv, int& first, ClassSet& set) {
  constexpr const char* CLASSES_OPTION = "--classes=";
  set = CLASSES_NONE;
  if (first >= argc || std::strncmp(argv[first], CLASSES_OPTION, std::strlen(CLASSES_OPTION)) != 0)
    return true;
  const char* name = argv[first++] + std::strlen(CLASSES_OPTION);
#ifdef READ_LOOP_CLASSES
  if (std::strcmp(name, "three") == 0) set = CLASSES_THREE;
  if (std::strcmp(name, "keys") == 0) set = CLASSES_KEYS;
  if (std::strcmp(name, "all") == 0) set = CLASSES_ALL;
  if (set != CLASSES_NONE && __builtin_cpu_supports("avx2")) return true;
#endif
  std::fprintf(stderr, "vorahead_read_loop: classes \"%s\" not known or not run here\n", name);
  return false;
}

// Reads one file to its end, classing each block as `set` says into `sum`; false if it cannot
// be opened.
bool read_file(const char* name, unsigned char* block, ClassSet set, std::uint64_t& sum) {
  const int fd = open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info;
  if (fstat(fd, &info) == 0) {
    // A regular file ends once its size is read; anything else at an empty read.
    off_t unread = S_ISREG(info.st_mode) && info.st_size > 0 ? info.st_size : -1;
    while (unread != 0) {
      const ssize_t n = read(fd, block, BLOCK);
      if (n <= 0) break;
#ifdef READ_LOOP_CLASSES
      sum = class_block(set, block, block + n, sum);
#else
      (void)set;
      (void)sum;
#endif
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
  ClassSet set = CLASSES_NONE;
  if (!take_classes_option(argc, argv, first, set)) return 2;
  std::atomic<int> next{first};
  std::atomic<std::uint64_t> sums{0};
  std::atomic<bool> failed{false};
  const auto work = [&] {
#ifdef __linux__
    // As vorahead-export's workers do: a file table a thread, or every open and close waits
    // for the one lock of a shared table.
    if (threads > 1) unshare(CLONE_FILES);
#endif
    std::vector<unsigned char> block(BLOCK);
    std::uint64_t sum = 0;
    for (;;) {
      const int from = next.fetch_add(RUN);
      if (from >= argc) break;
      for (int i = from; i < from + RUN && i < argc; ++i) {
        if (!read_file(argv[i], block.data(), set, sum)) failed = true;
      }
    }
    sums ^= sum;
  };
  std::vector<std::thread> pool;
  for (int t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (auto& thread : pool) thread.join();
  // The sum decides nothing but must be made: a status that depends on it keeps the classing.
  if (sums.load() == 1) return 3;
  return failed ? 1 : 0;
}
