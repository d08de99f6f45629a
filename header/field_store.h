// The field table and the value store, as the scanners see them.
#ifndef VORAHEAD_HEADER_FIELD_STORE_H
#define VORAHEAD_HEADER_FIELD_STORE_H

#include "header/header.h"

// First field, in table order, whose label is exactly these bytes; -1 if none.
int field_find_label(const unsigned char* label, int length);
// First field, in table order, whose key equals this name with only ASCII letters folded;
// -1 if none.
int field_find_key(const unsigned char* name, int length);
// Every field, one bit a field.
constexpr unsigned FIELD_ALL_ROWS = (1U << FIELD_COUNT) - 1;
// Of the given fields, those whose key has character c (ASCII letters folded) at position k.
unsigned field_key_rows(unsigned rows, int k, unsigned c);
// Of the given fields, those whose label has the pair (p, b) at byte position k.
unsigned field_label_rows(unsigned rows, int k, unsigned p, unsigned b);

// The two store operations. store_set_field copies at most VALUE_TEXT_MAX bytes.
void store_set_field(int index, const unsigned char* text, int length, ValueSource mark);
void store_empty_text(int index);
ValueSource store_mark(int index);

#endif
