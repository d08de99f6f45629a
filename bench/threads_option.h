// The benchmark loops' one option, --threads=N, as their first argument.
#ifndef VORAHEAD_BENCH_THREADS_OPTION_H
#define VORAHEAD_BENCH_THREADS_OPTION_H

#include <cstdlib>
#include <cstring>

// The threads that argv[1] asks for (1 without the option, and at least 1), with `first` set to
// the index of the first argument after it.
inline int take_threads_option(int argc, char** argv, int& first) {
  constexpr const char* THREADS_OPTION = "--threads=";
  first = 1;
  if (argc < 2 || std::strncmp(argv[1], THREADS_OPTION, std::strlen(THREADS_OPTION)) != 0) return 1;
  first = 2;
  const int threads = std::atoi(argv[1] + std::strlen(THREADS_OPTION));
  return threads < 1 ? 1 : threads;
}

#endif
