// Finds where a skip ends: the next stop byte, or the next line end after which a label line
// can begin.
#ifndef VORAHEAD_HEADER_STOP_SEARCH_H
#define VORAHEAD_HEADER_STOP_SEARCH_H

#include "header/field_store.h"
#include "header/label_line_scanner.h"
#include "header/scanner_skip.h"

#include <cstddef>

#if defined(__SSE2__)
#define VORAHEAD_STOP_SEARCH_VECTORS 1
#include <emmintrin.h>
// Where x86-64 Linux may offer AVX2, the block search also comes in a 32-lane form, and with
// AVX-512BW in a 64-lane one that gives a window's bits in one go, chosen at run time; the
// 16-lane SSE2 form serves every other x86-64 machine.
#if defined(__x86_64__) && defined(__linux__) && (defined(__GNUC__) || defined(__clang__))
#define VORAHEAD_STOP_SEARCH_AVX2 1
#include <immintrin.h>
#endif
#elif defined(__aarch64__) && defined(__ARM_NEON) && defined(__BYTE_ORDER__) && \
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
// Every 64-bit ARM processor has NEON; the lane masks are put together little-endian.
#define VORAHEAD_STOP_SEARCH_VECTORS 1
#define VORAHEAD_STOP_SEARCH_NEON 1
#include <arm_neon.h>
#endif

namespace vorahead {

inline bool stops_at(const StopSet& set, const unsigned char* at, const unsigned char* end) {
  if ((STOP_BITS.of[*at] & set.bits) != 0) return true;
  return set.label_lines && *at == BYTE_LF && label_line_may_start(at + 1, end);
}

// The search one byte at a time: the rule itself, and what is left after the vectors.
inline const unsigned char* find_stop_bytewise(const unsigned char* at, const unsigned char* end,
                                               const StopSet& set) {
  while (at < end && !stops_at(set, at, end)) ++at;
  return at;
}

// The end of a run of bytes a scanner takes at once: the first byte from `at`, before `limit`,
// that is a control byte or `stop`; `limit` if there is none. Runs are values, tens of bytes,
// and with SSE2 16 of them are looked at in a step.
inline const unsigned char* run_end(const unsigned char* at, const unsigned char* limit,
                                    unsigned char stop) {
#if defined(__SSE2__)
  constexpr int STEP = 16;
  const __m128i controls_end = _mm_set1_epi8(static_cast<char>(BYTE_CONTROL_END));
  const __m128i stops = _mm_set1_epi8(static_cast<char>(stop));
  for (; limit - at >= STEP; at += STEP) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    // A byte at or above the controls' end is its own unsigned maximum with it.
    const __m128i taken = _mm_andnot_si128(
        _mm_cmpeq_epi8(bytes, stops), _mm_cmpeq_epi8(_mm_max_epu8(bytes, controls_end), bytes));
    const unsigned ends = ~static_cast<unsigned>(_mm_movemask_epi8(taken)) & 0xFFFFU;
    if (ends != 0) return at + __builtin_ctz(ends);
  }
#endif
  while (at < limit && *at >= BYTE_CONTROL_END && *at != stop) ++at;
  return at;
}

#ifdef VORAHEAD_STOP_SEARCH_VECTORS

enum VectorKind : unsigned char {
  VECTOR_SSE2 = 0,
  VECTOR_AVX2 = 1,
  VECTOR_AVX512 = 2,
  VECTOR_NEON = 3
};
// Every kind there is, for the tests to try each one the machine runs.
constexpr VectorKind VECTOR_KINDS[] = {VECTOR_SSE2, VECTOR_AVX2, VECTOR_AVX512, VECTOR_NEON};

// The search goes in windows of 64 bytes; for each, the vectors sort every byte into classes
// and give one bit a byte for those the search needs. The window a search stops in is kept with
// the cursor, so that the next search (after a stop and a few bytes fed) starts from its bits.
constexpr int STOP_WINDOW = 64;
using WindowBits = unsigned long long;

// The classes, one bit each. A filler is one of the bytes a label line may open with, but the
// line end, which the line rule takes by itself; it has three bits, one for each row of the
// nibble table below that holds fillers.
constexpr unsigned char CLASS_FILLERS = 0x07;
// The stop classes are the stop sets' bits, so that a set's bits are its classes.
constexpr unsigned char CLASS_LF = STOP_AT_LF;
constexpr unsigned char CLASS_EOF = STOP_AT_EOF;
constexpr unsigned char CLASS_STAR = STOP_AT_STAR;
constexpr unsigned char CLASS_DOUBLE_QUOTE = STOP_AT_DOUBLE_QUOTE;
constexpr unsigned char CLASS_SINGLE_QUOTE = STOP_AT_SINGLE_QUOTE;
constexpr int STOP_CLASS_COUNT = 5;
constexpr unsigned char STOP_CLASSES[STOP_CLASS_COUNT] = {CLASS_LF, CLASS_EOF, CLASS_STAR,
                                                          CLASS_DOUBLE_QUOTE, CLASS_SINGLE_QUOTE};
constexpr unsigned char STOP_CLASS_BYTES[STOP_CLASS_COUNT] = {BYTE_LF, BYTE_EOF, '*', '"', '\''};
// The set of most searches, where the key scanner is idle and a label line may begin: with it,
// the vectors that class bytes compare them with its two bytes instead.
constexpr unsigned char IDLE_CLASSES = CLASS_STAR | CLASS_EOF;
// Each class's place in those two lists.
enum StopClassIndex : unsigned char {
  INDEX_LF = 0,
  INDEX_EOF = 1,
  INDEX_STAR = 2,
  INDEX_DOUBLE_QUOTE = 3,
  INDEX_SINGLE_QUOTE = 4
};
static_assert(STOP_CLASSES[INDEX_LF] == CLASS_LF && STOP_CLASSES[INDEX_EOF] == CLASS_EOF &&
                  STOP_CLASSES[INDEX_STAR] == CLASS_STAR &&
                  STOP_CLASSES[INDEX_DOUBLE_QUOTE] == CLASS_DOUBLE_QUOTE &&
                  STOP_CLASSES[INDEX_SINGLE_QUOTE] == CLASS_SINGLE_QUOTE,
              "the class indexes do not follow STOP_CLASSES");

// A byte's classes are the classes of its low nibble and of its high nibble, anded.
struct NibbleClasses {
  unsigned char low[16];
  unsigned char high[16];
};

constexpr NibbleClasses nibble_classes() {
  NibbleClasses t{};
  t.low[0x9] = t.low[0xD] = 0x01;  // TAB, CR
  t.high[0x0] = 0x01 | CLASS_LF;
  t.low[0x0] = t.low[0x1] = 0x02;  // space, "!"
  t.high[0x2] = 0x02 | CLASS_STAR | CLASS_DOUBLE_QUOTE | CLASS_SINGLE_QUOTE;
  t.low[0xB] = 0x04;  // ";"
  t.high[0x3] = 0x04;
  t.low[0xA] = CLASS_LF | CLASS_EOF | CLASS_STAR;
  t.high[0x1] = CLASS_EOF;
  t.low[0x2] = CLASS_DOUBLE_QUOTE;
  t.low[0x7] = CLASS_SINGLE_QUOTE;
  return t;
}

inline constexpr NibbleClasses NIBBLE_CLASSES = nibble_classes();

// The fillers one by one, for the search that compares instead of looking up.
constexpr unsigned char LINE_FILLER_BYTES[] = {BYTE_TAB, BYTE_CR, BYTE_SPACE, '!', ';'};

constexpr unsigned byte_classes(unsigned b) {
  return NIBBLE_CLASSES.low[b & 0x0F] & NIBBLE_CLASSES.high[b >> 4];
}

constexpr bool nibble_classes_are_right() {
  for (unsigned b = 0; b < 256; ++b) {
    const bool filler = b != BYTE_LF && label_line_is_filler(b);
    bool listed = false;
    for (const unsigned char f : LINE_FILLER_BYTES) listed = listed || f == b;
    if (((byte_classes(b) & CLASS_FILLERS) != 0) != filler || listed != filler) return false;
    for (int i = 0; i < STOP_CLASS_COUNT; ++i) {
      if (((byte_classes(b) & STOP_CLASSES[i]) != 0) != (b == STOP_CLASS_BYTES[i])) return false;
    }
  }
  return true;
}
static_assert(nibble_classes_are_right(), "the nibble table does not give the bytes' classes");

// A stop set's bits are its bytes' classes.
constexpr bool stop_bits_are_classes() {
  for (unsigned b = 0; b < 256; ++b) {
    if (stop_bit(b) != (byte_classes(b) & ~static_cast<unsigned>(CLASS_FILLERS))) return false;
  }
  return true;
}
static_assert(stop_bits_are_classes(), "the stop bits are not the stop classes");

// What one window's bytes give the line rule.
struct LineBits {
  WindowBits line_ends;
  WindowBits fillers;
  // 0x7F and every byte from 0x80: the lead bytes and a few more. All ones where the vectors
  // have tested the pairs at them alone (the pairs bits below are then exact).
  WindowBits maybe_leads;
  // Where vectors have made them: of the maybe_leads, those that, with the byte after them,
  // pass label_line_pair_may_begin (any other bit may be set or not; only these are looked at).
  // Otherwise all ones, and the pairs are looked up one by one.
  WindowBits pairs;
  // Where vectors have made them: the leads of full-width spaces (0x81 then 0x40), which the
  // line rule passes over as it does fillers. Otherwise none, and label_line_may_begin passes
  // over them.
  WindowBits space_leads;
};

// What the whole test needs of a window's bits besides: where its lines end, and the bytes that
// may be a full-width colon's trail (see label_line_may_hold_colon); at the window's first byte,
// whose byte before is not looked at, any 0x46.
struct LineColons {
  WindowBits line_ends;
  WindowBits colons;
};

// The same of one vector: its line ends, its 0x46 bytes, and the bytes that may stand before a
// colon's trail (0x81 and CR).
struct LaneColons {
  WindowBits line_ends;
  WindowBits trails;
  WindowBits leads;
};

// One vector's bits, one a lane: of the given classes, and with `lines` what the line rule
// needs. Vectors never leave these functions, so that a caller built without AVX2 never takes
// or returns one.
struct LaneBits {
  WindowBits stops;
  WindowBits line_ends;
  WindowBits fillers;
  WindowBits maybe_leads;
  WindowBits pairs;
  WindowBits space_leads;
};

// What one window's bytes give the key scanner's walk over it, one bit a byte.
struct KeyWindowBits {
  WindowBits names_low;   // "-" and the digits: below 0x40, so characters by themselves
  WindowBits names_high;  // the letters and "_": name characters unless they are a trail
  WindowBits leads;       // the bytes of the lead ranges, whether they open a pair or not
  WindowBits crs;
  // Set at every byte that is some key's first character (firsts) or second (seconds), letters
  // folded, as KEY_START_BITS, and maybe at other bytes: where the vectors do not make them, all
  // ones.
  WindowBits key_firsts;
  WindowBits key_seconds;
  // Set at every byte that, with the byte after it, is some key's first two characters, and
  // maybe at other bytes; all ones where the vectors do not make them.
  WindowBits key_pairs;
};

// The bytes of each of those sets, one by one, for the tests.
constexpr bool key_name_low(unsigned b) { return b == '-' || (b >= '0' && b <= '9'); }
constexpr bool key_name_high(unsigned b) {
  return b == '_' || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}

// The same sets from a byte's two nibbles, for vectors with a 16-entry lookup: each bit is one
// set of low nibbles under one set of high nibbles, and a byte's bits are low[its low nibble]
// & high[its high nibble].
constexpr unsigned char KEY_NIBBLE_DASH = 0x01;        // 0x2D
constexpr unsigned char KEY_NIBBLE_DIGIT = 0x02;       // 0x30 to 0x39
constexpr unsigned char KEY_NIBBLE_LETTER_1F = 0x04;   // 0x41 to 0x4F, 0x61 to 0x6F
constexpr unsigned char KEY_NIBBLE_LETTER_0A = 0x08;   // 0x50 to 0x5A, 0x70 to 0x7A
constexpr unsigned char KEY_NIBBLE_UNDERSCORE = 0x10;  // 0x5F
constexpr unsigned char KEY_NIBBLE_LEAD_7F = 0x20;     // 0x7F
constexpr unsigned char KEY_NIBBLE_LEAD_ROWS = 0x40;   // 0x80 to 0x9F, 0xE0 to 0xFF
constexpr unsigned char KEY_NIBBLE_CR = 0x80;
constexpr unsigned char KEY_NIBBLE_NAMES_LOW = KEY_NIBBLE_DASH | KEY_NIBBLE_DIGIT;
constexpr unsigned char KEY_NIBBLE_NAMES_HIGH =
    KEY_NIBBLE_LETTER_1F | KEY_NIBBLE_LETTER_0A | KEY_NIBBLE_UNDERSCORE;
constexpr unsigned char KEY_NIBBLE_LEADS = KEY_NIBBLE_LEAD_7F | KEY_NIBBLE_LEAD_ROWS;

constexpr NibbleClasses key_class_nibbles() {
  NibbleClasses t{};
  t.low[0xD] |= KEY_NIBBLE_DASH | KEY_NIBBLE_CR;
  t.high[0x2] |= KEY_NIBBLE_DASH;
  t.high[0x0] |= KEY_NIBBLE_CR;
  t.high[0x3] |= KEY_NIBBLE_DIGIT;
  t.high[0x4] |= KEY_NIBBLE_LETTER_1F;
  t.high[0x6] |= KEY_NIBBLE_LETTER_1F;
  t.high[0x5] |= KEY_NIBBLE_LETTER_0A | KEY_NIBBLE_UNDERSCORE;
  t.high[0x7] |= KEY_NIBBLE_LETTER_0A | KEY_NIBBLE_LEAD_7F;
  t.low[0xF] |= KEY_NIBBLE_UNDERSCORE | KEY_NIBBLE_LEAD_7F;
  for (unsigned n = 0; n < 16; ++n) {
    if (n <= 0x9) t.low[n] |= KEY_NIBBLE_DIGIT;
    if (n >= 0x1) t.low[n] |= KEY_NIBBLE_LETTER_1F;
    if (n <= 0xA) t.low[n] |= KEY_NIBBLE_LETTER_0A;
    t.low[n] |= KEY_NIBBLE_LEAD_ROWS;
  }
  t.high[0x8] = t.high[0x9] = t.high[0xE] = t.high[0xF] = KEY_NIBBLE_LEAD_ROWS;
  return t;
}

inline constexpr NibbleClasses KEY_CLASS_NIBBLES = key_class_nibbles();

constexpr bool key_class_nibbles_are_right() {
  for (unsigned b = 0; b < 256; ++b) {
    const unsigned bits = KEY_CLASS_NIBBLES.low[b & 0xF] & KEY_CLASS_NIBBLES.high[b >> 4];
    const bool lead = (b >= SJIS_LEAD_LOW_FIRST && b <= SJIS_LEAD_LOW_LAST) ||
                      (b >= SJIS_LEAD_HIGH_FIRST && b <= SJIS_LEAD_HIGH_LAST);
    if (((bits & KEY_NIBBLE_NAMES_LOW) != 0) != key_name_low(b)) return false;
    if (((bits & KEY_NIBBLE_NAMES_HIGH) != 0) != key_name_high(b)) return false;
    if (((bits & KEY_NIBBLE_LEADS) != 0) != lead) return false;
    if (((bits & KEY_NIBBLE_CR) != 0) != (b == BYTE_CR)) return false;
  }
  return true;
}
static_assert(key_class_nibbles_are_right(), "the key class nibbles do not give the key sets");

// The bytes that open a pair, of the lead-range bytes `leads` of a window, where the byte
// before the first of them opens none: in a run of lead-range bytes the first opens a pair and
// the next is its trail or stands alone, either way no lead, so every other one from each run's
// start. Adding a run's start bit to the run carries through it: that clears the runs that start
// on an even bit and leaves the others.
inline WindowBits window_lead_bytes(WindowBits leads) {
  constexpr WindowBits EVEN_BITS = 0x5555555555555555ULL;
  const WindowBits starts = leads & ~(leads << 1);
  const WindowBits odd_runs = (leads + (starts & EVEN_BITS)) & leads;
  const WindowBits even_runs = leads & ~odd_runs;
  return (even_runs & EVEN_BITS) | (odd_runs & ~EVEN_BITS);
}

#if defined(__SSE2__)
// The vector operations, 16 lanes with SSE2 (which has no byte shuffle, so the classes come
// from comparisons) and 32 with AVX2.
struct Sse2 {
  static constexpr int LANES = 16;
  static constexpr bool PAIRS = false;              // the vectors give no pair bits
  static constexpr bool WALK_BITS_AT_ONCE = false;  // see Avx512
  using Vector = __m128i;
  static Vector load(const unsigned char* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  }
  static Vector equal(Vector bytes, unsigned char b) {
    return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(b)));
  }
  // Each class is one byte, so the bytes of a set of classes are a comparison for each class
  // in the set, and the fillers one for each filler: with no byte shuffle, classing every byte
  // first took a comparison for each of both.
  static Vector stop_bytes(Vector bytes, unsigned char classes) {
    Vector v = _mm_setzero_si128();
    for (int i = 0; i < STOP_CLASS_COUNT; ++i) {
      if ((classes & STOP_CLASSES[i]) != 0) v = _mm_or_si128(v, equal(bytes, STOP_CLASS_BYTES[i]));
    }
    return v;
  }
  static Vector fillers(Vector bytes) {
    Vector v = _mm_setzero_si128();
    for (const unsigned char b : LINE_FILLER_BYTES) v = _mm_or_si128(v, equal(bytes, b));
    return v;
  }
  static unsigned maybe_leads(Vector bytes) {
    return static_cast<unsigned>(_mm_movemask_epi8(bytes) | _mm_movemask_epi8(equal(bytes, 0x7F)));
  }
  // Each class is one byte: a comparison and a mask each, with no classing first.
  static void lane_classes(const unsigned char* at, WindowBits* bits) {
    const Vector bytes = load(at);
    for (int i = 0; i < STOP_CLASS_COUNT; ++i) bits[i] = mask(equal(bytes, STOP_CLASS_BYTES[i]));
  }
  static LaneBits lane_bits(const unsigned char* at, unsigned char classes, bool lines) {
    const Vector bytes = load(at);
    const WindowBits stops = mask(stop_bytes(bytes, classes));
    if (!lines) return {stops, 0, 0, 0, 0, 0};
    return {stops, mask(equal(bytes, BYTE_LF)), mask(fillers(bytes)), maybe_leads(bytes), 0, 0};
  }
  static LaneColons lane_colons(const unsigned char* at) {
    const Vector bytes = load(at);
    return {mask(equal(bytes, BYTE_LF)), mask(equal(bytes, FULL_WIDTH_COLON_TRAIL)),
            mask(before_colon_trail(bytes))};
  }
  // The bytes that may stand before a colon's trail: 0x81 and CR.
  static Vector before_colon_trail(Vector bytes) {
    return _mm_or_si128(equal(bytes, FULL_WIDTH_LEAD), equal(bytes, BYTE_CR));
  }
  static WindowBits mask(Vector lanes) { return static_cast<unsigned>(_mm_movemask_epi8(lanes)); }
  // The window is searched only with a byte after it, so at + 1 may be loaded whole.
  static Vector colon_leads(const unsigned char* at) {
    return _mm_and_si128(before_colon_trail(load(at)), equal(load(at + 1), FULL_WIDTH_COLON_TRAIL));
  }
  static WindowBits lane_colon_leads(const unsigned char* at) { return mask(colon_leads(at)); }
  static WindowBits lane_events(const unsigned char* at, unsigned char classes) {
    return mask(_mm_or_si128(stop_bytes(load(at), classes), colon_leads(at)));
  }
  // Bytes from `low` to `high`: moved down by `low`, they are at most high - low, unsigned.
  static Vector in_range(Vector bytes, unsigned char low, unsigned char high) {
    const Vector moved = _mm_sub_epi8(bytes, _mm_set1_epi8(static_cast<char>(low)));
    const Vector top = _mm_set1_epi8(static_cast<char>(high - low));
    return _mm_cmpeq_epi8(_mm_min_epu8(moved, top), moved);
  }
  // Each set's vectors are ored before their one mask.
  static KeyWindowBits lane_key_bits(const unsigned char* at) {
    const Vector bytes = load(at);
    const Vector folded = _mm_or_si128(bytes, _mm_set1_epi8(0x20));  // capitals onto small
    return {mask(_mm_or_si128(equal(bytes, '-'), in_range(bytes, '0', '9'))),
            mask(_mm_or_si128(equal(bytes, '_'), in_range(folded, 'a', 'z'))),
            mask(_mm_or_si128(in_range(bytes, SJIS_LEAD_LOW_FIRST, SJIS_LEAD_LOW_LAST),
                              in_range(bytes, SJIS_LEAD_HIGH_FIRST, SJIS_LEAD_HIGH_LAST))),
            mask(equal(bytes, BYTE_CR)),
            ~0ULL,
            ~0ULL,
            ~0ULL};
  }
};
#endif

#ifdef VORAHEAD_STOP_SEARCH_NEON
// NEON has byte shuffles but no mask of a vector's lanes: the four vectors of a window are
// made into one 64-bit mask together, each lane's bit weighted and the lanes added pairwise.
struct Neon {
  static constexpr int LANES = 64;  // the window, as four vectors
  static constexpr bool PAIRS = false;
  static constexpr bool WALK_BITS_AT_ONCE = false;  // see Avx512
  static constexpr int VECTORS = 4;
  using Vector = uint8x16_t;
  struct Window {
    Vector bytes[VECTORS];
    Vector classes[VECTORS];
  };
  // Each byte's entry in the table `low` by its low nibble, and-ed with its entry in `high` by
  // its high nibble.
  static Vector nibble_lookup(const unsigned char* low, const unsigned char* high, Vector bytes) {
    return vandq_u8(vqtbl1q_u8(vld1q_u8(low), vandq_u8(bytes, vdupq_n_u8(0x0F))),
                    vqtbl1q_u8(vld1q_u8(high), vshrq_n_u8(bytes, 4)));
  }
  static Vector classify(Vector bytes) {
    return nibble_lookup(NIBBLE_CLASSES.low, NIBBLE_CLASSES.high, bytes);
  }
  static Window load(const unsigned char* at) {
    Window w;
    for (int k = 0; k < VECTORS; ++k, at += sizeof(Vector)) {
      w.bytes[k] = vld1q_u8(at);
      w.classes[k] = classify(w.bytes[k]);
    }
    return w;
  }
  // One bit a lane, from lanes that are all ones or all zeros: after three pairwise additions
  // of the weighted lanes, byte k of the result holds lanes 8k to 8k + 7.
  static WindowBits mask(const Vector* lanes) {
    static constexpr unsigned char WEIGHTS[16] = {1, 2, 4, 8, 16, 32, 64, 128,
                                                  1, 2, 4, 8, 16, 32, 64, 128};
    const Vector weights = vld1q_u8(WEIGHTS);
    const Vector first = vpaddq_u8(vandq_u8(lanes[0], weights), vandq_u8(lanes[1], weights));
    const Vector second = vpaddq_u8(vandq_u8(lanes[2], weights), vandq_u8(lanes[3], weights));
    const Vector both = vpaddq_u8(first, second);
    return vgetq_lane_u64(vreinterpretq_u64_u8(vpaddq_u8(both, both)), 0);
  }
  static WindowBits any(const Window& w, unsigned char bits) {
    Vector lanes[VECTORS];
    for (int k = 0; k < VECTORS; ++k) lanes[k] = vtstq_u8(w.classes[k], vdupq_n_u8(bits));
    return mask(lanes);
  }
  static WindowBits maybe_leads(const Window& w) {
    Vector lanes[VECTORS];
    for (int k = 0; k < VECTORS; ++k) lanes[k] = vcgeq_u8(w.bytes[k], vdupq_n_u8(0x7F));
    return mask(lanes);
  }
  static void lane_classes(const unsigned char* at, WindowBits* bits) {
    const Window w = load(at);
    for (int i = 0; i < STOP_CLASS_COUNT; ++i) bits[i] = any(w, STOP_CLASSES[i]);
  }
  static LaneBits lane_bits(const unsigned char* at, unsigned char classes, bool lines) {
    const Window w = load(at);
    if (!lines) return {any(w, classes), 0, 0, 0, 0, 0};
    return {any(w, classes), any(w, CLASS_LF), any(w, CLASS_FILLERS), maybe_leads(w), 0, 0};
  }
  static LaneColons lane_colons(const unsigned char* at) {
    Vector ends[VECTORS];
    Vector trails[VECTORS];
    Vector leads[VECTORS];
    for (int k = 0; k < VECTORS; ++k) {
      const Vector bytes = vld1q_u8(at + sizeof(Vector) * k);
      ends[k] = vceqq_u8(bytes, vdupq_n_u8(BYTE_LF));
      trails[k] = vceqq_u8(bytes, vdupq_n_u8(FULL_WIDTH_COLON_TRAIL));
      leads[k] = before_colon_trail(bytes);
    }
    return {mask(ends), mask(trails), mask(leads)};
  }
  // The bytes that may stand before a colon's trail: 0x81 and CR.
  static Vector before_colon_trail(Vector bytes) {
    return vorrq_u8(vceqq_u8(bytes, vdupq_n_u8(FULL_WIDTH_LEAD)),
                    vceqq_u8(bytes, vdupq_n_u8(BYTE_CR)));
  }
  // The window is searched only with a byte after it, so at + 1 may be loaded whole.
  static WindowBits lane_colon_leads(const unsigned char* at) {
    Vector leads[VECTORS];
    for (int k = 0; k < VECTORS; ++k) {
      const Vector bytes = vld1q_u8(at + sizeof(Vector) * k);
      const Vector next = vld1q_u8(at + sizeof(Vector) * k + 1);
      leads[k] =
          vandq_u8(before_colon_trail(bytes), vceqq_u8(next, vdupq_n_u8(FULL_WIDTH_COLON_TRAIL)));
    }
    return mask(leads);
  }
  static WindowBits lane_events(const unsigned char* at, unsigned char classes) {
    return any(load(at), classes) | lane_colon_leads(at);
  }
  static Vector in_range(Vector bytes, unsigned char low, unsigned char high) {
    return vandq_u8(vcgeq_u8(bytes, vdupq_n_u8(low)), vcleq_u8(bytes, vdupq_n_u8(high)));
  }
  static KeyWindowBits lane_key_bits(const unsigned char* at) {
    Vector low[VECTORS];
    Vector high[VECTORS];
    Vector leads[VECTORS];
    Vector crs[VECTORS];
    Vector firsts[VECTORS];
    Vector seconds[VECTORS];
    for (int k = 0; k < VECTORS; ++k) {
      const Vector bytes = vld1q_u8(at + sizeof(Vector) * k);
      const Vector folded = vorrq_u8(bytes, vdupq_n_u8(0x20));  // capitals onto small
      low[k] = vorrq_u8(vceqq_u8(bytes, vdupq_n_u8('-')), in_range(bytes, '0', '9'));
      high[k] = vorrq_u8(vceqq_u8(bytes, vdupq_n_u8('_')), in_range(folded, 'a', 'z'));
      leads[k] = vorrq_u8(in_range(bytes, SJIS_LEAD_LOW_FIRST, SJIS_LEAD_LOW_LAST),
                          in_range(bytes, SJIS_LEAD_HIGH_FIRST, SJIS_LEAD_HIGH_LAST));
      crs[k] = vceqq_u8(bytes, vdupq_n_u8(BYTE_CR));
      // The key starts from the bytes' nibbles, as with AVX2.
      const Vector starts = nibble_lookup(KEY_START_NIBBLES.low, KEY_START_NIBBLES.high, bytes);
      firsts[k] = vtstq_u8(starts, vdupq_n_u8(KEY_NIBBLE_FIRSTS));
      seconds[k] = vtstq_u8(starts, vdupq_n_u8(KEY_NIBBLE_SECONDS));
    }
    return {mask(low), mask(high), mask(leads), mask(crs), mask(firsts), mask(seconds), ~0ULL};
  }
};
#endif

#ifdef VORAHEAD_STOP_SEARCH_AVX2
#define VORAHEAD_AVX2 __attribute__((target("avx2")))

// The vectors' one-value vectors, whole for AVX-512, one a row (AVX2 loads a row's first 32
// bytes): compared and and-ed from memory. Written as constants, each is made again from a
// general register in every window where the loop has too many to keep (GCC 12 does so), a byte
// broadcast each, which costs more than a load folded into the operation that uses it.
struct WideSplats {
  alignas(64) unsigned char nibble[64];
  unsigned char full_width_lead[64];
  unsigned char space_trail[64];
  unsigned char lead_first[64];
  unsigned char lf[64];
  unsigned char fillers[64];
  unsigned char classes[STOP_CLASS_COUNT][64];      // as STOP_CLASSES
  unsigned char class_bytes[STOP_CLASS_COUNT][64];  // as STOP_CLASS_BYTES
  unsigned char top[64];                            // 0x7F, see Avx2::any
  unsigned char names_low[64];                      // the key sets' nibble bits, as their names
  unsigned char names_high[64];
  unsigned char leads[64];
  unsigned char firsts[64];
  unsigned char seconds[64];
};

constexpr WideSplats wide_splats() {
  WideSplats t{};
  for (int i = 0; i < 64; ++i) {
    t.nibble[i] = 0x0F;
    t.full_width_lead[i] = FULL_WIDTH_LEAD;
    t.space_trail[i] = FULL_WIDTH_SPACE_TRAIL;
    t.lead_first[i] = SJIS_LEAD_LOW_FIRST;
    t.lf[i] = CLASS_LF;
    t.fillers[i] = CLASS_FILLERS;
    for (int k = 0; k < STOP_CLASS_COUNT; ++k) {
      t.classes[k][i] = STOP_CLASSES[k];
      t.class_bytes[k][i] = STOP_CLASS_BYTES[k];
    }
    t.top[i] = 0x7F;
    t.names_low[i] = KEY_NIBBLE_NAMES_LOW;
    t.names_high[i] = KEY_NIBBLE_NAMES_HIGH;
    t.leads[i] = KEY_NIBBLE_LEADS;
    t.firsts[i] = KEY_NIBBLE_FIRSTS;
    t.seconds[i] = KEY_NIBBLE_SECONDS;
  }
  return t;
}

inline constexpr WideSplats WIDE_SPLATS = wide_splats();

// `p` through an empty asm, a pointer the compiler cannot follow to the constants it points at:
// it then loads them rather than making their values again.
template <class T>
inline const T* unfollowed(const T* p) {
  asm("" : "+r"(p));
  return p;
}

// WIDE_SPLATS unfollowed, so that its rows are loaded.
inline const WideSplats& wide_splat_rows() { return *unfollowed(&WIDE_SPLATS); }

struct Avx2 {
  static constexpr int LANES = 32;
  static constexpr bool PAIRS = false;
  static constexpr bool WALK_BITS_AT_ONCE = false;  // see Avx512
  using Vector = __m256i;
  VORAHEAD_AVX2 static Vector load(const unsigned char* at) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  }
  VORAHEAD_AVX2 static Vector table(const unsigned char* t) {
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t)));
  }
  // A row of WIDE_SPLATS, and a table, loaded as such (see wide_splat_rows).
  static const WideSplats& splats() { return wide_splat_rows(); }
  VORAHEAD_AVX2 static Vector row(const unsigned char* r) {
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(r));
  }
  VORAHEAD_AVX2 static Vector loaded_table(const unsigned char* t) { return table(unfollowed(t)); }
  // Each byte's entry in the table `low` by its low nibble, and-ed with its entry in `high` by
  // its high nibble: with the tables and the nibble mask given, as constants or loaded.
  VORAHEAD_AVX2 static Vector nibble_lookup(Vector low, Vector high, Vector nibble, Vector bytes) {
    return _mm256_and_si256(
        _mm256_shuffle_epi8(low, _mm256_and_si256(bytes, nibble)),
        _mm256_shuffle_epi8(high, _mm256_and_si256(_mm256_srli_epi16(bytes, 4), nibble)));
  }
  VORAHEAD_AVX2 static Vector nibble_lookup(const unsigned char* low, const unsigned char* high,
                                            Vector bytes) {
    return nibble_lookup(table(low), table(high), _mm256_set1_epi8(0x0F), bytes);
  }
  // The same with the tables and the mask loaded, where a loop has too many constants to keep.
  VORAHEAD_AVX2 static Vector loaded_nibble_lookup(const unsigned char* low,
                                                   const unsigned char* high, Vector bytes) {
    return nibble_lookup(loaded_table(low), loaded_table(high), row(splats().nibble), bytes);
  }
  VORAHEAD_AVX2 static Vector classify(Vector bytes) {
    return nibble_lookup(NIBBLE_CLASSES.low, NIBBLE_CLASSES.high, bytes);
  }
  // Adding 0x7F without wrapping sets the top bit of every byte that has one of the bits: with
  // the bits and 0x7F given, as constants or loaded.
  VORAHEAD_AVX2 static unsigned any(Vector classes, Vector bits, Vector top) {
    return static_cast<unsigned>(
        _mm256_movemask_epi8(_mm256_adds_epu8(_mm256_and_si256(classes, bits), top)));
  }
  VORAHEAD_AVX2 static unsigned any(Vector classes, unsigned char bits) {
    return any(classes, _mm256_set1_epi8(static_cast<char>(bits)), _mm256_set1_epi8(0x7F));
  }
  // The same for bits that a row of WIDE_SPLATS holds, the rows loaded.
  VORAHEAD_AVX2 static unsigned any(Vector classes, const unsigned char* bits) {
    return any(classes, row(bits), row(splats().top));
  }
  // Adding 1 without wrapping sets the top bit of 0x7F and keeps it on every byte above.
  VORAHEAD_AVX2 static unsigned maybe_leads(Vector bytes) {
    return static_cast<unsigned>(
        _mm256_movemask_epi8(_mm256_adds_epu8(bytes, _mm256_set1_epi8(1))));
  }
  // The line-end class is bit 3: four places up, it is each byte's top bit.
  VORAHEAD_AVX2 static unsigned line_ends(Vector classes) {
    static_assert(CLASS_LF == 0x08, "the shift below moves bit 3 to bit 7");
    return static_cast<unsigned>(_mm256_movemask_epi8(_mm256_slli_epi16(classes, 4)));
  }
  // Each class is one byte: a comparison and a mask each, with no classing first.
  VORAHEAD_AVX2 static void lane_classes(const unsigned char* at, WindowBits* bits) {
    const Vector bytes = load(at);
    for (int i = 0; i < STOP_CLASS_COUNT; ++i)
      bits[i] = mask(_mm256_cmpeq_epi8(bytes, row(splats().class_bytes[i])));
  }
  VORAHEAD_AVX2 static LaneBits lane_bits(const unsigned char* at, unsigned char classes,
                                          bool lines) {
    const Vector bytes = load(at);
    if (!lines) return {any(classify(bytes), classes), 0, 0, 0, 0, 0};
    // With the line bits (the walk's next window asks for these, as the older searches do),
    // the rows and tables loaded.
    const Vector c = loaded_nibble_lookup(NIBBLE_CLASSES.low, NIBBLE_CLASSES.high, bytes);
    return {any(c, classes), line_ends(c), any(c, splats().fillers), maybe_leads(bytes), 0, 0};
  }
  // The two bytes that may stand before a colon's trail (0x81 and CR), ored as vectors: a mask
  // of each, ored, was a mask more in every window.
  VORAHEAD_AVX2 static Vector before_colon_trail(Vector bytes) {
    return _mm256_or_si256(is(bytes, FULL_WIDTH_LEAD), is(bytes, BYTE_CR));
  }
  VORAHEAD_AVX2 static LaneColons lane_colons(const unsigned char* at) {
    const Vector bytes = load(at);
    return {equal(bytes, BYTE_LF), equal(bytes, FULL_WIDTH_COLON_TRAIL),
            mask(before_colon_trail(bytes))};
  }
  // The window is searched only with a byte after it, so at + 1 may be loaded whole.
  VORAHEAD_AVX2 static Vector colon_leads(const unsigned char* at) {
    return _mm256_and_si256(before_colon_trail(load(at)), is(load(at + 1), FULL_WIDTH_COLON_TRAIL));
  }
  VORAHEAD_AVX2 static WindowBits lane_colon_leads(const unsigned char* at) {
    return mask(colon_leads(at));
  }
  // Both in one mask: the stop bytes' top bits (see any) ored with the colons' leads. Two
  // comparisons are three operations fewer than classing the bytes and taking the classes.
  VORAHEAD_AVX2 static WindowBits lane_events(const unsigned char* at, unsigned char classes) {
    const Vector bytes = load(at);
    if (classes == IDLE_CLASSES)
      return mask(
          _mm256_or_si256(_mm256_or_si256(is(bytes, '*'), is(bytes, BYTE_EOF)), colon_leads(at)));
    const Vector some =
        _mm256_and_si256(classify(bytes), _mm256_set1_epi8(static_cast<char>(classes)));
    return mask(_mm256_or_si256(_mm256_adds_epu8(some, _mm256_set1_epi8(0x7F)), colon_leads(at)));
  }
  VORAHEAD_AVX2 static WindowBits mask(Vector lanes) {
    return static_cast<unsigned>(_mm256_movemask_epi8(lanes));
  }
  // The bytes equal to b: as a vector, and as a mask.
  VORAHEAD_AVX2 static Vector is(Vector bytes, unsigned char b) {
    return _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(static_cast<char>(b)));
  }
  VORAHEAD_AVX2 static WindowBits equal(Vector bytes, unsigned char b) {
    return mask(is(bytes, b));
  }
  // The sets and the key starts from the bytes' nibbles, two lookups each: a name whose first
  // two characters are not both key starts passes with no lookup of its own.
  VORAHEAD_AVX2 static KeyWindowBits lane_key_bits(const unsigned char* at) {
    const Vector bytes = load(at);
    const Vector sets = loaded_nibble_lookup(KEY_CLASS_NIBBLES.low, KEY_CLASS_NIBBLES.high, bytes);
    const Vector starts =
        loaded_nibble_lookup(KEY_START_NIBBLES.low, KEY_START_NIBBLES.high, bytes);
    const WideSplats& rows = splats();
    static_assert(KEY_NIBBLE_CR == 0x80, "CR's bit is each byte's top bit, which a mask takes");
    return {any(sets, rows.names_low),
            any(sets, rows.names_high),
            any(sets, rows.leads),
            mask(sets),
            any(starts, rows.firsts),
            any(starts, rows.seconds),
            ~0ULL};
  }
};

// The nibble tables four times over, one copy a 128-bit lane, for a 64-byte load (GCC 12 takes
// a broadcast's undefined upper part for a read of an unset value).
struct WideNibbleClasses {
  unsigned char low[64];
  unsigned char high[64];
};

constexpr WideNibbleClasses wide_nibble_classes() {
  WideNibbleClasses t{};
  for (int i = 0; i < 64; ++i) {
    t.low[i] = NIBBLE_CLASSES.low[i % 16];
    t.high[i] = NIBBLE_CLASSES.high[i % 16];
  }
  return t;
}

inline constexpr WideNibbleClasses WIDE_NIBBLE_CLASSES = wide_nibble_classes();

// With AVX-512BW a comparison gives its 64 bits in a mask register: a window is one vector, and
// each of its bit sets one instruction. VBMI's 128-byte table lookups make the pair bits of
// every byte at once from LINE_PAIR_BITS. The masks are worked on in general registers too, and
// BMI1 and BMI2 (which every processor with AVX-512 has) do that in fewer instructions: an
// and-not, the lowest bit cleared or kept, a shift by a count in any register. Built without
// them, the search was a tenth slower.
#define VORAHEAD_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi,bmi,bmi2")))

struct Avx512 {
  static constexpr int LANES = 64;
  static constexpr bool PAIRS = true;
  // Whether window_move_on makes every bit of the next window from one load and one classing of
  // its bytes (lane_move_on). Made one set after another, each loads and classes the bytes
  // again, since the stores between may change them as far as the compiler knows. With AVX2,
  // two vectors a window, the same at once was slower (by about 2% on mostly directives).
  static constexpr bool WALK_BITS_AT_ONCE = true;
  using Vector = __m512i;
  // A byte's entry in a 256-byte table: the low seven bits pick it in one of the table's halves,
  // the top bit picks the half.
  VORAHEAD_AVX512 static Vector look_up(const unsigned char* t, Vector bytes) {
    const Vector low = _mm512_permutex2var_epi8(load(t), bytes, load(t + 64));
    const Vector high = _mm512_permutex2var_epi8(load(t + 128), bytes, load(t + 192));
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(bytes), low, high);
  }
  VORAHEAD_AVX512 static Vector load(const unsigned char* at) { return _mm512_loadu_si512(at); }
  static const WideSplats& splats() { return wide_splat_rows(); }  // see wide_splat_rows
  VORAHEAD_AVX512 static Vector classify(Vector bytes) {
    const Vector nibble = load(splats().nibble);
    const Vector low = _mm512_and_si512(bytes, nibble);
    const Vector high = _mm512_and_si512(_mm512_srli_epi16(bytes, 4), nibble);
    return _mm512_and_si512(_mm512_shuffle_epi8(load(WIDE_NIBBLE_CLASSES.low), low),
                            _mm512_shuffle_epi8(load(WIDE_NIBBLE_CLASSES.high), high));
  }
  VORAHEAD_AVX512 static WindowBits any(Vector classes, unsigned char bits) {
    return _mm512_test_epi8_mask(classes, _mm512_set1_epi8(static_cast<char>(bits)));
  }
  // The same for classes that a row of WIDE_SPLATS holds.
  VORAHEAD_AVX512 static WindowBits any(Vector classes, const unsigned char* row) {
    return _mm512_test_epi8_mask(classes, load(row));
  }
  VORAHEAD_AVX512 static void lane_classes(const unsigned char* at, WindowBits* bits) {
    const Vector c = classify(load(at));
    for (int i = 0; i < STOP_CLASS_COUNT; ++i) bits[i] = any(c, splats().classes[i]);
  }
  VORAHEAD_AVX512 static LaneBits lane_bits(const unsigned char* at, unsigned char classes,
                                            bool lines) {
    const Vector bytes = load(at);
    const Vector c = classify(bytes);
    if (!lines) return {any(c, classes), 0, 0, 0, 0, 0};
    // The window is searched only with a byte after it, so at + 1 may be loaded whole.
    return line_bits(bytes, c, load(at + 1), classes);
  }
  // lane_bits with the line rule, from the window's bytes, their classes and the bytes one on.
  VORAHEAD_AVX512 static LaneBits line_bits(Vector bytes, Vector c, Vector next,
                                            unsigned char classes) {
    // Only the maybe_leads' pairs count, and for those the table's top half, by the low seven
    // bits, is first[] (0x7F's entry is 0xFF's): one lookup instead of two and a blend. Made for
    // every window: made only where a line starts on a maybe_lead, behind a branch that cannot
    // be foreseen, the search was a third slower on mostly music data and nearly twice as slow
    // on prose.
    const Vector first = _mm512_permutex2var_epi8(load(LINE_PAIR_BITS.first + 128), bytes,
                                                  load(LINE_PAIR_BITS.first + 192));
    // The pairs are tested at the maybe_leads alone, which then need no bits of their own.
    const WindowBits maybe_leads = _mm512_cmpge_epu8_mask(bytes, load(splats().lead_first));
    const WindowBits pairs =
        _mm512_mask_test_epi8_mask(maybe_leads, first, look_up(LINE_PAIR_BITS.second, next));
    const WindowBits space_leads = _mm512_cmpeq_epi8_mask(bytes, load(splats().full_width_lead)) &
                                   _mm512_cmpeq_epi8_mask(next, load(splats().space_trail));
    const WindowBits stops = any(c, classes);
    const WindowBits line_ends = any(c, splats().lf);
    const WindowBits fillers = any(c, splats().fillers);
    return {stops, line_ends, fillers, ~0ULL, pairs, space_leads};
  }
  // The bytes that may stand before a colon's trail: 0x81 and CR.
  VORAHEAD_AVX512 static WindowBits before_colon_trail(Vector bytes) {
    return equal(bytes, FULL_WIDTH_LEAD) | equal(bytes, BYTE_CR);
  }
  VORAHEAD_AVX512 static LaneColons lane_colons(const unsigned char* at) {
    const Vector bytes = load(at);
    return {equal(bytes, BYTE_LF), equal(bytes, FULL_WIDTH_COLON_TRAIL), before_colon_trail(bytes)};
  }
  // The window is searched only with a byte after it, so at + 1 may be loaded whole.
  VORAHEAD_AVX512 static WindowBits lane_colon_leads(const unsigned char* at) {
    return before_colon_trail(load(at)) & equal(load(at + 1), FULL_WIDTH_COLON_TRAIL);
  }
  VORAHEAD_AVX512 static WindowBits lane_events(const unsigned char* at, unsigned char classes) {
    return any(classify(load(at)), classes) | lane_colon_leads(at);
  }
  VORAHEAD_AVX512 static WindowBits equal(Vector bytes, unsigned char b) {
    return _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(static_cast<char>(b)));
  }
  VORAHEAD_AVX512 static WindowBits in_range(Vector bytes, unsigned char low, unsigned char high) {
    return _mm512_cmple_epu8_mask(_mm512_sub_epi8(bytes, _mm512_set1_epi8(static_cast<char>(low))),
                                  _mm512_set1_epi8(static_cast<char>(high - low)));
  }
  VORAHEAD_AVX512 static KeyWindowBits lane_key_bits(const unsigned char* at) {
    // The window is walked only with a byte after it, so at + 1 may be loaded whole.
    return key_bits(load(at), load(at + 1));
  }
  // lane_key_bits from the window's bytes and the bytes one on.
  VORAHEAD_AVX512 static KeyWindowBits key_bits(Vector bytes, Vector next) {
    const Vector folded = _mm512_or_si512(bytes, _mm512_set1_epi8(0x20));  // capitals onto small
    // The key start table by a byte's low seven bits: a byte from 0x80 gets another's entry,
    // which the "maybe" of these bits allows.
    const Vector starts = _mm512_permutex2var_epi8(load(KEY_START_BITS.bits), bytes,
                                                   load(KEY_START_BITS.bits + LANES));
    const Vector pair_firsts = _mm512_permutex2var_epi8(load(KEY_START_BITS.pair_firsts), bytes,
                                                        load(KEY_START_BITS.pair_firsts + LANES));
    const Vector pair_seconds = _mm512_permutex2var_epi8(load(KEY_START_BITS.pair_seconds), next,
                                                         load(KEY_START_BITS.pair_seconds + LANES));
    return {equal(bytes, '-') | in_range(bytes, '0', '9'),
            equal(bytes, '_') | in_range(folded, 'a', 'z'),
            in_range(bytes, SJIS_LEAD_LOW_FIRST, SJIS_LEAD_LOW_LAST) |
                _mm512_cmpge_epu8_mask(bytes,
                                       _mm512_set1_epi8(static_cast<char>(SJIS_LEAD_HIGH_FIRST))),
            equal(bytes, BYTE_CR),
            _mm512_test_epi8_mask(starts, _mm512_set1_epi8(KEY_START_FIRST)),
            _mm512_test_epi8_mask(starts, _mm512_set1_epi8(KEY_START_SECOND)),
            _mm512_test_epi8_mask(pair_firsts, pair_seconds)};
  }
  // Every bit a walk of the key scanner needs of the window at `at`, from one load of its bytes
  // and one classing of them: false, with nothing made, where it holds no byte of `classes`.
  // Else its classes as STOP_CLASSES, its key bits and, with `lines`, its line bits.
  VORAHEAD_AVX512 static bool lane_move_on(const unsigned char* at, unsigned char classes,
                                           bool lines, WindowBits* class_bits, KeyWindowBits& keys,
                                           LaneBits& line) {
    const Vector bytes = load(at);
    const Vector c = classify(bytes);
    if (any(c, classes) == 0) return false;
    // The window is walked only with a byte after it, so at + 1 may be loaded whole.
    const Vector next = load(at + 1);
    WindowBits bits[STOP_CLASS_COUNT];
    for (int i = 0; i < STOP_CLASS_COUNT; ++i) bits[i] = any(c, splats().classes[i]);
    keys = key_bits(bytes, next);
    if (lines) line = line_bits(bytes, c, next, 0);
    for (int i = 0; i < STOP_CLASS_COUNT; ++i) class_bits[i] = bits[i];
    return true;
  }
};
#endif

// The bits of one window: of the given classes (any of them), and with `lines` what the line
// rule needs.
template <class V>
inline WindowBits window_bits(const unsigned char* base, unsigned char classes, bool lines,
                              LineBits& line) {
  WindowBits stops = 0;
  line = {0, 0, 0, V::PAIRS ? 0 : ~0ULL, 0};
  for (int k = 0; k < STOP_WINDOW / V::LANES; ++k) {
    const LaneBits lane = V::lane_bits(base + V::LANES * k, classes, lines);
    const int shift = V::LANES * k % STOP_WINDOW;  // 0 where one vector is the window
    stops |= lane.stops << shift;
    line.line_ends |= lane.line_ends << shift;
    line.fillers |= lane.fillers << shift;
    line.maybe_leads |= lane.maybe_leads << shift;
    line.pairs |= lane.pairs << shift;
    line.space_leads |= lane.space_leads << shift;
  }
  return stops;
}

// Each stop class's bits of one window, as STOP_CLASSES: worked out at once for the window a
// search stops in, as the searches after it ask for other classes.
template <class V>
inline void window_classes(const unsigned char* base, WindowBits* bits) {
  if constexpr (V::LANES == STOP_WINDOW) {
    // Straight into `bits`: made in an array first, they would be stored one by one and loaded
    // back at once to be combined, a load that waits for the stores to be done.
    V::lane_classes(base, bits);
    return;
  }
  for (int i = 0; i < STOP_CLASS_COUNT; ++i) bits[i] = 0;
  for (int k = 0; k < STOP_WINDOW / V::LANES; ++k) {
    WindowBits lane[STOP_CLASS_COUNT];
    V::lane_classes(base + V::LANES * k, lane);
    for (int i = 0; i < STOP_CLASS_COUNT; ++i) bits[i] |= lane[i] << (V::LANES * k % STOP_WINDOW);
  }
}

// The key scanner's bits of one window.
template <class V>
inline KeyWindowBits window_key_bits(const unsigned char* base) {
  KeyWindowBits bits = {0, 0, 0, 0, 0, 0, 0};
  for (int k = 0; k < STOP_WINDOW / V::LANES; ++k) {
    const KeyWindowBits lane = V::lane_key_bits(base + V::LANES * k);
    const int shift = V::LANES * k % STOP_WINDOW;
    bits.names_low |= lane.names_low << shift;
    bits.names_high |= lane.names_high << shift;
    bits.leads |= lane.leads << shift;
    bits.crs |= lane.crs << shift;
    bits.key_firsts |= lane.key_firsts << shift;
    bits.key_seconds |= lane.key_seconds << shift;
    bits.key_pairs |= lane.key_pairs << shift;
  }
  return bits;
}

// A run of blanks after a line end that goes on into the next window: from its first byte, or
// from its second, past the trail of a full-width space whose lead ends this window. The values
// are the bit the run adds at the next window's start.
enum LineCarry : unsigned { CARRY_NONE = 0, CARRY_AT_FIRST = 1, CARRY_PAST_FIRST = 2 };

// The window a search stopped in, for the searches after it.
struct StopWindow {
  const unsigned char* base;                // [base, base + STOP_WINDOW); null: none
  WindowBits class_bits[STOP_CLASS_COUNT];  // one a stop class, as STOP_CLASSES
  bool has_lines;
  WindowBits line_starts;
  LineCarry carry_out;
  bool has_keys;  // whether `keys` has been worked out, which a walk of the key scanner needs
  KeyWindowBits keys;
};

// The search over one piece, [begin, end). Searches on it go forward only, each from where the
// last one stopped or later, so that what a window's bytes said before still holds.
struct StopCursor {
  VectorKind kind;
  const unsigned char* begin;
  const unsigned char* end;
  StopWindow window;
  int label_like;   // windows met with line starts to test, up to LABEL_LIKE_WINDOWS
  int colon_lines;  // lines the colon-first search tested that may not start, up to COLON_LINES
};

inline void stop_cursor_start(StopCursor& c, VectorKind kind, const unsigned char* begin,
                              const unsigned char* end) {
  c.kind = kind;
  c.begin = begin;
  c.end = end;
  c.window.base = nullptr;
  c.window.has_lines = false;
  c.window.has_keys = false;
  c.label_like = 0;
  c.colon_lines = 0;
}

// The line ends after which label_line_may_start, each marked on the first byte past its
// blanks (fillers, and the full-width spaces where the vectors have found them): adding the line
// ends, moved on a byte, to the blanks carries each through its run of blanks onto the byte after
// it (runs never meet: a line end is no blank, and a run goes from character to character).
// `carry` comes in as a line end whose blanks run on from the window before, and goes out as one
// that runs on into the next. Where that first byte may be a lead, label_line_may_start itself
// decides: its pair partner is inside the piece, as a window is searched only with a byte after
// it. PAIRS: the vectors have made the pair bits.
//
// In two steps: line_starts_quick gives the first bytes that the quick pair test lets through,
// line_starts_whole keeps those the whole test lets through.
template <bool PAIRS>
inline WindowBits line_starts_quick(const LineBits& m, const unsigned char* base,
                                    LineCarry& carry) {
  const WindowBits blanks = m.fillers | m.space_leads | m.space_leads << 1;
  WindowBits sum = 0;
  const bool carried = __builtin_add_overflow(blanks, (m.line_ends << 1) | carry, &sum);
  // A run that ends on a space's lead goes on past its trail, the next window's first byte.
  carry = !carried ? (m.line_ends >> (STOP_WINDOW - 1) != 0 ? CARRY_AT_FIRST : CARRY_NONE)
                   : (m.space_leads >> (STOP_WINDOW - 1) != 0 ? CARRY_PAST_FIRST : CARRY_AT_FIRST);
  // Mostly a window holds at most one such first byte, and whether it does cannot be foreseen,
  // nor what the byte says: the first is looked at without a branch (at the window's last byte
  // when there is none), any further one in a loop.
  WindowBits firsts = sum & ~blanks & m.maybe_leads & m.pairs;
  WindowBits may = firsts;
  if (!PAIRS) {
    const int i = __builtin_ctzll(firsts | 1ULL << (STOP_WINDOW - 1));
    may = firsts & static_cast<WindowBits>(label_line_pair_may_begin(base[i], base[i + 1])) << i;
    for (firsts &= firsts - 1; firsts != 0; firsts &= firsts - 1) {
      const int k = __builtin_ctzll(firsts);
      may |= static_cast<WindowBits>(label_line_pair_may_begin(base[k], base[k + 1])) << k;
    }
  }
  return may;
}

// A window's line ends and colons, made only for the few windows with line starts to test.
template <class V>
inline LineColons window_line_colons(const unsigned char* base) {
  LaneColons window = {0, 0, 0};
  for (int k = 0; k < STOP_WINDOW / V::LANES; ++k) {
    const LaneColons lane = V::lane_colons(base + V::LANES * k);
    const int shift = V::LANES * k % STOP_WINDOW;
    window.line_ends |= lane.line_ends << shift;
    window.trails |= lane.trails << shift;
    window.leads |= lane.leads << shift;
  }
  return {window.line_ends, window.trails & (window.leads << 1 | 1)};
}

// The colon bits of `lines` among the bits `from`, before the first line end among them (all of
// them where none is).
inline WindowBits colons_before_line_end(const LineColons& lines, WindowBits from) {
  const WindowBits ends = lines.line_ends & from;
  return lines.colons & from & ((ends & (0 - ends)) - 1);
}

// label_line_may_hold_colon for the line whose first byte past its blanks is the k-th of the
// window at `base`, from the bits of that window and of the windows after it that the line runs
// into; the last bytes of the piece one by one.
template <class V>
inline bool window_line_may_hold_colon(const unsigned char* base, int k, const unsigned char* end,
                                       const LineColons& lines) {
  WindowBits past = ~0ULL << k << 1;
  LineColons window = lines;
  for (;;) {
    if (colons_before_line_end(window, past) != 0) return true;
    if ((window.line_ends & past) != 0) return false;
    base += STOP_WINDOW;
    if (end - base <= STOP_WINDOW) return label_line_may_hold_colon(base - 1, end);
    window = window_line_colons<V>(base);
    // The colon bits take any 0x46 at the window's first byte; its byte before is this one's.
    window.colons =
        (window.colons & ~1ULL) | static_cast<WindowBits>(label_line_colon_trail_at(base));
    past = ~0ULL;
  }
}

// Of the line starts `may` of a window, those whose line may hold a colon after them as the bits
// of this window and of the next one tell; a line that ends in neither is kept. With no branch
// on a start: whether a line of prose holds a colon cannot be foreseen, and most do not.
inline WindowBits starts_before_colons(WindowBits may, const LineColons& here,
                                       const LineColons& next) {
  const WindowBits next_colons = colons_before_line_end(next, ~0ULL);
  WindowBits kept = 0;
  for (WindowBits maybe = may; maybe != 0; maybe &= maybe - 1) {
    const int k = __builtin_ctzll(maybe);
    const WindowBits past = ~0ULL << k << 1;
    const bool on = (here.line_ends & past) == 0;  // the line runs on into the next window
    const bool holds = (colons_before_line_end(here, past) != 0) |
                       (on & ((next_colons != 0) | (next.line_ends == 0)));
    kept |= static_cast<WindowBits>(holds) << k;
  }
  return kept;
}

// Of the line starts `may` of a window, those that label_line_may_hold_colon, then
// label_line_may_begin, let through: most lines of prose that begin like a label hold no colon.
template <class V>
inline WindowBits line_starts_whole(WindowBits may, const unsigned char* base,
                                    const unsigned char* end, const LineColons& lines) {
  for (WindowBits maybe = may; maybe != 0; maybe &= maybe - 1) {
    const int k = __builtin_ctzll(maybe);
    if (!window_line_may_hold_colon<V>(base, k, end, lines) || !label_line_may_begin(base + k, end))
      may &= ~(1ULL << k);
  }
  return may;
}

// line_starts_whole of the quick test's starts, with the window's colon bits made only where
// there are any.
template <class V>
inline WindowBits line_starts_tested(WindowBits quick, const unsigned char* base,
                                     const unsigned char* end) {
  return quick != 0 ? line_starts_whole<V>(quick, base, end, window_line_colons<V>(base)) : 0;
}

template <class V>
inline WindowBits line_starts(const LineBits& m, const unsigned char* base,
                              const unsigned char* end, LineCarry& carry) {
  return line_starts_tested<V>(line_starts_quick<V::PAIRS>(m, base, carry), base, end);
}

// The line end whose fillers end just before `first`, if it is at or after `from`.
inline const unsigned char* line_end_before(const unsigned char* first, const unsigned char* from) {
  const unsigned char* at = first - 1;
  while (at >= from && *at != BYTE_LF) --at;  // only fillers stand between
  return at >= from ? at : nullptr;
}

// The first stop among the stop bytes `stops` and the line starts `starts` of the window at
// `base`, for a search from `from`; null if none. A line start comes before any stop byte after
// its line end, as only fillers stand between; its line end counts if the search reached it.
inline const unsigned char* first_stop(const unsigned char* base, WindowBits stops,
                                       WindowBits starts, const unsigned char* from) {
  for (starts &= stops ^ (stops - 1); starts != 0; starts &= starts - 1) {
    const unsigned char* line = line_end_before(base + __builtin_ctzll(starts), from);
    if (line != nullptr) return line;
  }
  return stops != 0 ? base + __builtin_ctzll(stops) : nullptr;
}

// Whether the kept window holds `at`.
inline bool window_holds(const StopWindow& w, const unsigned char* at) {
  return w.base != nullptr && at >= w.base && at - w.base < STOP_WINDOW;
}

// The bytes of a set of classes, from each class's bits (as STOP_CLASSES).
inline WindowBits class_stops(const WindowBits* class_bits, unsigned char classes) {
  WindowBits stops = 0;
  for (int i = 0; i < STOP_CLASS_COUNT; ++i) {
    if ((classes & STOP_CLASSES[i]) != 0) stops |= class_bits[i];
  }
  return stops;
}

// The first stop in the kept window from `at` on, from the bits it has; null if none.
inline const unsigned char* window_first_stop(const StopWindow& w, const unsigned char* at,
                                              unsigned char classes, bool lines) {
  const WindowBits stops = class_stops(w.class_bits, classes) & ~0ULL << (at - w.base);
  return first_stop(w.base, stops, lines ? w.line_starts : 0, at);
}

// The line bits of the kept window, for a search with the line rule after one without it.
// Line ends before the search's start do not count, so none carries in.
template <class V>
inline void window_add_lines(StopCursor& c) {
  StopWindow& w = c.window;
  LineBits m;
  window_bits<V>(w.base, 0, true, m);
  LineCarry carry = CARRY_NONE;
  w.line_starts = line_starts<V>(m, w.base, c.end, carry);
  w.carry_out = carry;
  w.has_lines = true;
}

// Keeps the window at `base` with the cursor, for the searches after the one that stopped in it.
template <class V>
inline void window_keep(StopCursor& c, const unsigned char* base, bool lines, WindowBits starts,
                        LineCarry carry) {
  StopWindow& w = c.window;
  w.base = base;
  window_classes<V>(base, w.class_bits);
  w.has_lines = lines;
  w.line_starts = starts;
  w.carry_out = carry;
  w.has_keys = false;
}

// Where the colon-first search (below) gives up on a piece, the search of windows with the line
// rule goes one of two ways, each of which tests the lines that begin like a label before their
// colons. Where few lines begin like a label, it tests each window's line starts as it meets
// them: the branch on whether a window has any is foreseen. In text, a window in four or five has a
// line that begins like a label, and that branch goes wrong so often that the search does better to
// go past windows with no branch on it, keeping their starts, and to test those of several windows
// in turn. A piece's searches take the first way until they have met LABEL_LIKE_WINDOWS windows
// with starts to test.
constexpr int LABEL_LIKE_WINDOWS = 8;
// How many windows the second way goes past at most before it tests their starts.
constexpr int PENDING_WINDOWS = 32;
static_assert(PENDING_WINDOWS < STOP_WINDOW, "the waiting windows' bits fill a window's");

// What the second way keeps of the windows it has gone past: the line starts the quick test let
// through, and the carry out of each, by the window's place from `first`.
struct PendingWindows {
  const unsigned char* first;
  WindowBits starts[PENDING_WINDOWS];
  LineCarry carry_out[PENDING_WINDOWS];
  WindowBits waiting;  // one bit a window with starts to test
};

// The whole tests of the waiting windows before place `count`, in order: the first line start
// they let through, with its window kept; null if none. The windows kept are `stored`, so
// those before the last have the next one's bits, which rule out most lines at once.
template <class V>
inline const unsigned char* pending_first_start(StopCursor& c, const PendingWindows& p, int count,
                                                int stored, const unsigned char* from) {
  LineColons next = {0, 0};
  int next_k = -1;  // the window whose colon bits `next` holds
  for (WindowBits waiting = p.waiting & ((1ULL << count) - 1); waiting != 0;
       waiting &= waiting - 1) {
    const int k = __builtin_ctzll(waiting);
    const unsigned char* const base = p.first + static_cast<std::ptrdiff_t>(STOP_WINDOW) * k;
    // The colon bits are made again here, for the few windows with starts, rather than kept for
    // every window; those of the window after a waiting one, if it waits too, once.
    const LineColons here = next_k == k ? next : window_line_colons<V>(base);
    WindowBits colons = p.starts[k];
    if (k + 1 < stored) {
      next = window_line_colons<V>(base + STOP_WINDOW);
      next_k = k + 1;
      colons = starts_before_colons(colons, here, next);
    }
    if (colons == 0) continue;
    const WindowBits starts = line_starts_whole<V>(colons, base, c.end, here);
    if (starts == 0) continue;
    const unsigned char* stop = first_stop(base, 0, starts, from);
    if (stop == nullptr) continue;
    window_keep<V>(c, base, true, starts, p.carry_out[k]);
    return stop;
  }
  return nullptr;
}

// The window at `at`, whose stop bytes are `stops` and whose line starts the quick test has let
// through are `quick`, after every window before it: its first stop, with the window kept; null
// if none. A window is searched only with a byte after it, for the pair test of the line rule.
template <class V, bool LINES>
inline const unsigned char* window_stop(StopCursor& c, const unsigned char* at, WindowBits stops,
                                        WindowBits quick, LineCarry carry,
                                        const unsigned char* from) {
  const WindowBits starts = line_starts_tested<V>(quick, at, c.end);
  if ((stops | starts) == 0) return nullptr;
  const unsigned char* stop = first_stop(at, stops, starts, from);
  if (stop != nullptr) window_keep<V>(c, at, LINES, starts, carry);
  return stop;
}

// The search from window to window, from `at` (a window's start) for a search that began at
// `from`, up to the last window with a byte after it; LINES: with the line rule, `carry` as
// line_starts takes it. Null if it finds no stop; `at` and `carry` are then where it ended.
template <class V, bool LINES>
inline const unsigned char* search_window_by_window(StopCursor& c, const unsigned char*& at,
                                                    const unsigned char* from,
                                                    unsigned char classes, LineCarry& carry) {
  for (; c.end - at > STOP_WINDOW; at += STOP_WINDOW) {
    LineBits m;
    const WindowBits stops = window_bits<V>(at, classes, LINES, m);
    const WindowBits quick = LINES ? line_starts_quick<V::PAIRS>(m, at, carry) : 0;
    if ((stops | quick) == 0) continue;
    const unsigned char* stop = window_stop<V, LINES>(c, at, stops, quick, carry, from);
    if (stop != nullptr) return stop;
    if (LINES && quick != 0 && ++c.label_like == LABEL_LIKE_WINDOWS) {
      at += STOP_WINDOW;
      return nullptr;
    }
  }
  return nullptr;
}

// The same, the second way (see LABEL_LIKE_WINDOWS).
template <class V>
inline const unsigned char* search_pending_windows(StopCursor& c, const unsigned char*& at,
                                                   const unsigned char* from, unsigned char classes,
                                                   LineCarry& carry) {
  PendingWindows p;
  p.first = at;
  p.waiting = 0;
  int count = 0;
  for (;;) {
    // Past the windows with no stop byte, keeping their starts, in a loop of its own with its
    // own cursor and carry. With the tests below in the same loop, GCC kept `at` and `carry` in
    // memory, a store and a load of each in every window, and prose was a tenth slower.
    const unsigned char* window = at;
    LineCarry window_carry = carry;
    WindowBits stops = 0;
    WindowBits quick = 0;
    // Whether the loop broke off, kept rather than its test made again after it: made again,
    // prose was about 1% slower.
    bool stopped = false;
    for (; c.end - window > STOP_WINDOW; window += STOP_WINDOW) {
      LineBits m;
      stops = window_bits<V>(window, classes, true, m);
      quick = line_starts_quick<V::PAIRS>(m, window, window_carry);
      p.starts[count] = quick;
      p.carry_out[count] = window_carry;
      p.waiting |= static_cast<WindowBits>(quick != 0) << count;
      ++count;
      if (stops != 0 || count == PENDING_WINDOWS) {
        stopped = true;
        break;
      }
    }
    at = window;
    carry = window_carry;
    if (!stopped) return pending_first_start<V>(c, p, count, count, from);
    // The windows before this one first; this one's starts are weighed with its stop bytes.
    const unsigned char* stop = pending_first_start<V>(c, p, count - 1, count, from);
    if (stop == nullptr) stop = window_stop<V, true>(c, at, stops, quick, carry, from);
    if (stop != nullptr) return stop;
    at += STOP_WINDOW;
    p.first = at;
    p.waiting = 0;
    count = 0;
  }
}

// The colon-first search's bytes of a window, one bit a byte: its stop bytes of the given
// classes, and the bytes that may stand before a colon's trail (0x81 and CR) with 0x46 after
// them. Of every window the search asks only whether it holds any, in one mask a vector; it
// makes them one by one for the windows it looks into.
template <class V>
inline WindowBits window_events(const unsigned char* base, unsigned char classes) {
  WindowBits events = 0;
  for (int k = 0; k < STOP_WINDOW / V::LANES; ++k)
    events |= V::lane_events(base + V::LANES * k, classes) << (V::LANES * k % STOP_WINDOW);
  return events;
}

template <class V>
inline WindowBits window_colon_leads(const unsigned char* base) {
  WindowBits leads = 0;
  for (int k = 0; k < STOP_WINDOW / V::LANES; ++k)
    leads |= V::lane_colon_leads(base + V::LANES * k) << (V::LANES * k % STOP_WINDOW);
  return leads;
}

// A window the colon-first search looks into: its stop bytes, the bytes that may open a colon
// (a colon's trail after them), and its line ends. A colon's line is its lead's: neither is a
// line end.
struct ColonEvents {
  WindowBits stops;
  WindowBits colons;
  WindowBits line_ends;
};

// The last bit set of a window's bits; `bits` is not 0.
inline int window_last_bit(WindowBits bits) { return STOP_WINDOW - 1 - __builtin_clzll(bits); }

// The line ends the colon-first search has passed: `line` is the last one in [from, known), or
// null. Windows with nothing to look into are passed without their line ends; the bytes back to
// `known` are looked at only where a line's start is asked for.
struct PassedLines {
  const unsigned char* line;
  const unsigned char* known;
  const unsigned char* tested;  // the line end whose line was tested last, and may not start
};

// The last line end from the search's start before `at` (at or past `known`), or null. The
// look goes back a window at a time by its line ends, the bytes before a whole window one by
// one: the line may have begun several windows back, which the search passed over.
template <class V>
inline const unsigned char* passed_line_end(PassedLines& lines, const unsigned char* at) {
  const unsigned char* b = at;
  for (; b - lines.known >= STOP_WINDOW; b -= STOP_WINDOW) {
    LineBits unused;
    const WindowBits line_ends = window_bits<V>(b - STOP_WINDOW, CLASS_LF, false, unused);
    if (line_ends != 0) {
      lines.line = b - STOP_WINDOW + window_last_bit(line_ends);
      lines.known = at;
      return lines.line;
    }
  }
  while (b > lines.known) {
    if (*--b == BYTE_LF) {
      lines.line = b;
      break;
    }
  }
  lines.known = at;
  return lines.line;
}

// Whether a byte after the k-th of a window, before the end of its line, may open a colon:
// the window's `colons` say, and a line that goes on past the window may hold one.
inline bool colon_may_follow(const ColonEvents& w, int k) {
  const WindowBits after = ~0ULL << k << 1;
  const WindowBits ends = w.line_ends & after;
  return ends == 0 || (w.colons & after & ((ends & (0 - ends)) - 1)) != 0;
}

// Keeps the window at `base` with its line bits, for the searches after the one that stopped in
// it: those start in it, so no line end before it counts.
template <class V>
inline void window_keep_with_lines(StopCursor& c, const unsigned char* base) {
  window_keep<V>(c, base, false, 0, CARRY_NONE);
  window_add_lines<V>(c);
}

// Where a piece has this many lines with colons (a byte that may be a colon's trail) that may
// not start a label line, as lines of dialogue do, the search tests line starts its other ways
// for the rest of the piece: testing lines for their colons first then costs more than it saves.
constexpr int COLON_LINES = 64;

// The window at `at` that the colon-first search looks into: the first stop there, with the
// window kept; null if none, or if the search is to change ways (see COLON_LINES). Each byte's
// line is tested exactly, and at most once by this search.
template <class V>
inline const unsigned char* colon_window_stop(StopCursor& c, const unsigned char* at,
                                              const ColonEvents& w, PassedLines& lines) {
  for (WindowBits events = w.stops | w.colons; events != 0; events &= events - 1) {
    const int k = __builtin_ctzll(events);
    const bool stop = (w.stops >> k & 1) != 0;
    const WindowBits before = w.line_ends & ((1ULL << k) - 1);
    const unsigned char* const line =
        before != 0 ? at + window_last_bit(before) : passed_line_end<V>(lines, at);
    // A byte in the line the search started in, or in one tested already, asks nothing new; nor
    // does a stop byte in a line that ends in the window with no colon after it.
    if (line != nullptr && line != lines.tested && (!stop || colon_may_follow(w, k))) {
      lines.tested = line;
      if (label_line_may_start(line + 1, c.end)) {
        if (line >= at) window_keep_with_lines<V>(c, at);
        return line;
      }
      if (!stop && ++c.colon_lines == COLON_LINES) return nullptr;
    }
    if (stop) {
      window_keep_with_lines<V>(c, at);
      return at + k;
    }
  }
  return nullptr;
}

// The search with the line rule, colon first. A line after which a label line may begin holds a
// byte that may be a full-width colon's trail (label_line_may_hold_colon), and in music and prose
// few lines do: so the search looks into a window only where it holds a stop byte or such a
// byte, and tests the line that byte stands in with label_line_may_start itself. The first stop
// is then the first of those lines that passes, or the stop byte, whichever comes first. A
// colon is found in the window of its lead, with the byte after the window; one whose lead is
// the byte before the first window changes nothing: its line began before the search, or it
// began in the kept window, whose line starts were tested, or the lead is a CR among the blanks
// before the line's first character, the trail, after which the line rule looks. Returns null
// where it finds none, with `at` where it ended: at the last window (which the search leaves to
// the bytes one at a time), or at the window where it met its last line to test (see
// COLON_LINES).
template <class V>
inline const unsigned char* search_colon_windows(StopCursor& c, const unsigned char*& at,
                                                 unsigned char classes, PassedLines& lines) {
  for (;; at += STOP_WINDOW) {
    // Past the windows with nothing to look into, in a loop of its own: with the look into a
    // window in the same loop, GCC made the vectors' constants again in every window. The
    // set of most searches has a loop of its own as well, whose vectors are made for it.
    if (classes == IDLE_CLASSES) {
      while (c.end - at > STOP_WINDOW && window_events<V>(at, IDLE_CLASSES) == 0) at += STOP_WINDOW;
    } else {
      while (c.end - at > STOP_WINDOW && window_events<V>(at, classes) == 0) at += STOP_WINDOW;
    }
    if (c.end - at <= STOP_WINDOW) return nullptr;
    LineBits unused;
    const ColonEvents w = {window_bits<V>(at, classes, false, unused), window_colon_leads<V>(at),
                           window_line_colons<V>(at).line_ends};
    const unsigned char* stop = colon_window_stop<V>(c, at, w, lines);
    if (stop != nullptr || c.colon_lines == COLON_LINES) return stop;
    if (w.line_ends != 0) lines.line = at + window_last_bit(w.line_ends);
    lines.known = at + STOP_WINDOW;
  }
}

// The search's last bytes, which the windows leave (a window is searched only with a byte
// after it), by the rule of find_stop_bytewise: a piece ends every file, and a small file's
// last bytes one at a time cost as much as the rest of its search. Where the piece holds a
// whole window up to its end, the bytes from `at` go by windows from `at` (the last one the
// piece's last window): the rule is asked only at the bytes it may stop at, the set's and,
// with the line rule, the line ends.
template <class V>
inline const unsigned char* find_stop_tail(const StopCursor& c, const unsigned char* at,
                                           unsigned char classes, const StopSet& set) {
  if (c.end - c.begin < STOP_WINDOW) return find_stop_bytewise(at, c.end, set);
  const auto candidates = static_cast<unsigned char>(classes | (set.label_lines ? CLASS_LF : 0));
  const unsigned char* const last = c.end - STOP_WINDOW;
  for (;;) {
    const unsigned char* const base = at < last ? at : last;
    LineBits unused;
    for (WindowBits events = window_bits<V>(base, candidates, false, unused) & ~0ULL << (at - base);
         events != 0; events &= events - 1) {
      const unsigned char* const b = base + __builtin_ctzll(events);
      if (stops_at(set, b, c.end)) return b;
    }
    if (base == last) return c.end;
    at = base + STOP_WINDOW;
  }
}

template <class V, bool LINES>
inline const unsigned char* search_windows(StopCursor& c, const unsigned char* at,
                                           const unsigned char* from, unsigned char classes,
                                           LineCarry carry, const StopSet& set) {
  if (LINES && c.colon_lines < COLON_LINES) {
    PassedLines lines = {nullptr, from, nullptr};
    const unsigned char* stop = search_colon_windows<V>(c, at, classes, lines);
    if (stop != nullptr) return stop;
    if (c.colon_lines < COLON_LINES) {
      // The last bytes one at a time, from the last line end before them if its line was not
      // tested: it may run on into them.
      const unsigned char* const line = passed_line_end<V>(lines, at);
      if (line != nullptr && line != lines.tested) at = line;
      return find_stop_tail<V>(c, at, classes, set);
    }
    // The other ways go on from the window it ended in, none carried in: a line that starts in
    // that window after a line end before it was the line it tested last, or one before that,
    // or holds no colon.
    carry = CARRY_NONE;
  }
  if (!LINES || c.label_like < LABEL_LIKE_WINDOWS) {
    const unsigned char* stop = search_window_by_window<V, LINES>(c, at, from, classes, carry);
    if (stop != nullptr) return stop;
  }
  if (LINES && c.label_like >= LABEL_LIKE_WINDOWS) {
    const unsigned char* stop = search_pending_windows<V>(c, at, from, classes, carry);
    if (stop != nullptr) return stop;
  }
  // The last bytes one at a time, from the line end whose fillers run into them, if any.
  if (LINES && carry != CARRY_NONE) {
    const unsigned char* line = at - 1;
    while (line >= from && *line != BYTE_LF) --line;
    if (line >= from) at = line;
  }
  return find_stop_tail<V>(c, at, classes, set);
}

// `classes`: the set's, not 0. Called by find_stop only, after it has looked in the kept window.
template <class V>
inline const unsigned char* find_stop_in_windows(StopCursor& c, const unsigned char* at,
                                                 unsigned char classes, const StopSet& set) {
  const unsigned char* const from = at;
  const bool lines = set.label_lines;
  StopWindow& w = c.window;
  LineCarry carry = CARRY_NONE;
  if (window_holds(w, at)) {
    // find_stop has looked at the window's bits already, unless its line bits were to come.
    if (lines && !w.has_lines) {
      window_add_lines<V>(c);
      const unsigned char* stop = window_first_stop(w, at, classes, lines);
      if (stop != nullptr) return stop;
    }
    carry = w.carry_out;
    at = w.base + STOP_WINDOW;
  }
  return lines ? search_windows<V, true>(c, at, from, classes, carry, set)
               : search_windows<V, false>(c, at, from, classes, carry, set);
}

// The vectors every processor of the build's kind has: SSE2 on x86-64, NEON on ARM.
#ifdef VORAHEAD_STOP_SEARCH_NEON
using BaseVectors = Neon;
#else
using BaseVectors = Sse2;
#endif

// The searches of each kind, with everything they call made part of them.
__attribute__((flatten)) inline const unsigned char* find_stop_base(StopCursor& c,
                                                                    const unsigned char* at,
                                                                    unsigned char classes,
                                                                    const StopSet& set) {
  return find_stop_in_windows<BaseVectors>(c, at, classes, set);
}

#ifdef VORAHEAD_STOP_SEARCH_AVX2
VORAHEAD_AVX2 __attribute__((flatten)) inline const unsigned char* find_stop_avx2(
    StopCursor& c, const unsigned char* at, unsigned char classes, const StopSet& set) {
  return find_stop_in_windows<Avx2>(c, at, classes, set);
}

VORAHEAD_AVX512 __attribute__((flatten)) inline const unsigned char* find_stop_avx512(
    StopCursor& c, const unsigned char* at, unsigned char classes, const StopSet& set) {
  return find_stop_in_windows<Avx512>(c, at, classes, set);
}
#endif

// The key scanner's bits of a window with the vectors of the given kind, for the tests to try
// each one the machine runs (the reader's walk is made for each kind, and makes them itself).
__attribute__((flatten)) inline KeyWindowBits window_key_bits_base(const unsigned char* base) {
  return window_key_bits<BaseVectors>(base);
}

#ifdef VORAHEAD_STOP_SEARCH_AVX2
VORAHEAD_AVX2 __attribute__((flatten)) inline KeyWindowBits window_key_bits_avx2(
    const unsigned char* base) {
  return window_key_bits<Avx2>(base);
}

VORAHEAD_AVX512 __attribute__((flatten)) inline KeyWindowBits window_key_bits_avx512(
    const unsigned char* base) {
  return window_key_bits<Avx512>(base);
}
#endif

inline KeyWindowBits window_key_bits_using(VectorKind kind, const unsigned char* base) {
#ifdef VORAHEAD_STOP_SEARCH_AVX2
  if (kind == VECTOR_AVX512) return window_key_bits_avx512(base);
  if (kind == VECTOR_AVX2) return window_key_bits_avx2(base);
#else
  (void)kind;
#endif
  return window_key_bits_base(base);
}

// The window from `at` made the kept one, with its classes alone (a later search adds its line
// bits), for a walk of the key scanner where no search has stopped near.
__attribute__((flatten)) inline void window_begin_base(StopCursor& c, const unsigned char* at) {
  window_keep<BaseVectors>(c, at, false, 0, CARRY_NONE);
}

#ifdef VORAHEAD_STOP_SEARCH_AVX2
VORAHEAD_AVX2 __attribute__((flatten)) inline void window_begin_avx2(StopCursor& c,
                                                                     const unsigned char* at) {
  window_keep<Avx2>(c, at, false, 0, CARRY_NONE);
}

VORAHEAD_AVX512 __attribute__((flatten)) inline void window_begin_avx512(StopCursor& c,
                                                                         const unsigned char* at) {
  window_keep<Avx512>(c, at, false, 0, CARRY_NONE);
}
#endif

// False, keeping the window as it is, where the piece has no byte after that window (the
// search's own rule for a window).
inline bool window_begin(StopCursor& c, const unsigned char* at) {
  if (c.end - at <= STOP_WINDOW) return false;
#ifdef VORAHEAD_STOP_SEARCH_AVX2
  if (c.kind == VECTOR_AVX512) {
    window_begin_avx512(c, at);
    return true;
  }
  if (c.kind == VECTOR_AVX2) {
    window_begin_avx2(c, at);
    return true;
  }
#endif
  window_begin_base(c, at);
  return true;
}

// The window after the kept one, with every bit the kept one had, for a walk of the key scanner
// that goes on past the kept window's end: its classes, its key bits, and its line bits if the
// kept window had them, with their carry. Only where it holds a byte of the given classes,
// which the walk would stop at: else a search passes over it faster, and the kept window stays.
template <class V>
inline bool window_move_on(StopCursor& c, unsigned char classes) {
  StopWindow& w = c.window;
  const unsigned char* const base = w.base + STOP_WINDOW;
  LineBits m = {0, 0, 0, 0, 0};
  if constexpr (V::WALK_BITS_AT_ONCE) {
    LaneBits lane = {0, 0, 0, 0, 0, 0};
    if (!V::lane_move_on(base, classes, w.has_lines, w.class_bits, w.keys, lane)) return false;
    m = {lane.line_ends, lane.fillers, lane.maybe_leads, lane.pairs, lane.space_leads};
  } else {
    // Each class's bits, then whether it holds a byte of the classes, from those bits: a test
    // of its own classed the bytes once more. They stay in registers until the window is kept,
    // where they are stored one by one (stored first and loaded back at once, a load would wait
    // for the stores to be done).
    WindowBits bits[STOP_CLASS_COUNT];
    window_classes<V>(base, bits);
    if (class_stops(bits, classes) == 0) return false;
    for (int i = 0; i < STOP_CLASS_COUNT; ++i) w.class_bits[i] = bits[i];
    w.keys = window_key_bits<V>(base);
    if (w.has_lines) {
      window_bits<V>(base, 0, true, m);
      // Made already, so the vectors' own are not: the line ends, and the lead-range bytes,
      // which are among the bytes that may be leads and are the only ones that open a pair.
      m.line_ends = bits[INDEX_LF];
      m.maybe_leads = w.keys.leads;
    }
  }
  w.base = base;
  w.has_keys = true;
  if (!w.has_lines) return true;
  LineCarry carry = w.carry_out;
  w.line_starts = line_starts<V>(m, base, c.end, carry);
  w.carry_out = carry;
  return true;
}

// Moves the kept window on to the next one, if it holds a byte of the classes and the piece has
// a byte after it (the search's own rule for a window); false, keeping the window, where not.
// The walk that calls it is made for each kind of vectors.
template <class V>
inline bool window_next(StopCursor& c, unsigned char classes) {
  if (c.window.base == nullptr || c.end - (c.window.base + STOP_WINDOW) <= STOP_WINDOW)
    return false;
  return window_move_on<V>(c, classes);
}

// Whether this machine runs vectors of the kind.
inline bool vector_kind_runs(VectorKind kind) {
#if defined(VORAHEAD_STOP_SEARCH_NEON)
  return kind == VECTOR_NEON;
#elif defined(VORAHEAD_STOP_SEARCH_AVX2)
  switch (kind) {
    case VECTOR_SSE2:
      return true;
    case VECTOR_AVX2:
      return __builtin_cpu_supports("avx2");
    case VECTOR_AVX512:
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
             __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("bmi") &&
             __builtin_cpu_supports("bmi2");
    case VECTOR_NEON:
      return false;
  }
  return false;
#else
  return kind == VECTOR_SSE2;
#endif
}

// The widest vectors this machine runs.
inline VectorKind best_vector_kind() {
  if (vector_kind_runs(VECTOR_AVX512)) return VECTOR_AVX512;
  if (vector_kind_runs(VECTOR_AVX2)) return VECTOR_AVX2;
  if (vector_kind_runs(VECTOR_NEON)) return VECTOR_NEON;
  return VECTOR_SSE2;
}

// find_stop over the cursor's piece, from `at`. After a stop the next one is often in the
// window the search stopped in: then its bits answer, with no vectors and no call.
inline const unsigned char* find_stop(StopCursor& c, const unsigned char* at, const StopSet& set) {
  // The window search takes a set of at least one byte (the frame's always holds Ctrl-Z).
  const auto classes = static_cast<unsigned char>(set.bits);
  if (classes == 0) return find_stop_bytewise(at, c.end, set);
  const StopWindow& w = c.window;
  if (window_holds(w, at) && (!set.label_lines || w.has_lines)) {
    const unsigned char* known = window_first_stop(w, at, classes, set.label_lines);
    if (known != nullptr) return known;
  }
#ifdef VORAHEAD_STOP_SEARCH_AVX2
  if (c.kind == VECTOR_AVX512) return find_stop_avx512(c, at, classes, set);
  if (c.kind == VECTOR_AVX2) return find_stop_avx2(c, at, classes, set);
#endif
  return find_stop_base(c, at, classes, set);
}

// find_stop with the vectors of the given kind; the tests run each kind this machine has.
inline const unsigned char* find_stop_using(VectorKind kind, const unsigned char* at,
                                            const unsigned char* end, const StopSet& set) {
  StopCursor c;
  stop_cursor_start(c, kind, at, end);
  return find_stop(c, at, set);
}

// A piece's search with the widest vectors this machine runs.
inline void stop_cursor_start(StopCursor& c, const unsigned char* begin, const unsigned char* end) {
  stop_cursor_start(c, best_vector_kind(), begin, end);
}
#else
// Elsewhere (DOS among them) the search goes one byte at a time.
struct StopCursor {
  const unsigned char* end;
};

inline void stop_cursor_start(StopCursor& c, const unsigned char* begin, const unsigned char* end) {
  (void)begin;
  c.end = end;
}

inline const unsigned char* find_stop(StopCursor& c, const unsigned char* at, const StopSet& set) {
  return find_stop_bytewise(at, c.end, set);
}
#endif

// The first position in [at, end) at which the skip stops; end if there is none.
inline const unsigned char* find_stop(const unsigned char* at, const unsigned char* end,
                                      const StopSet& set) {
#ifdef VORAHEAD_STOP_SEARCH_VECTORS
  return find_stop_using(best_vector_kind(), at, end, set);
#else
  return find_stop_bytewise(at, end, set);
#endif
}

}  // namespace vorahead

#endif
