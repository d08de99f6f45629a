// The header module: reads the header fields of one Vora data file into a fixed store of
// sixteen values and hands them out through copy-out accessors.
//
// Byte strings are NUL-terminated bytes. Nothing converts the character set: labels and values
// are Shift-JIS bytes as they stand, and every length is a count of bytes.
#ifndef VORAHEAD_HEADER_HEADER_H
#define VORAHEAD_HEADER_HEADER_H

// Number of header fields. A field index runs from 0 to FIELD_COUNT - 1 in listing order.
constexpr int FIELD_COUNT = 16;
// Longest label in bytes (field 12), the most a label or key accessor hands out, and the
// longest label a label line can carry.
constexpr int LABEL_TEXT_MAX = 18;
// Longest key name a directive collects, in characters.
constexpr int KEY_NAME_MAX = 19;
// Longest value in bytes; each value sits in a slot of VALUE_TEXT_MAX + 1 bytes.
constexpr int VALUE_TEXT_MAX = 127;

// Where a field's value came from.
enum ValueSource : unsigned char {
  SOURCE_NONE = 0,          // nothing found; the text is empty
  SOURCE_LABEL_LINE = 1,    // a label line set it; the text may be empty after a repeat
  SOURCE_KEY_DIRECTIVE = 2  // a key directive set it
};

// Empties the store: every mark 0, every text empty.
void header_clear();

// Copy field `index`'s label, key or value into `buffer`, bounded like strncpy to `max_length`
// bytes (at most LABEL_TEXT_MAX for labels and keys, VALUE_TEXT_MAX for values; a negative
// maximum counts as 0), then store NUL at buffer[max_length]. The buffer must hold
// max_length + 1 bytes. An index outside 0..FIELD_COUNT-1 returns 0 and leaves the buffer alone.
// Label and key return 1; the value returns the field's mark (a ValueSource).
int header_get_label(int index, int max_length, char* buffer);
int header_get_key(int index, int max_length, char* buffer);
int header_get_value(int index, int max_length, char* buffer);

// Read one file into the store, which is emptied first. Return 1 if the file was opened and
// read to its end (a read error counts as the end), 0 if it could not be opened; a directory
// counts as a file that cannot be opened.
//   header_read         label lines and key directives; a key directive wins, and a repeated
//                       label line leaves its field reported with an empty value
//   header_read_labels  label lines only; the last label line for a field wins
//   header_read_keys    key directives only; the last directive for a field wins
int header_read(const char* file_name);
int header_read_labels(const char* file_name);
int header_read_keys(const char* file_name);

#endif
