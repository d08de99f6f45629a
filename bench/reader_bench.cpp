// Throughput of the three readers, in bytes per second, on the skipping path and with every byte
// fed, over one large file of each data kind and over many small ones (the kinds in turn). The
// files are generated into a temporary folder at start (so they are in the page cache) and
// removed at the end.
//   reader_bench [--one-bytes=N] [--many=COUNT] [--vectors=KIND] [benchmark flags...]
// The rate is the counter "bytes", in decimal units: 1.5G/s is 1.5e9 bytes a second.
// --vectors: the search's vectors, sse2, avx2, avx512 or neon, where the machine runs them (by
// default the widest it runs), so that the forms a machine would not choose can be timed too.
//
// Debian builds its libbenchmark without NDEBUG, so the library prints "Library was built as
// DEBUG" before the results. That is about the library's own assertions, which run once per
// batch of iterations; the timed loop and the readers are this build's, optimised.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/vora_data.h"
#include "header/header.h"
#include "header/reader.h"
#include "header/stop_search.h"

// The readers with a feed mode are the module's own, inside its namespace.
using namespace vorahead;  // NOLINT(google-build-using-namespace)

namespace {

constexpr std::size_t SMALL_FILE_BYTES = 8 * 1024;

struct DataSet {
  std::string folder;
  std::vector<std::string> one_files;  // one a kind
  std::vector<std::size_t> one_files_bytes;
  std::vector<std::string> small_files;
  std::size_t small_files_bytes = 0;
};

bool write_file(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && written;
}

bool make_data(DataSet& data, std::size_t one_bytes, unsigned small_count) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/vorahead-bench-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (mkdtemp(name.data()) == nullptr) return false;
  data.folder = name.data();

  std::string bytes;
  for (int k = 0; k < VORA_DATA_KINDS; ++k) {
    bytes.clear();
    vora_data_generate(1, one_bytes, true, bytes, static_cast<VoraDataKind>(k));
    data.one_files.push_back(data.folder + "/" + VORA_DATA_KIND_NAMES[k] + ".vor");
    data.one_files_bytes.push_back(bytes.size());
    if (!write_file(data.one_files.back(), bytes)) return false;
  }
  for (unsigned i = 0; i < small_count; ++i) {
    bytes.clear();
    vora_data_generate(1000 + i, SMALL_FILE_BYTES, i % 4 == 3, bytes,
                       static_cast<VoraDataKind>(i % VORA_DATA_KINDS));
    data.small_files.push_back(data.folder + "/" + std::to_string(i) + ".vor");
    data.small_files_bytes += bytes.size();
    if (!write_file(data.small_files.back(), bytes)) return false;
  }
  return true;
}

void remove_data(const DataSet& data) {
  for (const std::string& f : data.one_files) std::remove(f.c_str());
  for (const std::string& f : data.small_files) std::remove(f.c_str());
  if (!data.folder.empty()) rmdir(data.folder.c_str());
}

// Every field's mark and value, as the accessors hand them out.
std::string store_contents() {
  std::string all;
  char value[VALUE_TEXT_MAX + 1];
  for (int i = 0; i < FIELD_COUNT; ++i) {
    all += static_cast<char>('0' + header_get_value(i, VALUE_TEXT_MAX, value));
    all += value;
    all += '\n';
  }
  return all;
}

int marked_fields() {
  int n = 0;
  char value[VALUE_TEXT_MAX + 1];
  for (int i = 0; i < FIELD_COUNT; ++i) n += header_get_value(i, VALUE_TEXT_MAX, value) != 0;
  return n;
}

constexpr ReadKind KINDS[] = {READ_BOTH, READ_LABELS, READ_KEYS};
constexpr const char* KIND_NAMES[] = {"both", "labels", "keys"};

// The figures mean something only if the data has a header the reader finds and both paths
// store the same on it.
bool check_file(const std::string& file) {
  for (ReadKind kind : KINDS) {
    header_read_file(file.c_str(), kind, FEED_EVERY_BYTE);
    const std::string every_byte = store_contents();
    if (kind == READ_BOTH && marked_fields() < 6) {
      std::fprintf(stderr, "reader_bench: %s: fewer than 6 header fields found\n", file.c_str());
      return false;
    }
    header_read_file(file.c_str(), kind, FEED_SKIPPING);
    if (store_contents() != every_byte) {
      std::fprintf(stderr, "reader_bench: %s: reader %s stores differently when skipping\n",
                   file.c_str(), KIND_NAMES[kind]);
      return false;
    }
  }
  return true;
}

void read_files(benchmark::State& state, const std::vector<std::string>* files, std::size_t bytes,
                ReadKind kind, FeedMode mode, int vectors) {
  for (auto _ : state) {
    for (const std::string& f : *files) {
      const int opened = header_read_file(f.c_str(), kind, mode, vectors);
      benchmark::DoNotOptimize(opened);
    }
  }
  // SetBytesProcessed would count in binary units (its G/s is GiB a second).
  state.counters["bytes"] =
      benchmark::Counter(static_cast<double>(state.iterations() * bytes),
                         benchmark::Counter::kIsRate, benchmark::Counter::kIs1000);
}

bool parse_flag(const char* arg, const char* flag, unsigned long& value) {
  const std::size_t n = std::strlen(flag);
  if (std::strncmp(arg, flag, n) != 0) return false;
  char* end = nullptr;
  value = std::strtoul(arg + n, &end, 10);
  return end != arg + n && *end == '\0';
}

// The vectors named by --vectors=KIND, where the machine runs them.
bool parse_vectors(const char* arg, int& vectors) {
  constexpr const char* FLAG = "--vectors=";
  if (std::strncmp(arg, FLAG, std::strlen(FLAG)) != 0) return false;
#ifdef VORAHEAD_STOP_SEARCH_VECTORS
  constexpr const char* NAMES[] = {"sse2", "avx2", "avx512", "neon"};
  for (VectorKind kind : VECTOR_KINDS) {
    if (std::strcmp(arg + std::strlen(FLAG), NAMES[kind]) == 0 && vector_kind_runs(kind)) {
      vectors = kind;
      return true;
    }
  }
#endif
  std::fprintf(stderr, "reader_bench: %s: no such vectors on this machine\n", arg);
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  unsigned long one_bytes = 16UL * 1024 * 1024;
  unsigned long small_count = 256;
  int vectors = VECTORS_WIDEST;
  for (int i = 1; i < argc; ++i) {
    if (!parse_flag(argv[i], "--one-bytes=", one_bytes) &&
        !parse_flag(argv[i], "--many=", small_count) && !parse_vectors(argv[i], vectors)) {
      std::fprintf(stderr, "reader_bench: unknown argument %s\n", argv[i]);
      return 2;
    }
  }

  DataSet data;
  if (!make_data(data, one_bytes, static_cast<unsigned>(small_count))) {
    std::fprintf(stderr, "reader_bench: cannot write the data files\n");
    remove_data(data);
    return 1;
  }
  bool good = true;
  for (const std::string& f : data.one_files) good = good && check_file(f);
  for (const std::string& f : data.small_files) good = good && check_file(f);
  if (!good) {
    remove_data(data);
    return 1;
  }

  struct Set {
    std::string name;
    std::vector<std::string> files;
    std::size_t bytes;
  };
  std::vector<Set> sets;
  for (int k = 0; k < VORA_DATA_KINDS; ++k) {
    sets.push_back({std::string("one_file/") + VORA_DATA_KIND_NAMES[k],
                    {data.one_files[k]},
                    data.one_files_bytes[k]});
  }
  sets.push_back({"small_files", data.small_files, data.small_files_bytes});
  for (const Set& set : sets) {
    for (ReadKind kind : KINDS) {
      for (FeedMode mode : {FEED_SKIPPING, FEED_EVERY_BYTE}) {
        const std::string name = set.name + "/" + KIND_NAMES[kind] + "/" +
                                 (mode == FEED_SKIPPING ? "skipping" : "every_byte");
        benchmark::RegisterBenchmark(name.c_str(), read_files, &set.files, set.bytes, kind, mode,
                                     vectors)
            ->Unit(benchmark::kMillisecond);
      }
    }
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  remove_data(data);
  return 0;
}
