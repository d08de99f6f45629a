// Finds where a skip ends: the next stop byte, or the next line end after which a label line
// can begin.
#ifndef VORAHEAD_HEADER_STOP_SEARCH_H
#define VORAHEAD_HEADER_STOP_SEARCH_H

#include "header/label_line_scanner.h"
#include "header/scanner_skip.h"

#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Stop bytes the frame gathers from the scanners: the label scanner's LF, up to KEY_STOPS_MAX
// from the key scanner, and Ctrl-Z.
constexpr int STOP_BYTES_MAX = 1 + KEY_STOPS_MAX + 1;

struct StopSet {
  unsigned char bytes[STOP_BYTES_MAX];
  int count;         // how many of bytes are used, at least 1
  bool label_lines;  // also stop at each LF after which label_line_may_start
};

inline bool stops_at(const StopSet& set, const unsigned char* at, const unsigned char* end) {
  for (int i = 0; i < set.count; ++i) {
    if (*at == set.bytes[i]) return true;
  }
  return set.label_lines && *at == BYTE_LF && label_line_may_start(at + 1, end);
}

#if defined(__SSE2__)
// The search in blocks of 64 bytes, for N stop bytes and, with LINES, the line ends after which
// a label line may begin. True with at on the stop; false with at on the last bytes, too few
// for a block (one byte more than the block is needed, to see what follows a line end).
template <int N, bool LINES>
inline bool find_stop_in_blocks(const unsigned char*& at, const unsigned char* end,
                                const StopSet& set) {
  constexpr int LANES = 16;
  constexpr int BLOCK = 4 * LANES;
  __m128i stop[N];
  for (int i = 0; i < N; ++i) stop[i] = _mm_set1_epi8(static_cast<char>(set.bytes[i]));
  const __m128i line_end = _mm_set1_epi8(static_cast<char>(BYTE_LF));
  for (; end - at > BLOCK; at += BLOCK) {
    unsigned long long stops = 0;
    unsigned long long lines = 0;
    for (int k = 0; k < 4; ++k) {
      const unsigned char* lane = at + static_cast<std::ptrdiff_t>(LANES) * k;
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lane));
      __m128i hit = _mm_cmpeq_epi8(bytes, stop[0]);
      for (int i = 1; i < N; ++i) hit = _mm_or_si128(hit, _mm_cmpeq_epi8(bytes, stop[i]));
      stops |= static_cast<unsigned long long>(static_cast<unsigned>(_mm_movemask_epi8(hit)))
               << (LANES * k);
      if (LINES)
        lines |= static_cast<unsigned long long>(
                     static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, line_end))))
                 << (LANES * k);
    }
    if (LINES) {
      const unsigned long long before_stop = stops != 0 ? (stops & (0ULL - stops)) - 1 : ~0ULL;
      for (lines &= before_stop; lines != 0; lines &= lines - 1) {
        const unsigned char* line = at + __builtin_ctzll(lines);
        if (label_line_may_start(line + 1, end)) {
          at = line;
          return true;
        }
      }
    }
    if (stops != 0) {
      at += __builtin_ctzll(stops);
      return true;
    }
  }
  return false;
}

template <bool LINES>
inline bool find_stop_in_blocks(const unsigned char*& at, const unsigned char* end,
                                const StopSet& set) {
  switch (set.count) {
    case 1:
      return find_stop_in_blocks<1, LINES>(at, end, set);
    case 2:
      return find_stop_in_blocks<2, LINES>(at, end, set);
    case 3:
      return find_stop_in_blocks<3, LINES>(at, end, set);
    case 4:
      return find_stop_in_blocks<4, LINES>(at, end, set);
    default:
      return find_stop_in_blocks<STOP_BYTES_MAX, LINES>(at, end, set);
  }
}
#endif

// The first position in [at, end) at which the skip stops; end if there is none.
inline const unsigned char* find_stop(const unsigned char* at, const unsigned char* end,
                                      const StopSet& set) {
#if defined(__SSE2__)
  if (set.label_lines ? find_stop_in_blocks<true>(at, end, set)
                      : find_stop_in_blocks<false>(at, end, set))
    return at;
#endif
  for (; at < end; ++at) {
    if (stops_at(set, at, end)) return at;
  }
  return end;
}

#endif
