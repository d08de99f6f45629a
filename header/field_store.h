// The field table and the value store, as the scanners see them.
#ifndef VORAHEAD_HEADER_FIELD_STORE_H
#define VORAHEAD_HEADER_FIELD_STORE_H

#include "header/header.h"

namespace vorahead {

// Every field, one bit a field.
constexpr unsigned FIELD_ALL_ROWS = (1U << FIELD_COUNT) - 1;
// The longest key, in characters, and the shortest.
constexpr int KEY_TEXT_MAX = 12;
constexpr int KEY_TEXT_MIN = 5;
// For each position of a key and every byte, the fields whose key has that byte there (ASCII
// letters folded), one bit a field.
struct KeyBytes {
  unsigned short at[KEY_TEXT_MAX][256];
};
extern const KeyBytes FIELD_KEY_BYTES;

// Of the given fields, those whose key has character c (ASCII letters folded) at position k;
// none past the longest key. A name grows by a character at a time, so this is one lookup.
inline unsigned field_key_rows(unsigned rows, int k, unsigned c) {
  if (k >= KEY_TEXT_MAX) return 0;
  return rows & FIELD_KEY_BYTES.at[k][c & 0xFF];
}
// Of every byte below 0x80, whether it is some key's first character (KEY_START_FIRST) and some
// key's second (KEY_START_SECOND), letters folded; no key has a byte from 0x80. A name whose
// first two characters are not both begins no key, so vectors can pass over most names at once.
// And for a pair of bytes, whether they are some key's first two characters: a bit for each
// character that is some key's second, which pair_seconds[] sets at that character and
// pair_firsts[] at every character before it in a key; pair_firsts[p] & pair_seconds[c] is not 0
// exactly where some key begins with p then c.
constexpr unsigned char KEY_START_FIRST = 1;
constexpr unsigned char KEY_START_SECOND = 2;
constexpr int KEY_START_BYTES = 128;
struct KeyStartBits {
  unsigned char bits[KEY_START_BYTES];
  unsigned char pair_firsts[KEY_START_BYTES];
  unsigned char pair_seconds[KEY_START_BYTES];
};
extern const KeyStartBits KEY_START_BITS;

// The same first and second characters from a byte's two nibbles, for vectors with a 16-entry
// lookup but none of 128: a byte below 0x80 is some key's first character exactly where
// low[its low nibble] & high[its high nibble] has a bit of KEY_NIBBLE_FIRSTS, and its second
// where it has one of KEY_NIBBLE_SECONDS; no byte from 0x80 has any. Each bit stands for one set
// of low nibbles, which the high nibbles that have that set share.
constexpr unsigned char KEY_NIBBLE_FIRSTS = 0x0F;
constexpr unsigned char KEY_NIBBLE_SECONDS = 0xF0;
struct KeyStartNibbles {
  unsigned char low[16];
  unsigned char high[16];
};
extern const KeyStartNibbles KEY_START_NIBBLES;

// For each byte position of a label and every byte, the fields whose label has that byte there,
// one bit a field.
struct LabelBytes {
  unsigned short at[LABEL_TEXT_MAX][256];
};
extern const LabelBytes FIELD_LABEL_BYTES;

// Of the given fields, those whose label has the pair (p, b) at byte position k; none past the
// longest label.
inline unsigned field_label_rows(unsigned rows, int k, unsigned p, unsigned b) {
  if (k + 1 >= LABEL_TEXT_MAX) return 0;
  return rows & FIELD_LABEL_BYTES.at[k][p & 0xFF] & FIELD_LABEL_BYTES.at[k + 1][b & 0xFF];
}
// Each field's label followed by the full-width colon, in a slot of LABEL_COLON_SPAN bytes with
// zeros after it, and its length with the colon. A line's bytes are compared with them eight at
// a time.
constexpr int LABEL_COLON_SPAN = 24;
struct LabelColons {
  unsigned char bytes[FIELD_COUNT][LABEL_COLON_SPAN];
  int length[FIELD_COUNT];
};
extern const LabelColons FIELD_LABEL_COLONS;

// A line's first character, the pair (p, b), in two lookups that vectors can make as well: bit 7
// of first[p] where p is a lead byte, of second[b] where b cannot be a trail; and a bit for each
// lead byte that begins some field's label, and for the full-width space's lead, set in first[]
// at that lead and in second[] at each trail that makes with it such a label's first character
// or the space. first[p] & second[b] is not 0 exactly where label_line_pair_may_begin is true.
struct LinePairBits {
  unsigned char first[256];
  unsigned char second[256];
};
extern const LinePairBits LINE_PAIR_BITS;

// The first field in table order, of the given ones, whose key (or label) is `length` bytes
// long; -1 if none. With the rows a name or label has kept, character by character, that is
// the field whose key (or label) it is.
int field_key_of_length(unsigned rows, int length);
int field_label_of_length(unsigned rows, int length);

// The store behind header_read and the other functions without a store of their own.
HeaderStore& store_default();

// The two store operations. store_set_field takes the first `length` bytes (at most
// VALUE_TEXT_MAX) of a scanner's whole value buffer.
void store_set_field(HeaderStore& store, int index, const unsigned char (&text)[VALUE_TEXT_MAX + 1],
                     int length, ValueSource mark);
void store_empty_text(HeaderStore& store, int index);
ValueSource store_mark(const HeaderStore& store, int index);

}  // namespace vorahead

#endif
