// Finds where a skip ends: the next stop byte, or the next line end after which a label line
// can begin.
#ifndef VORAHEAD_HEADER_STOP_SEARCH_H
#define VORAHEAD_HEADER_STOP_SEARCH_H

#include "header/label_line_scanner.h"
#include "header/scanner_skip.h"

#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
// Where x86-64 Linux may offer AVX2, the block search also comes in a 32-lane form, chosen at
// run time; the 16-lane SSE2 form serves every other x86-64 machine.
#if defined(__x86_64__) && defined(__linux__) && (defined(__GNUC__) || defined(__clang__))
#define VORAHEAD_STOP_SEARCH_AVX2 1
#include <immintrin.h>
#endif
#endif

namespace vorahead {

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

// The search one byte at a time: the rule itself, and what is left after the vectors.
inline const unsigned char* find_stop_bytewise(const unsigned char* at, const unsigned char* end,
                                               const StopSet& set) {
  while (at < end && !stops_at(set, at, end)) ++at;
  return at;
}

#if defined(__SSE2__)

enum VectorKind : unsigned char { VECTOR_SSE2 = 0, VECTOR_AVX2 = 1 };

// The search goes in blocks of 64 bytes. For each block the vectors give one bit a byte: the
// stop bytes, and the line ends.
constexpr int STOP_BLOCK = 64;

struct BlockMasks {
  unsigned long long stops;
  unsigned long long lines;
};

// True with at on the stop, if the block holds one: a line end before the first stop byte after
// which a label line may begin, or else that stop byte.
inline bool block_stop(const unsigned char*& at, const unsigned char* end, BlockMasks m) {
  const unsigned long long before_stop = m.stops != 0 ? (m.stops & (0ULL - m.stops)) - 1 : ~0ULL;
  for (unsigned long long lines = m.lines & before_stop; lines != 0; lines &= lines - 1) {
    const unsigned char* line = at + __builtin_ctzll(lines);
    if (label_line_may_start(line + 1, end)) {
      at = line;
      return true;
    }
  }
  if (m.stops == 0) return false;
  at += __builtin_ctzll(m.stops);
  return true;
}

template <int N, bool LINES>
inline BlockMasks block_masks_sse2(const unsigned char* at, const __m128i* stop) {
  constexpr int LANES = 16;
  BlockMasks m = {0, 0};
  for (int k = 0; k < STOP_BLOCK / LANES; ++k) {
    const unsigned char* lane = at + static_cast<std::ptrdiff_t>(LANES) * k;
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lane));
    __m128i hit = _mm_cmpeq_epi8(bytes, stop[0]);
    for (int i = 1; i < N; ++i) hit = _mm_or_si128(hit, _mm_cmpeq_epi8(bytes, stop[i]));
    m.stops |= static_cast<unsigned long long>(static_cast<unsigned>(_mm_movemask_epi8(hit)))
               << (LANES * k);
    if (LINES) {
      const __m128i line_ends = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(BYTE_LF)));
      m.lines |=
          static_cast<unsigned long long>(static_cast<unsigned>(_mm_movemask_epi8(line_ends)))
          << (LANES * k);
    }
  }
  return m;
}

// N stop bytes and, with LINES, the line ends. True with at on the stop; false with at on the
// last bytes, too few for a block (one byte more than a block is needed, to see what follows a
// line end).
template <int N, bool LINES>
inline bool find_stop_in_blocks_sse2(const unsigned char*& at, const unsigned char* end,
                                     const StopSet& set) {
  __m128i stop[N];
  for (int i = 0; i < N; ++i) stop[i] = _mm_set1_epi8(static_cast<char>(set.bytes[i]));
  for (; end - at > STOP_BLOCK; at += STOP_BLOCK) {
    if (block_stop(at, end, block_masks_sse2<N, LINES>(at, stop))) return true;
  }
  return false;
}

#ifdef VORAHEAD_STOP_SEARCH_AVX2
template <int N, bool LINES>
__attribute__((target("avx2"))) inline BlockMasks block_masks_avx2(const unsigned char* at,
                                                                   const __m256i* stop) {
  constexpr int LANES = 32;
  BlockMasks m = {0, 0};
  for (int k = 0; k < STOP_BLOCK / LANES; ++k) {
    const unsigned char* lane = at + static_cast<std::ptrdiff_t>(LANES) * k;
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lane));
    __m256i hit = _mm256_cmpeq_epi8(bytes, stop[0]);
    for (int i = 1; i < N; ++i) hit = _mm256_or_si256(hit, _mm256_cmpeq_epi8(bytes, stop[i]));
    m.stops |= static_cast<unsigned long long>(static_cast<unsigned>(_mm256_movemask_epi8(hit)))
               << (LANES * k);
    if (LINES) {
      const __m256i line_ends =
          _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(static_cast<char>(BYTE_LF)));
      m.lines |=
          static_cast<unsigned long long>(static_cast<unsigned>(_mm256_movemask_epi8(line_ends)))
          << (LANES * k);
    }
  }
  return m;
}

template <int N, bool LINES>
__attribute__((target("avx2"))) inline bool find_stop_in_blocks_avx2(const unsigned char*& at,
                                                                     const unsigned char* end,
                                                                     const StopSet& set) {
  __m256i stop[N];
  for (int i = 0; i < N; ++i) stop[i] = _mm256_set1_epi8(static_cast<char>(set.bytes[i]));
  for (; end - at > STOP_BLOCK; at += STOP_BLOCK) {
    if (block_stop(at, end, block_masks_avx2<N, LINES>(at, stop))) return true;
  }
  return false;
}
#endif

template <int N, bool LINES>
inline bool find_stop_in_blocks(VectorKind kind, const unsigned char*& at, const unsigned char* end,
                                const StopSet& set) {
#ifdef VORAHEAD_STOP_SEARCH_AVX2
  if (kind == VECTOR_AVX2) return find_stop_in_blocks_avx2<N, LINES>(at, end, set);
#endif
  static_cast<void>(kind);
  return find_stop_in_blocks_sse2<N, LINES>(at, end, set);
}

template <bool LINES>
inline bool find_stop_in_blocks(VectorKind kind, const unsigned char*& at, const unsigned char* end,
                                const StopSet& set) {
  switch (set.count) {
    case 1:
      return find_stop_in_blocks<1, LINES>(kind, at, end, set);
    case 2:
      return find_stop_in_blocks<2, LINES>(kind, at, end, set);
    case 3:
      return find_stop_in_blocks<3, LINES>(kind, at, end, set);
    case 4:
      return find_stop_in_blocks<4, LINES>(kind, at, end, set);
    default:
      return find_stop_in_blocks<STOP_BYTES_MAX, LINES>(kind, at, end, set);
  }
}

// The widest vectors this machine runs.
inline VectorKind best_vector_kind() {
#ifdef VORAHEAD_STOP_SEARCH_AVX2
  if (__builtin_cpu_supports("avx2")) return VECTOR_AVX2;
#endif
  return VECTOR_SSE2;
}

// find_stop with the vectors of the given kind; the tests run each kind this machine has.
inline const unsigned char* find_stop_using(VectorKind kind, const unsigned char* at,
                                            const unsigned char* end, const StopSet& set) {
  if (set.label_lines ? find_stop_in_blocks<true>(kind, at, end, set)
                      : find_stop_in_blocks<false>(kind, at, end, set))
    return at;
  return find_stop_bytewise(at, end, set);
}
#endif

// The first position in [at, end) at which the skip stops; end if there is none.
inline const unsigned char* find_stop(const unsigned char* at, const unsigned char* end,
                                      const StopSet& set) {
#if defined(__SSE2__)
  return find_stop_using(best_vector_kind(), at, end, set);
#else
  return find_stop_bytewise(at, end, set);
#endif
}

}  // namespace vorahead

#endif
