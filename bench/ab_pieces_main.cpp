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
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: ab_pieces FILE [ROUNDS]\n");
    return 2;
  }
  const std::vector<unsigned char> bytes = whole_file(argv[1]);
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
    void* a = ab_start_A();
    void* b = ab_start_B();
    Clock::duration a_time{};
    Clock::duration b_time{};
    for (std::size_t at = 0; at < bytes.size(); at += PIECE) {
      const std::size_t length = std::min(PIECE, bytes.size() - at);
      for (int turn = 0; turn < 2; ++turn) {
        const bool a_now = (turn == 0) == ((at / PIECE + static_cast<std::size_t>(round)) % 2 == 0);
        std::memcpy(piece, bytes.data() + at, length);
        const Clock::time_point start = Clock::now();
        if (a_now) {
          ab_feed_A(a, piece, length);
        } else {
          ab_feed_B(b, piece, length);
        }
        (a_now ? a_time : b_time) += Clock::now() - start;
      }
    }
    same = same && ab_finish_A(a) == ab_finish_B(b);
    a_ms.push_back(std::chrono::duration<double, std::milli>(a_time).count());
    b_ms.push_back(std::chrono::duration<double, std::milli>(b_time).count());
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
