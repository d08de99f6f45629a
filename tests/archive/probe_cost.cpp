// Measures what read_archive costs for a file that is no archive, as vorahead-export -a pays it
// for every plain file: each named file's first 8 KiB (repeated up to 8 KiB when shorter) as
// the first block, probed many times; beside it, what reading the same 8 KiB as a file costs
// the library (header_store_read: open, read, scan, close), the work the probe is added to.
// Not a test; run it on a Release build:
//   archive_probe_cost [-n COUNT] FILE...
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include <vorahead/header.h>

#include "export/archive_reader.h"

namespace {

constexpr std::size_t kFileSize = 8 * 1024;
constexpr int kDefaultCount = 100000;

class NoSink : public vorahead_export::MemberSink {
 public:
  bool member_start(const vorahead_export::MemberName&) override { return false; }
  void member_data(const unsigned char*, std::size_t) override {}
  void member_end(vorahead_export::MemberEnd, const std::string&) override {}
};

}  // namespace

int main(int argc, char** argv) {
  int count = kDefaultCount;
  int first_file = 1;
  if (argc > 2 && std::strcmp(argv[1], "-n") == 0) {
    count = std::atoi(argv[2]);
    first_file = 3;
  }
  if (first_file >= argc || count <= 0) {
    std::fprintf(stderr, "usage: %s [-n COUNT] FILE...\n", argv[0]);
    return 2;
  }
  for (int i = first_file; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    const std::string seed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (seed.empty()) {
      std::fprintf(stderr, "%s: empty or unreadable\n", argv[i]);
      return 2;
    }
    std::string file;
    while (file.size() < kFileSize) file += seed;
    file.resize(kFileSize);
    int more_calls = 0;
    const vorahead_export::ReadMore more = [&](unsigned char*, std::size_t, std::string&) -> long {
      ++more_calls;
      return 0;
    };
    NoSink sink;
    std::string error;
    int archives = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int k = 0; k < count; ++k) {
      const auto outcome = vorahead_export::read_archive(
          reinterpret_cast<const unsigned char*>(file.data()), file.size(), more, sink, error);
      if (outcome != vorahead_export::ArchiveOutcome::NOT_AN_ARCHIVE) ++archives;
    }
    const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;

    char path[] = "/tmp/vorahead-probe-cost-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0 || write(fd, file.data(), file.size()) != static_cast<ssize_t>(file.size())) {
      std::perror("temporary file");
      return 2;
    }
    close(fd);
    HeaderStore store;
    const auto read_start = std::chrono::steady_clock::now();
    for (int k = 0; k < count; ++k) header_store_read(&store, path, HEADER_READ_BOTH);
    const std::chrono::duration<double, std::micro> read_took =
        std::chrono::steady_clock::now() - read_start;
    unlink(path);

    std::printf(
        "%s: probe %.2f us, header_store_read %.2f us per 8 KiB file (%d each; %d taken for "
        "archives, %d calls of more)\n",
        argv[i], took.count() / count, read_took.count() / count, count, archives, more_calls);
  }
  return 0;
}
