// Finds where a skip ends: the next stop byte, or the next line end after which a label line
// can begin.
#ifndef VORAHEAD_HEADER_STOP_SEARCH_H
#define VORAHEAD_HEADER_STOP_SEARCH_H

#include "header/label_line_scanner.h"
#include "header/scanner_skip.h"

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

// The first position in [at, end) at which the skip stops; end if there is none. The vectors
// find stop bytes and line ends; each line end before the first stop byte is then decided by
// label_line_may_start.
inline const unsigned char* find_stop(const unsigned char* at, const unsigned char* end,
                                      const StopSet& set) {
#if defined(__SSE2__)
  constexpr int LANES = 16;
  __m128i stop[STOP_BYTES_MAX];
  for (int i = 0; i < set.count; ++i) stop[i] = _mm_set1_epi8(static_cast<char>(set.bytes[i]));
  const __m128i line_end = _mm_set1_epi8(static_cast<char>(BYTE_LF));
  for (; end - at >= LANES; at += LANES) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    __m128i hit = _mm_cmpeq_epi8(bytes, stop[0]);
    for (int i = 1; i < set.count; ++i) hit = _mm_or_si128(hit, _mm_cmpeq_epi8(bytes, stop[i]));
    const unsigned stops = static_cast<unsigned>(_mm_movemask_epi8(hit));
    if (set.label_lines) {
      const unsigned before_stop = stops != 0 ? (stops & (0U - stops)) - 1 : 0xFFFFU;
      unsigned lines =
          static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, line_end))) & before_stop;
      for (; lines != 0; lines &= lines - 1) {
        const unsigned char* line = at + __builtin_ctz(lines);
        if (label_line_may_start(line + 1, end)) return line;
      }
    }
    if (stops != 0) return at + __builtin_ctz(stops);
  }
#endif
  for (; at < end; ++at) {
    if (stops_at(set, at, end)) return at;
  }
  return end;
}

#endif
