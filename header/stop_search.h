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
  unsigned char bytes[STOP_BYTES_MAX];  // places past the used ones repeat bytes[0]
  bool label_lines;  // also stop at each LF followed by a byte for which label_line_may_start
};

// A line end at the block's last byte stops the skip, since its next byte is not known yet.
inline bool stops_at(const StopSet& set, const unsigned char* at, const unsigned char* end) {
  const unsigned b = *at;
  for (unsigned char stop : set.bytes) {
    if (b == stop) return true;
  }
  return set.label_lines && b == BYTE_LF && (at + 1 == end || label_line_may_start(at[1]));
}

#if defined(__SSE2__)
// label_line_may_start on 16 bytes at once: the filler bytes, or a lead byte (0x7F-0x9F or
// 0xE0-0xFF).
inline __m128i may_start_label_line_16(__m128i b) {
  const auto is = [b](char c) { return _mm_cmpeq_epi8(b, _mm_set1_epi8(c)); };
  const auto in_range = [b](unsigned char first, unsigned char last) {
    const __m128i offset = _mm_sub_epi8(b, _mm_set1_epi8(static_cast<char>(first)));
    const __m128i width = _mm_set1_epi8(static_cast<char>(last - first));
    return _mm_cmpeq_epi8(_mm_min_epu8(offset, width), offset);
  };
  __m128i hit = _mm_or_si128(_mm_or_si128(is(BYTE_TAB), is(BYTE_LF)), is(BYTE_CR));
  hit = _mm_or_si128(hit, _mm_or_si128(_mm_or_si128(is(BYTE_SPACE), is('!')), is(';')));
  hit = _mm_or_si128(hit, in_range(SJIS_LEAD_LOW_FIRST, SJIS_LEAD_LOW_LAST));
  return _mm_or_si128(hit, in_range(SJIS_LEAD_HIGH_FIRST, SJIS_LEAD_HIGH_LAST));
}
#endif

// The first position in [at, end) at which the skip stops; end if there is none.
inline const unsigned char* find_stop(const unsigned char* at, const unsigned char* end,
                                      const StopSet& set) {
#if defined(__SSE2__)
  constexpr int LANES = 16;
  __m128i stop[STOP_BYTES_MAX];
  for (int i = 0; i < STOP_BYTES_MAX; ++i) stop[i] = _mm_set1_epi8(static_cast<char>(set.bytes[i]));
  const __m128i lf = _mm_set1_epi8(static_cast<char>(BYTE_LF));
  // One byte more than a vector is needed, to see what follows a line end.
  while (end - at > LANES) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    __m128i hit = _mm_cmpeq_epi8(bytes, stop[0]);
    for (int i = 1; i < STOP_BYTES_MAX; ++i)
      hit = _mm_or_si128(hit, _mm_cmpeq_epi8(bytes, stop[i]));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
    if (set.label_lines) {
      // Worked out for every vector: a branch on whether it holds a line end mispredicts.
      const __m128i line_ends = _mm_cmpeq_epi8(bytes, lf);
      const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1));
      mask |= static_cast<unsigned>(
          _mm_movemask_epi8(_mm_and_si128(line_ends, may_start_label_line_16(next))));
    }
    if (mask != 0) return at + __builtin_ctz(mask);
    at += LANES;
  }
#endif
  for (; at < end; ++at) {
    if (stops_at(set, at, end)) return at;
  }
  return end;
}

#endif
