#include "header/field_store.h"

#include "header/double_byte_tracker.h"
#include "header/label_line_scanner.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

struct FieldRow {
  const char* key;    // ASCII
  const char* label;  // Shift-JIS bytes
};

// The listing order, and the order in which lookups take the first match.
constexpr FieldRow FIELD_TABLE[FIELD_COUNT] = {
    {"Title", "\x8B\xC8\x96\xBC"},                                           // 曲名
    {"Genre", "\x83\x57\x83\x83\x83\x93\x83\x8B"},                           // ジャンル
    {"Composer", "\x8D\xEC\x8B\xC8"},                                        // 作曲
    {"Lyricist", "\x8D\xEC\x8E\x8C"},                                        // 作詞
    {"Arranger", "\x95\xD2\x8B\xC8"},                                        // 編曲
    {"Artist", "\x83\x41\x81\x5B\x83\x65\x83\x42\x83\x58\x83\x67"},          // アーティスト
    {"ComposedYear", "\x8D\xEC\x8B\xC8\x94\x4E"},                            // 作曲年
    {"VoradBy", "\x83\x66\x81\x5B\x83\x5E\x90\xA7\x8D\xEC"},                 // データ制作
    {"DataDate", "\x83\x66\x81\x5B\x83\x5E\x8A\xAE\x90\xAC\x93\xFA"},        // データ完成日
    {"E-Mail", "\x83\x81\x81\x5B\x83\x8B\x83\x41\x83\x68\x83\x8C\x83\x58"},  // メールアドレス
    {"HomePage", "\x83\x7A\x81\x5B\x83\x80\x83\x79\x81\x5B\x83\x57"},        // ホームページ
    {"DataVersion",
     "\x83\x66\x81\x5B\x83\x5E\x83\x6F\x81\x5B\x83\x57\x83\x87\x83\x93"},  // データバージョン
    {"VoraVersion",  // Ｖｏｒａバージョン
     "\x82\x75\x82\x8F\x82\x92\x82\x81\x83\x6F\x81\x5B\x83\x57\x83\x87\x83\x93"},
    {"MidiDevice", "\x8E\x67\x97\x70\x89\xB9\x8C\xB9"},  // 使用音源
    {"Impression", "\x8B\xC8\x91\x7A"},                  // 曲想
    {"Comment", "\x83\x52\x83\x81\x83\x93\x83\x67"},     // コメント
};

// The default store of the process: zero-initialised, so it starts empty without a
// constructor. The only mutable state the module has; caller-owned stores share nothing.
HeaderStore default_store;

bool valid_index(int index) { return index >= 0 && index < FIELD_COUNT; }

// strncpy's bound: at most n bytes up to the source's NUL, NUL filling the rest of the n;
// then the terminating NUL at position n. Never made part of its callers: the whole-slot copy
// beside it would then save and restore as many registers as it does, on every call.
__attribute__((noinline)) void copy_bounded(char* buffer, const char* source, int n) {
  // The length, the copy and the fill in one go each: a caller asks for every field of every
  // file.
  const void* nul = __builtin_memchr(source, '\0', static_cast<size_t>(n));
  const int i = nul != nullptr ? static_cast<int>(static_cast<const char*>(nul) - source) : n;
  __builtin_memcpy(buffer, source, static_cast<size_t>(i));
  __builtin_memset(buffer + i, '\0', static_cast<size_t>(n - i) + 1);
}

// Bytes 0xFF, then as many 0: the slot's bytes before a value of length n are kept by the mask
// of the slot's size from SLOT_MASKS.bytes[VALUE_TEXT_MAX + 1 - n].
struct SlotMasks {
  unsigned char bytes[2 * (VALUE_TEXT_MAX + 1)];
};

constexpr SlotMasks slot_masks() {
  SlotMasks m{};
  for (int i = 0; i <= VALUE_TEXT_MAX; ++i) m.bytes[i] = 0xFF;
  return m;
}

constexpr SlotMasks SLOT_MASKS = slot_masks();

// The length of a slot's value: the place of its NUL, or VALUE_TEXT_MAX. With SSE2 the slot's
// first 32 bytes, where nearly every value's NUL stands, are looked at with no call.
__attribute__((always_inline)) inline int slot_value_length(
    const char (&slot)[VALUE_TEXT_MAX + 1]) {
#if defined(__SSE2__)
  constexpr int LANES = 16;
  constexpr int NEAR = 2 * LANES;
  const auto nuls_at = [&slot](int at) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(slot + at));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128())));
  };
  const unsigned nuls = nuls_at(0) | nuls_at(LANES) << LANES;
  if (nuls != 0) return __builtin_ctz(nuls);
  // Further on one vector at a time, still with no call: a call would make every caller save
  // registers for it. A NUL in the slot's last byte, or none in it at all, is VALUE_TEXT_MAX.
  static_assert((VALUE_TEXT_MAX + 1) % LANES == 0, "a slot is whole vectors");
  for (int at = NEAR; at < VALUE_TEXT_MAX + 1; at += LANES) {
    const unsigned far = nuls_at(at);
    if (far != 0) return at + __builtin_ctz(far);
  }
  return VALUE_TEXT_MAX;
#else
  const void* nul = __builtin_memchr(slot, '\0', VALUE_TEXT_MAX);
  return nul != nullptr ? static_cast<int>(static_cast<const char*>(nul) - slot) : VALUE_TEXT_MAX;
#endif
}

// copy_bounded of a value's whole slot with n = VALUE_TEXT_MAX, as a caller that lists every
// field asks: the slot is copied a word at a time, each word and-ed with its mask, with no
// branch on the length (a copy and a fill of the value's own lengths branch on it, and go
// wrong from one field to the next). The caller's buffer is never the store's (as for strncpy):
// told so, GCC copies with no test of whether the two overlap.
__attribute__((always_inline)) inline void copy_value_slot(char* __restrict buffer,
                                                           const char (&slot)[VALUE_TEXT_MAX + 1]) {
  constexpr int WORD = 8;
  static_assert(sizeof slot % WORD == 0, "a value's slot is whole words");
  const int length = slot_value_length(slot);
  const unsigned char* const mask = SLOT_MASKS.bytes + (VALUE_TEXT_MAX + 1 - length);
  for (int at = 0; at < static_cast<int>(sizeof slot); at += WORD) {
    unsigned long long word;
    unsigned long long keep;
    __builtin_memcpy(&word, slot + at, WORD);
    __builtin_memcpy(&keep, mask + at, WORD);
    word &= keep;
    __builtin_memcpy(buffer + at, &word, WORD);
  }
}

int clamp_length(int max_length, int limit) {
  if (max_length < 0) return 0;
  return max_length > limit ? limit : max_length;
}

constexpr unsigned fold_ascii(unsigned c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

}  // namespace

void header_store_clear(HeaderStore* store) {
  for (int i = 0; i < FIELD_COUNT; ++i) {
    store->mark[i] = SOURCE_NONE;
    store->text[i][0] = '\0';
  }
}

namespace {

// A value copied out with a maximum below the slot's. A call of its own, so that the whole
// slot's copy, which the listing asks for, saves no registers for this one's call.
__attribute__((noinline)) int get_value_bounded(const HeaderStore* store, int index, int max_length,
                                                char* buffer) {
  copy_bounded(buffer, store->text[index], clamp_length(max_length, VALUE_TEXT_MAX));
  return store->mark[index];
}

}  // namespace

int header_store_get_value(const HeaderStore* store, int index, int max_length, char* buffer) {
  if (!valid_index(index)) return 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  if (max_length >= VALUE_TEXT_MAX) {
    copy_value_slot(buffer, store->text[index]);
    return store->mark[index];
  }
#endif
  return get_value_bounded(store, index, max_length, buffer);
}

void header_clear() { header_store_clear(&default_store); }

// A negative maximum is taken as 0 here as in header_get_value: otherwise the NUL at
// position max_length would land before the caller's buffer.
int header_get_label(int index, int max_length, char* buffer) {
  if (!valid_index(index)) return 0;
  copy_bounded(buffer, FIELD_TABLE[index].label, clamp_length(max_length, LABEL_TEXT_MAX));
  return 1;
}

int header_get_key(int index, int max_length, char* buffer) {
  if (!valid_index(index)) return 0;
  copy_bounded(buffer, FIELD_TABLE[index].key, clamp_length(max_length, LABEL_TEXT_MAX));
  return 1;
}

int header_get_value(int index, int max_length, char* buffer) {
  return header_store_get_value(&default_store, index, max_length, buffer);
}

namespace vorahead {

HeaderStore& store_default() { return default_store; }

void store_set_field(HeaderStore& store, int index, const unsigned char (&text)[VALUE_TEXT_MAX + 1],
                     int length, ValueSource mark) {
  if (length > VALUE_TEXT_MAX) length = VALUE_TEXT_MAX;
  // The whole buffer, a copy of fixed size made in place: one of the value's own length is a
  // call whose branches on the length go wrong from one field to the next. The bytes past the
  // NUL are never read.
  __builtin_memcpy(store.text[index], text, sizeof store.text[index]);
  store.text[index][length] = '\0';
  store.mark[index] = mark;
}

void store_empty_text(HeaderStore& store, int index) { store.text[index][0] = '\0'; }

ValueSource store_mark(const HeaderStore& store, int index) {
  return static_cast<ValueSource>(store.mark[index]);
}

namespace {

// Each key's and label's length, worked out from the table at compile time.
struct FieldIndex {
  int key_length[FIELD_COUNT];
  int label_length[FIELD_COUNT];
};

constexpr FieldIndex field_index() {
  FieldIndex t{};
  for (int i = 0; i < FIELD_COUNT; ++i) {
    const char* key = FIELD_TABLE[i].key;
    const char* label = FIELD_TABLE[i].label;
    while (key[t.key_length[i]] != '\0') ++t.key_length[i];
    while (label[t.label_length[i]] != '\0') ++t.label_length[i];
  }
  return t;
}

constexpr FieldIndex FIELD_INDEX = field_index();

// The fields whose key has each byte at each position, ASCII letters folded: a directive's name
// is matched a character at a time as it is collected, one lookup each.
constexpr KeyBytes key_bytes() {
  KeyBytes t{};
  for (int i = 0; i < FIELD_COUNT; ++i) {
    const auto bit = static_cast<unsigned short>(1U << i);
    const char* key = FIELD_TABLE[i].key;
    for (int k = 0; k < KEY_TEXT_MAX && key[k] != '\0'; ++k) {
      const unsigned folded = fold_ascii(static_cast<unsigned char>(key[k]));
      for (unsigned c = 0; c < 256; ++c) {
        if (fold_ascii(c) == folded) t.at[k][c] |= bit;
      }
    }
  }
  return t;
}

constexpr int longest_key() {
  int longest = 0;
  for (int i = 0; i < FIELD_COUNT; ++i) {
    if (FIELD_INDEX.key_length[i] > longest) longest = FIELD_INDEX.key_length[i];
  }
  return longest;
}
static_assert(longest_key() == KEY_TEXT_MAX, "KEY_TEXT_MAX is not the longest key's length");

constexpr int shortest_key() {
  int shortest = KEY_TEXT_MAX;
  for (int i = 0; i < FIELD_COUNT; ++i) {
    if (FIELD_INDEX.key_length[i] < shortest) shortest = FIELD_INDEX.key_length[i];
  }
  return shortest;
}
static_assert(shortest_key() == KEY_TEXT_MIN, "KEY_TEXT_MIN is not the shortest key's length");

constexpr KeyStartBits key_start_bits() {
  constexpr KeyBytes KEYS = key_bytes();
  KeyStartBits t{};
  // The second characters in turn, a bit each; their letters folded, so one bit for both cases.
  unsigned char group[KEY_START_BYTES] = {};
  int groups = 0;
  for (unsigned c = 0; c < KEY_START_BYTES; ++c) {
    if (KEYS.at[1][c] == 0) continue;
    const unsigned folded = fold_ascii(c);
    if (folded != c) {
      group[c] = group[folded];
    } else {
      group[c] = static_cast<unsigned char>(1U << groups++);
    }
  }
  for (unsigned c = 0; c < KEY_START_BYTES; ++c) {
    if (KEYS.at[0][c] != 0) t.bits[c] |= KEY_START_FIRST;
    if (KEYS.at[1][c] != 0) t.bits[c] |= KEY_START_SECOND;
    t.pair_seconds[c] = group[c];
    for (unsigned b = 0; b < KEY_START_BYTES; ++b) {
      if ((KEYS.at[0][c] & KEYS.at[1][b]) != 0) t.pair_firsts[c] |= group[b];
    }
  }
  return t;
}
constexpr KeyStartBits KEY_STARTS = key_start_bits();

// The pair bits say what the key table says: a small letter takes its capital's bit, and eight
// bits number every second character.
constexpr bool key_start_pairs_are_right() {
  constexpr KeyBytes KEYS = key_bytes();
  for (unsigned p = 0; p < KEY_START_BYTES; ++p) {
    for (unsigned c = 0; c < KEY_START_BYTES; ++c) {
      const bool pair = (KEYS.at[0][p] & KEYS.at[1][c]) != 0;
      if (((KEY_STARTS.pair_firsts[p] & KEY_STARTS.pair_seconds[c]) != 0) != pair) return false;
      if ((KEYS.at[1][c] != 0) != (KEY_STARTS.pair_seconds[c] != 0)) return false;
    }
  }
  return true;
}
static_assert(key_start_pairs_are_right(), "the key pair bits do not say what the key table says");

// The low nibbles of the characters (`start`, a KEY_START_BITS bit) whose high nibble is
// `high`, one bit a nibble.
constexpr unsigned key_start_lows(unsigned char start, unsigned high) {
  unsigned lows = 0;
  for (unsigned low = 0; low < 16; ++low) {
    if ((KEY_STARTS.bits[high * 16 + low] & start) != 0) lows |= 1U << low;
  }
  return lows;
}

// The bit that the set of low nibbles at `high` has among `bits`, from a high nibble before it
// with the same set; 0 if none has it.
constexpr unsigned key_start_set_bit(const KeyStartNibbles& t, unsigned char start, unsigned bits,
                                     unsigned high) {
  const unsigned lows = key_start_lows(start, high);
  for (unsigned before = 0; before < high; ++before) {
    if (key_start_lows(start, before) == lows) return t.high[before] & bits;
  }
  return 0;
}

// The characters (`start`) in nibbles: a bit of `bits` for each set of low nibbles that some
// high nibble has. More sets than `bits` has bits leave the tables unfit, which the check below
// finds.
constexpr void key_start_nibble_sets(KeyStartNibbles& t, unsigned char start, unsigned bits) {
  unsigned next = bits & (0U - bits);  // the next set's bit
  for (unsigned high = 0; high < KEY_START_BYTES / 16; ++high) {
    const unsigned lows = key_start_lows(start, high);
    if (lows == 0) continue;
    unsigned bit = key_start_set_bit(t, start, bits, high);
    if (bit == 0) {
      bit = next;
      next <<= 1;
      for (unsigned low = 0; low < 16; ++low) {
        if ((lows >> low & 1) != 0) t.low[low] |= static_cast<unsigned char>(bit);
      }
    }
    t.high[high] |= static_cast<unsigned char>(bit);
  }
}

constexpr KeyStartNibbles key_start_nibbles() {
  KeyStartNibbles t{};
  key_start_nibble_sets(t, KEY_START_FIRST, KEY_NIBBLE_FIRSTS);
  key_start_nibble_sets(t, KEY_START_SECOND, KEY_NIBBLE_SECONDS);
  return t;
}
constexpr KeyStartNibbles KEY_NIBBLES = key_start_nibbles();

constexpr bool key_start_nibbles_are_right() {
  for (unsigned b = 0; b < 256; ++b) {
    const unsigned both = KEY_NIBBLES.low[b & 0x0F] & KEY_NIBBLES.high[b >> 4];
    const unsigned starts = b < KEY_START_BYTES ? KEY_STARTS.bits[b] : 0;
    if (((both & KEY_NIBBLE_FIRSTS) != 0) != ((starts & KEY_START_FIRST) != 0)) return false;
    if (((both & KEY_NIBBLE_SECONDS) != 0) != ((starts & KEY_START_SECOND) != 0)) return false;
  }
  return true;
}
static_assert(key_start_nibbles_are_right(), "the key nibble tables do not give the key starts");

// No key has a byte from 0x80, which the table leaves out.
constexpr bool keys_are_below_0x80() {
  constexpr KeyBytes KEYS = key_bytes();
  for (int k = 0; k < KEY_TEXT_MAX; ++k) {
    for (unsigned c = KEY_START_BYTES; c < 256; ++c) {
      if (KEYS.at[k][c] != 0) return false;
    }
  }
  return true;
}
static_assert(keys_are_below_0x80(), "a key has a byte from 0x80");

// The fields whose label has each byte at each position: two of them give the fields whose
// label has a character there.
constexpr LabelBytes label_bytes() {
  LabelBytes t{};
  for (int i = 0; i < FIELD_COUNT; ++i) {
    const auto bit = static_cast<unsigned short>(1U << i);
    const char* label = FIELD_TABLE[i].label;
    for (int k = 0; k < LABEL_TEXT_MAX && label[k] != '\0'; ++k)
      t.at[k][static_cast<unsigned char>(label[k])] |= bit;
  }
  return t;
}

// The first of the rows, in table order, whose length is `length`; -1 if none.
int first_of_length(unsigned rows, const int* lengths, int length) {
  for (unsigned r = rows; r != 0; r &= r - 1) {
    if (lengths[__builtin_ctz(r)] == length) return __builtin_ctz(r);
  }
  return -1;
}

constexpr LabelBytes LABEL_BYTES = label_bytes();

constexpr LabelColons label_colons() {
  LabelColons t{};
  for (int i = 0; i < FIELD_COUNT; ++i) {
    const char* label = FIELD_TABLE[i].label;
    int n = 0;
    for (; label[n] != '\0'; ++n) t.bytes[i][n] = static_cast<unsigned char>(label[n]);
    t.bytes[i][n] = FULL_WIDTH_LEAD;
    t.bytes[i][n + 1] = FULL_WIDTH_COLON_TRAIL;
    t.length[i] = n + 2;
  }
  return t;
}

static_assert(LABEL_TEXT_MAX + 2 <= LABEL_COLON_SPAN,
              "a label and its colon fill more than a slot");

// A lead's bit in LinePairBits: the leads that begin labels, then the full-width space's, in
// byte order; 0 for any other byte.
constexpr unsigned line_pair_group(unsigned p) {
  unsigned bit = 1;
  for (unsigned lead = 0; lead < 256; ++lead) {
    if (!sjis_is_lead(lead) || (LABEL_BYTES.at[0][lead] == 0 && lead != FULL_WIDTH_LEAD)) continue;
    if (lead == p) return bit;
    bit <<= 1;
  }
  return 0;
}

constexpr unsigned char LINE_PAIR_LEAD_BIT = 0x80;

constexpr LinePairBits line_pair_bits() {
  LinePairBits t{};
  for (unsigned p = 0; p < 256; ++p) {
    const auto group = static_cast<unsigned char>(line_pair_group(p));
    t.first[p] = static_cast<unsigned char>((sjis_is_lead(p) ? LINE_PAIR_LEAD_BIT : 0) | group);
    if (group == 0) continue;
    for (unsigned b = 0; b < 256; ++b) {
      if ((LABEL_BYTES.at[0][p] & LABEL_BYTES.at[1][b]) != 0 ||
          (p == FULL_WIDTH_LEAD && b == FULL_WIDTH_SPACE_TRAIL))
        t.second[b] |= group;
    }
  }
  for (unsigned b = 0; b < 256; ++b) {
    if (!sjis_is_trail(b)) t.second[b] |= LINE_PAIR_LEAD_BIT;
  }
  return t;
}

constexpr LinePairBits LINE_PAIRS = line_pair_bits();
// The AVX-512 search looks up first[] for the bytes from 0x7F up in its top half alone, by a
// byte's low seven bits: 0x7F's entry must then be 0xFF's.
static_assert(LINE_PAIRS.first[SJIS_LEAD_LOW_FIRST] == LINE_PAIRS.first[SJIS_LEAD_LOW_FIRST | 0x80],
              "0x7F and 0xFF differ in the line pair table");

// The groups must fit below the lead bit, and the two lookups must say what the rule says.
constexpr bool line_pair_bits_are_right() {
  for (unsigned p = 0; p < 256; ++p) {
    if (line_pair_group(p) >= LINE_PAIR_LEAD_BIT) return false;
  }
  for (unsigned p = 0; p < 256; ++p) {
    for (unsigned b = 0; b < 256; ++b) {
      const bool space = p == FULL_WIDTH_LEAD && b == FULL_WIDTH_SPACE_TRAIL;
      const bool label = (LABEL_BYTES.at[0][p] & LABEL_BYTES.at[1][b]) != 0;
      const bool rule = sjis_is_lead(p) && (!sjis_is_trail(b) || space || label);
      if (((LINE_PAIRS.first[p] & LINE_PAIRS.second[b]) != 0) != rule) return false;
    }
  }
  return true;
}
static_assert(line_pair_bits_are_right(), "the line pair table does not say what the rule says");

}  // namespace

const LinePairBits LINE_PAIR_BITS = LINE_PAIRS;
const LabelColons FIELD_LABEL_COLONS = label_colons();
const KeyBytes FIELD_KEY_BYTES = key_bytes();
const KeyStartBits KEY_START_BITS = KEY_STARTS;
const KeyStartNibbles KEY_START_NIBBLES = KEY_NIBBLES;
const LabelBytes FIELD_LABEL_BYTES = LABEL_BYTES;

int field_key_of_length(unsigned rows, int length) {
  return first_of_length(rows, FIELD_INDEX.key_length, length);
}

int field_label_of_length(unsigned rows, int length) {
  return first_of_length(rows, FIELD_INDEX.label_length, length);
}

}  // namespace vorahead
