// The value being collected by a scanner: at most VALUE_TEXT_MAX bytes, never ending in half
// of a double-byte character.
#ifndef VORAHEAD_HEADER_VALUE_BUFFER_H
#define VORAHEAD_HEADER_VALUE_BUFFER_H

#include "header/double_byte_tracker.h"
#include "header/header.h"

namespace vorahead {

struct ValueBuffer {
  unsigned char text[VALUE_TEXT_MAX + 1];
  int length;
  bool full;  // a lead byte arrived with one byte of room left; nothing more is taken
};

inline void value_empty(ValueBuffer& value) {
  value.length = 0;
  value.full = false;
}

// True once the value takes no more bytes.
inline bool value_is_full(const ValueBuffer& value) {
  return value.full || value.length >= VALUE_TEXT_MAX;
}

// Append b, whose tracker state is t, unless the value is full. A lead byte with only one byte
// of room left closes the value, so a double-byte character is never cut at the limit.
inline void value_append(ValueBuffer& value, unsigned b, SjisState t) {
  if (value_is_full(value)) return;
  if (value.length == VALUE_TEXT_MAX - 1 && t == SJIS_LEAD) {
    value.full = true;
    return;
  }
  value.text[value.length++] = static_cast<unsigned char>(b);
}

// Append a run of bytes that leaves the value below its last byte, where a lead would close it.
// One copy: a value is mostly one run, of tens of bytes.
inline void value_append_run(ValueBuffer& value, const unsigned char* at, int length) {
  __builtin_memcpy(value.text + value.length, at, static_cast<size_t>(length));
  value.length += length;
}

}  // namespace vorahead

#endif
