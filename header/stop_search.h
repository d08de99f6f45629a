// Finds the next byte, in a block, that ends a skip: the first of three byte values.
#ifndef VORAHEAD_HEADER_STOP_SEARCH_H
#define VORAHEAD_HEADER_STOP_SEARCH_H

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The first position in [at, end) holding a, b or c; end if there is none.
inline const unsigned char* find_stop(const unsigned char* at, const unsigned char* end,
                                      unsigned char a, unsigned char b, unsigned char c) {
#if defined(__SSE2__)
  constexpr int LANES = 16;
  const __m128i va = _mm_set1_epi8(static_cast<char>(a));
  const __m128i vb = _mm_set1_epi8(static_cast<char>(b));
  const __m128i vc = _mm_set1_epi8(static_cast<char>(c));
  while (end - at >= LANES) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i hit =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, va), _mm_cmpeq_epi8(bytes, vb)),
                     _mm_cmpeq_epi8(bytes, vc));
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
    if (mask != 0) return at + __builtin_ctz(mask);
    at += LANES;
  }
#endif
  for (; at < end; ++at) {
    if (*at == a || *at == b || *at == c) return at;
  }
  return end;
}

#endif
