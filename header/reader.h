// The reading frame behind every read: the named-file readers, reading bytes from memory and
// the caller's HeaderFeed.
#ifndef VORAHEAD_HEADER_READER_H
#define VORAHEAD_HEADER_READER_H

#include "header/header.h"

namespace vorahead {

// The same values as HeaderReadKind, under the names the module's own code uses.
enum ReadKind : unsigned char {
  READ_BOTH = HEADER_READ_BOTH,      // label-line scanner, then key-directive scanner
  READ_LABELS = HEADER_READ_LABELS,  // label-line scanner only, the last line wins
  READ_KEYS = HEADER_READ_KEYS       // key-directive scanner only
};

enum FeedMode : unsigned char {
  FEED_SKIPPING = 0,   // pass over the spans in which no scanner can change state
  FEED_EVERY_BYTE = 1  // feed every byte of the stream; the definition the fast path must equal
};

// The vectors the fast path searches with: the widest the machine runs, or, for the tests, a
// kind of stop_search.h's VectorKind (one the machine runs). Builds without vectors ignore it.
constexpr int VECTORS_WIDEST = -1;

// Empties the store, then reads the named file into it. Returns 1 if the file was opened and
// read to its end, 0 if it could not be opened (a null name among them).
int header_read_file(HeaderStore& store, const char* file_name, ReadKind kind, FeedMode mode,
                     int vectors = VECTORS_WIDEST);
// The same on the default store.
int header_read_file(const char* file_name, ReadKind kind, FeedMode mode,
                     int vectors = VECTORS_WIDEST);
// header_feed_start with a feed mode: the tests run both modes through the feed.
void header_feed_start_mode(HeaderFeed& feed, HeaderStore& store, ReadKind kind, FeedMode mode);

}  // namespace vorahead

#endif
