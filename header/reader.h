// The reading frame behind header_read, header_read_labels and header_read_keys.
#ifndef VORAHEAD_HEADER_READER_H
#define VORAHEAD_HEADER_READER_H

namespace vorahead {

enum ReadKind : unsigned char {
  READ_BOTH = 0,    // label-line scanner, then key-directive scanner, combined repeat rule
  READ_LABELS = 1,  // label-line scanner only, the last line wins
  READ_KEYS = 2     // key-directive scanner only
};

enum FeedMode : unsigned char {
  FEED_SKIPPING = 0,   // pass over the spans in which no scanner can change state
  FEED_EVERY_BYTE = 1  // feed every byte of the stream; the definition the fast path must equal
};

// Empties the store, then reads the named file into it. Returns 1 if the file was opened and
// read to its end, 0 if it could not be opened.
int header_read_file(const char* file_name, ReadKind kind, FeedMode mode);

}  // namespace vorahead

#endif
