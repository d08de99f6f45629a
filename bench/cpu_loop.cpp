// The ceiling for any program's threads on this machine: a fixed amount of arithmetic, with no
// memory and no system calls, shared out evenly to N threads. Its time on one thread over its
// time on N is the most that N workers can gain here, whatever `nproc` says: a shared or
// capped machine may give far fewer processors than it shows.
//   vorahead_cpu_loop [--threads=N] [ROUNDS]
// ROUNDS (default 250,000,000: a few tenths of a second on one thread) is the whole amount of
// work; each thread takes its share.
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

#include "threads_option.h"

namespace {

constexpr std::uint64_t DEFAULT_ROUNDS = 250000000;

// A chain of dependent steps the compiler cannot fold into a formula or drop: each step needs
// the one before, so a thread's time is its share of rounds, a few cycles a step.
std::uint64_t work(std::uint64_t rounds, std::uint64_t seed) {
  std::uint64_t x = seed;
  for (std::uint64_t k = 0; k < rounds; ++k) {
    x = x * 6364136223846793005ULL + 1442695040888963407ULL;
    asm volatile("" : "+r"(x));
  }
  return x;
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  const int threads = take_threads_option(argc, argv, first);
  const std::uint64_t rounds =
      argc > first ? std::strtoull(argv[first], nullptr, 10) : DEFAULT_ROUNDS;
  const std::uint64_t share = rounds / static_cast<std::uint64_t>(threads);
  std::vector<std::uint64_t> results(static_cast<std::size_t>(threads));
  std::vector<std::thread> pool;
  for (int t = 1; t < threads; ++t)
    pool.emplace_back([&results, share, t] { results[t] = work(share, t); });
  results[0] = work(share, 0);
  for (auto& thread : pool) thread.join();
  // The results are used, so the work is done; the status says nothing about them.
  std::uint64_t all = 0;
  for (const std::uint64_t r : results) all ^= r;
  return all == 1 ? 3 : 0;
}
