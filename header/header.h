// The header module: reads the header fields of one Vora data file into a fixed store of
// sixteen values and hands them out through copy-out accessors.
//
// Byte strings are NUL-terminated bytes. Nothing converts the character set: labels and values
// are Shift-JIS bytes as they stand, and every length is a count of bytes. The module allocates
// nothing, prints nothing and never exits.
//
// Two ways in:
// - the default store, one per process, behind header_read and its accessors; not reentrant;
// - stores the caller owns (HeaderStore), read from a named file, from bytes in memory, or fed
//   in pieces of any size through a HeaderFeed. Different stores and feeds may be used on
//   different threads at the same time with no locking: the module keeps no mutable state of
//   its own beside the default store. A null store or feed pointer is the caller's error.
#ifndef VORAHEAD_HEADER_HEADER_H
#define VORAHEAD_HEADER_HEADER_H

#include <stddef.h>

// What a shared build of the library exports: the functions declared here, nothing else.
#if defined(__GNUC__) && !defined(_WIN32)
#define VORAHEAD_API __attribute__((visibility("default")))
#else
#define VORAHEAD_API
#endif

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

// ---------------------------------------------------------------------------------------------
// The default store: one per process, emptied and refilled by every read.

// Empties the store: every mark 0, every text empty.
VORAHEAD_API void header_clear();

// Copy field `index`'s label, key or value into `buffer`, bounded like strncpy to `max_length`
// bytes (at most LABEL_TEXT_MAX for labels and keys, VALUE_TEXT_MAX for values; a negative
// maximum counts as 0), then store NUL at buffer[max_length]. The buffer must hold
// max_length + 1 bytes. An index outside 0..FIELD_COUNT-1 returns 0 and leaves the buffer alone.
// Label and key return 1; the value returns the field's mark (a ValueSource).
VORAHEAD_API int header_get_label(int index, int max_length, char* buffer);
VORAHEAD_API int header_get_key(int index, int max_length, char* buffer);
VORAHEAD_API int header_get_value(int index, int max_length, char* buffer);

// Read one file into the store, which is emptied first. Return 1 if the file was opened and
// read to its end (a read error counts as the end), 0 if it could not be opened; a directory,
// and a null name, count as a file that cannot be opened.
//   header_read         label lines and key directives; a key directive wins, and a repeated
//                       label line leaves its field reported with an empty value
//   header_read_labels  label lines only; the last label line for a field wins
//   header_read_keys    key directives only; the last directive for a field wins
VORAHEAD_API int header_read(const char* file_name);
VORAHEAD_API int header_read_labels(const char* file_name);
VORAHEAD_API int header_read_keys(const char* file_name);

// ---------------------------------------------------------------------------------------------
// Stores the caller owns.

// Which rules a read follows: those of header_read, header_read_labels or header_read_keys.
enum HeaderReadKind : unsigned char {
  HEADER_READ_BOTH = 0,    // label lines and key directives, as header_read
  HEADER_READ_LABELS = 1,  // label lines only, the last line for a field wins
  HEADER_READ_KEYS = 2     // key directives only
};

// The sixteen marks and values of one file. A plain type: put it on the stack, in an array or
// in a class, as many as needed. Read it through header_store_get_value; every read empties it
// first, and one that was never cleared or read holds nothing meaningful.
struct HeaderStore {
  unsigned char mark[FIELD_COUNT];             // a ValueSource per field
  char text[FIELD_COUNT][VALUE_TEXT_MAX + 1];  // NUL-terminated Shift-JIS bytes
};

// Empties the store: every mark 0, every text empty.
VORAHEAD_API void header_store_clear(HeaderStore* store);
// header_get_value on this store: the same bounds, NUL filling and return value.
VORAHEAD_API int header_store_get_value(const HeaderStore* store, int index, int max_length,
                                        char* buffer);
// Empties the store and reads the named file into it by the rules of `kind`, as header_read
// does: 1 if the file was opened and read to its end, 0 if it could not be opened (a null name
// among them).
VORAHEAD_API int header_store_read(HeaderStore* store, const char* file_name, HeaderReadKind kind);
// Empties the store and reads a whole file's bytes from memory, with the same stream rules as a
// named file: every CR dropped, Ctrl-Z ends the stream, what is unfinished at the end dropped.
// `bytes` may be null when `length` is 0.
VORAHEAD_API void header_store_read_bytes(HeaderStore* store, const void* bytes, size_t length,
                                          HeaderReadKind kind);

// Incremental reading: header_feed_start, header_feed any number of times with pieces of any
// size (0 included), then header_feed_finish. The store ends up exactly as if the whole input
// had been read at once, wherever the pieces were cut. The feed points at the store, which must
// outlive it, and fills it as the pieces arrive; it is complete once the feed is finished. A
// feed holds no file and nothing to release, and may be started again for the next input.
// Its inside is private.
constexpr size_t HEADER_FEED_SIZE = 512;
struct HeaderFeed {
  alignas(16) unsigned char opaque[HEADER_FEED_SIZE];
};

// Empties the store and readies the feed to read into it by the rules of `kind`.
VORAHEAD_API void header_feed_start(HeaderFeed* feed, HeaderStore* store, HeaderReadKind kind);
// The next piece of the input; `bytes` may be null when `length` is 0. What comes after a
// Ctrl-Z, or after header_feed_finish, is ignored.
VORAHEAD_API void header_feed(HeaderFeed* feed, const void* bytes, size_t length);
// The end of the input: whatever is still unfinished (a line with no line end, an unclosed
// quote) is dropped, as at the end of a file.
VORAHEAD_API void header_feed_finish(HeaderFeed* feed);

#endif
