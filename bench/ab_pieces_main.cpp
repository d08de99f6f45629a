// Two builds of the module on the same bytes, piece by piece in turn, for bench/ab_pieces.sh.
// On a shared machine the time one program takes moves by a third from minute to minute; two
// builds fed the same 64 KiB piece one right after the other see the same machine, so the ratio
// of their times holds where each time alone does not.
//
//   ab_pieces FILE [ROUNDS]
//
// Each round feeds the whole file to a new reading of each build, every piece to both (which goes
// first alternates), and sums each build's time over the pieces. Prints the lowest round of each
// and the median, lowest and highest of the rounds' ratios B/A, and whether both stored the same.
// FILE may be a folder: then each file in it (up to a piece long) is a reading of its own, timed
// from its start to its finish, as a tool reading many small files reads them.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

extern "C" {
void* ab_start_A();
void ab_feed_A(void* reading, const unsigned char* bytes, size_t length);
unsigned ab_finish_A(void* reading);
void* ab_start_B();
void ab_feed_B(void* reading, const unsigned char* bytes, size_t length);
unsigned ab_finish_B(void* reading);
}

namespace {

constexpr std::size_t PIECE = 64 * 1024;  // as the tool reads

using Clock = std::chrono::steady_clock;

// One build's entry points, and its reading, fields' hash and time in a round.
struct Build {
  void* (*start)();
  void (*feed)(void* reading, const unsigned char* bytes, size_t length);
  unsigned (*finish)(void* reading);
  void* reading = nullptr;
  unsigned hash = 0;
  Clock::duration time{};
};

std::vector<unsigned char> whole_file(const char* name) {
  std::vector<unsigned char> bytes;
  std::FILE* file = std::fopen(name, "rb");
  if (file == nullptr) return bytes;
  unsigned char block[PIECE];
  std::size_t n = 0;
  while ((n = std::fread(block, 1, sizeof block, file)) > 0)
    bytes.insert(bytes.end(), block, block + n);
  std::fclose(file);
  return bytes;
}

// The files of a folder, in the order of their names, one after the other in `bytes`; `ends`
// gets where each ends.
void folder_files(const char* folder, std::vector<unsigned char>& bytes,
                  std::vector<std::size_t>& ends) {
  std::vector<std::filesystem::path> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.is_regular_file()) names.push_back(entry.path());
  }
  std::sort(names.begin(), names.end());
  for (const auto& name : names) {
    const std::vector<unsigned char> file = whole_file(name.c_str());
    if (file.empty() || file.size() > PIECE) continue;
    bytes.insert(bytes.end(), file.begin(), file.end());
    ends.push_back(bytes.size());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: ab_pieces FILE [ROUNDS]\n");
    return 2;
  }
  // A piece ends at each of `ends`: every PIECE bytes of a file, or at each file's end for a
  // folder, whose pieces are readings of their own.
  const bool files = std::filesystem::is_directory(argv[1]);
  std::vector<unsigned char> bytes;
  std::vector<std::size_t> ends;
  if (files) {
    folder_files(argv[1], bytes, ends);
  } else {
    bytes = whole_file(argv[1]);
    for (std::size_t at = PIECE; at < bytes.size(); at += PIECE) ends.push_back(at);
    ends.push_back(bytes.size());
  }
  if (bytes.empty()) {
    std::fprintf(stderr, "ab_pieces: cannot read %s, or it is empty\n", argv[1]);
    return 1;
  }
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
  static unsigned char piece[PIECE];  // copied into before each feed, as a read would
  std::vector<double> a_ms;
  std::vector<double> b_ms;
  std::vector<double> ratios;
  bool same = true;
  for (int round = 0; round < rounds; ++round) {
    Build builds[2] = {{ab_start_A, ab_feed_A, ab_finish_A}, {ab_start_B, ab_feed_B, ab_finish_B}};
    for (Build& build : builds) {
      if (!files) build.reading = build.start();
    }
    std::size_t at = 0;
    for (std::size_t k = 0; k < ends.size(); at = ends[k++]) {
      const std::size_t length = ends[k] - at;
      for (int turn = 0; turn < 2; ++turn) {
        // Which build goes first alternates from piece to piece and from round to round.
        Build& build =
            builds[(static_cast<std::size_t>(turn) + k + static_cast<std::size_t>(round)) % 2];
        std::memcpy(piece, bytes.data() + at, length);
        const Clock::time_point start = Clock::now();
        if (files) build.reading = build.start();
        build.feed(build.reading, piece, length);
        if (files) build.hash = build.hash * 31 + build.finish(build.reading);
        build.time += Clock::now() - start;
      }
    }
    for (Build& build : builds) {
      if (!files) build.hash = build.finish(build.reading);
    }
    same = same && builds[0].hash == builds[1].hash;
    a_ms.push_back(std::chrono::duration<double, std::milli>(builds[0].time).count());
    b_ms.push_back(std::chrono::duration<double, std::milli>(builds[1].time).count());
    ratios.push_back(b_ms.back() / a_ms.back());
  }
  std::sort(a_ms.begin(), a_ms.end());
  std::sort(b_ms.begin(), b_ms.end());
  std::sort(ratios.begin(), ratios.end());
  std::printf(
      "%s: A %.2f ms, B %.2f ms (lowest of %d rounds); B/A median %.3f (%.3f to %.3f); %s\n",
      argv[1], a_ms.front(), b_ms.front(), rounds, ratios[ratios.size() / 2], ratios.front(),
      ratios.back(), same ? "same fields" : "FIELDS DIFFER");
  return same ? 0 : 1;
}
