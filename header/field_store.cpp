#include "header/field_store.h"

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

struct ValueStore {
  unsigned char mark[FIELD_COUNT];
  char text[FIELD_COUNT][VALUE_TEXT_MAX + 1];
};

// The one store of the process: zero-initialised, so it starts empty without a constructor.
ValueStore store;

bool valid_index(int index) { return index >= 0 && index < FIELD_COUNT; }

// strncpy's bound: at most n bytes up to the source's NUL, NUL filling the rest of the n;
// then the terminating NUL at position n.
void copy_bounded(char* buffer, const char* source, int n) {
  int i = 0;
  for (; i < n && source[i] != '\0'; ++i) buffer[i] = source[i];
  for (; i < n; ++i) buffer[i] = '\0';
  buffer[n] = '\0';
}

int clamp_length(int max_length, int limit) {
  if (max_length < 0) return 0;
  return max_length > limit ? limit : max_length;
}

unsigned fold_ascii(unsigned c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

}  // namespace

void header_clear() {
  for (int i = 0; i < FIELD_COUNT; ++i) {
    store.mark[i] = SOURCE_NONE;
    store.text[i][0] = '\0';
  }
}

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
  if (!valid_index(index)) return 0;
  copy_bounded(buffer, store.text[index], clamp_length(max_length, VALUE_TEXT_MAX));
  return store.mark[index];
}

namespace vorahead {
void store_set_field(int index, const unsigned char* text, int length, ValueSource mark) {
  if (length > VALUE_TEXT_MAX) length = VALUE_TEXT_MAX;
  for (int i = 0; i < length; ++i) store.text[index][i] = static_cast<char>(text[i]);
  store.text[index][length] = '\0';
  store.mark[index] = mark;
}

void store_empty_text(int index) { store.text[index][0] = '\0'; }

ValueSource store_mark(int index) { return static_cast<ValueSource>(store.mark[index]); }

namespace {

struct RowLengths {
  int key[FIELD_COUNT];
  int label[FIELD_COUNT];
};

constexpr RowLengths row_lengths() {
  RowLengths t{};
  for (int i = 0; i < FIELD_COUNT; ++i) {
    while (FIELD_TABLE[i].key[t.key[i]] != '\0') ++t.key[i];
    while (FIELD_TABLE[i].label[t.label[i]] != '\0') ++t.label[i];
  }
  return t;
}

constexpr RowLengths ROW_LENGTHS = row_lengths();

}  // namespace

namespace {

// For every character, the fields whose key starts with it, letters folded.
struct FirstCharRows {
  unsigned short rows[256];
};

constexpr FirstCharRows first_char_rows() {
  FirstCharRows t{};
  for (int i = 0; i < FIELD_COUNT; ++i) {
    const unsigned first = static_cast<unsigned char>(FIELD_TABLE[i].key[0]);
    t.rows[first] |= static_cast<unsigned short>(1U << i);
    if (first >= 'A' && first <= 'Z')
      t.rows[first - 'A' + 'a'] |= static_cast<unsigned short>(1U << i);
  }
  return t;
}

constexpr FirstCharRows KEY_ROWS_BY_FIRST_CHAR = first_char_rows();

}  // namespace

unsigned field_key_rows(unsigned rows, int k, unsigned c) {
  if (k == 0) rows &= KEY_ROWS_BY_FIRST_CHAR.rows[c & 0xFF];
  unsigned kept = 0;
  const unsigned folded = fold_ascii(c);
  for (unsigned r = rows; r != 0; r &= r - 1) {
    const int i = __builtin_ctz(r);
    if (ROW_LENGTHS.key[i] > k &&
        fold_ascii(static_cast<unsigned char>(FIELD_TABLE[i].key[k])) == folded)
      kept |= 1U << i;
  }
  return kept;
}

namespace {

// For every byte, the fields whose label starts with it, one bit a field: most first
// characters rule out every field, and the rest all but a few, without a look at each label.
struct FirstByteRows {
  unsigned short rows[256];
};

constexpr FirstByteRows first_byte_rows() {
  FirstByteRows t{};
  for (int i = 0; i < FIELD_COUNT; ++i)
    t.rows[static_cast<unsigned char>(FIELD_TABLE[i].label[0])] |=
        static_cast<unsigned short>(1U << i);
  return t;
}

constexpr FirstByteRows LABEL_ROWS_BY_FIRST_BYTE = first_byte_rows();

}  // namespace

unsigned field_label_rows(unsigned rows, int k, unsigned p, unsigned b) {
  if (k == 0) rows &= LABEL_ROWS_BY_FIRST_BYTE.rows[p & 0xFF];
  unsigned kept = 0;
  for (unsigned r = rows; r != 0; r &= r - 1) {
    const int i = __builtin_ctz(r);
    const char* label = FIELD_TABLE[i].label;
    if (ROW_LENGTHS.label[i] >= k + 2 && static_cast<unsigned char>(label[k]) == p &&
        static_cast<unsigned char>(label[k + 1]) == b)
      kept |= 1U << i;
  }
  return kept;
}

int field_key_of_length(unsigned rows, int length) {
  for (unsigned r = rows; r != 0; r &= r - 1) {
    if (ROW_LENGTHS.key[__builtin_ctz(r)] == length) return __builtin_ctz(r);
  }
  return -1;
}

int field_label_of_length(unsigned rows, int length) {
  for (unsigned r = rows; r != 0; r &= r - 1) {
    if (ROW_LENGTHS.label[__builtin_ctz(r)] == length) return __builtin_ctz(r);
  }
  return -1;
}

}  // namespace vorahead
