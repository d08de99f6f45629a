// Writes Vora-like benchmark data into a folder:
//   vorahead_gen one  DIR BYTES [KIND]        DIR/one.vor, one file of about BYTES bytes
//   vorahead_gen many DIR COUNT BYTES [KIND [bodies]]
//                                             DIR/00000.vor ... COUNT files of about BYTES bytes
// KIND is music (the default), text or directives (see bench/vora_data.h); for many files also
// mixed, the three kinds in turn. With "bodies", the same files with their header blocks left
// out. The data depends only on the arguments: the seeds are fixed.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/vora_data.h"

namespace {

constexpr std::uint64_t ONE_FILE_SEED = 0x566F7261;    // "Vora"
constexpr std::uint64_t MANY_FILES_SEED = 0x48656164;  // "Head"

int usage() {
  std::fputs(
      "usage: vorahead_gen one DIR BYTES [music|text|directives]\n"
      "       vorahead_gen many DIR COUNT BYTES [music|text|directives|mixed [bodies]]\n",
      stderr);
  return 2;
}

bool parse_count(const char* text, unsigned long& value) {
  char* end = nullptr;
  errno = 0;
  value = std::strtoul(text, &end, 10);
  return errno == 0 && end != text && *end == '\0' && value > 0;
}

bool write_file(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    std::fprintf(stderr, "vorahead_gen: cannot create %s: %s\n", path.c_str(),
                 std::strerror(errno));
    return false;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (std::fclose(f) != 0 || !written) {
    std::fprintf(stderr, "vorahead_gen: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string what = argv[1];
  std::string bytes;
  if (what == "one" && (argc == 4 || argc == 5)) {
    unsigned long size = 0;
    VoraDataKind kind = VORA_DATA_MUSIC;
    if (!parse_count(argv[3], size) || (argc == 5 && !vora_data_kind_named(argv[4], kind)))
      return usage();
    vora_data_generate(ONE_FILE_SEED, size, true, bytes, kind);
    return write_file(std::string(argv[2]) + "/one.vor", bytes) ? 0 : 1;
  }
  if (what == "many" && argc >= 5 && argc <= 7) {
    unsigned long count = 0;
    unsigned long size = 0;
    VoraDataKind kind = VORA_DATA_MUSIC;
    const bool mixed = argc >= 6 && std::strcmp(argv[5], "mixed") == 0;
    const bool bodies = argc == 7 && std::strcmp(argv[6], "bodies") == 0;
    if (!parse_count(argv[3], count) || !parse_count(argv[4], size) || count > 100000 ||
        (argc >= 6 && !mixed && !vora_data_kind_named(argv[5], kind)) || (argc == 7 && !bodies))
      return usage();
    for (unsigned long i = 0; i < count; ++i) {
      bytes.clear();
      // Every fourth file ends in Ctrl-Z, as some editors left them.
      if (mixed) kind = static_cast<VoraDataKind>(i % VORA_DATA_KINDS);
      vora_data_generate(MANY_FILES_SEED + i, size, i % 4 == 3, bytes, kind, !bodies);
      char name[16];
      std::snprintf(name, sizeof name, "/%05lu.vor", i);
      if (!write_file(argv[2] + std::string(name), bytes)) return 1;
    }
    return 0;
  }
  return usage();
}
