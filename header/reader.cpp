#include "header/reader.h"

#include "header/double_byte_tracker.h"
#include "header/header.h"
#include "header/key_directive_scanner.h"
#include "header/label_line_scanner.h"
#include "header/scanner_skip.h"
#include "header/stop_search.h"
#include "platform/file.h"

namespace {

struct Frame {
  ReadKind kind;
  DoubleByteTracker tracker;
  unsigned previous;  // the last byte of the stream, whatever its class
  LabelLineScanner labels;
  KeyDirectiveScanner keys;
};

void frame_start(Frame& f, ReadKind kind) {
  f.kind = kind;
  tracker_start(f.tracker);
  f.previous = 0;
  if (kind != READ_KEYS)
    label_line_start(f.labels, kind == READ_LABELS ? REPEAT_LAST_WINS : REPEAT_COMBINED);
  if (kind != READ_LABELS) key_directive_start(f.keys);
}

// One byte of the stream through the tracker and the scanners. The two scanners never store on
// the same byte (a label line stores on a line end, a directive on its closing quote), so their
// order does not change the result; it is kept as documented all the same.
inline void frame_step(Frame& f, unsigned b) {
  const SjisState t = tracker_update(f.tracker, b);
  if (f.kind != READ_KEYS) label_line_feed(f.labels, b, f.previous, t);
  f.previous = b;
  if (f.kind != READ_LABELS) key_directive_feed(f.keys, b, t);
}

// Gathers what the scanners in their present states let the frame pass over; false if some
// scanner needs every byte. Ctrl-Z always ends a skip, since it ends the stream.
inline bool frame_skip(const Frame& f, StopSet& set) {
  int n = 0;
  set.label_lines = false;
  if (f.kind != READ_KEYS) {
    switch (label_line_skip(f.labels)) {
      case LINE_SKIP_NONE:
        return false;
      case LINE_SKIP_TO_LINE_END:
        set.bytes[n++] = BYTE_LF;
        break;
      case LINE_SKIP_TO_LABEL_LINE:
        set.label_lines = true;
        break;
    }
  }
  if (f.kind != READ_LABELS) {
    const int k = key_directive_skip(f.keys, set.bytes + n);
    if (k == 0) return false;
    n += k;
  }
  set.bytes[n++] = BYTE_EOF;
  while (n < STOP_BYTES_MAX) set.bytes[n++] = set.bytes[0];
  return true;
}

}  // namespace

int header_read_file(const char* file_name, ReadKind kind, FeedMode mode) {
  header_clear();
  const int file = platform_open(file_name);
  if (file == PLATFORM_NO_FILE) return 0;

  Frame f;
  frame_start(f, kind);
  unsigned char block[PLATFORM_READ_BLOCK];
  bool ended = false;
  while (!ended) {
    const int n = platform_read(file, block, PLATFORM_READ_BLOCK);
    if (n <= 0) break;
    const unsigned char* at = block;
    const unsigned char* const end = block + n;
    while (at < end) {
      StopSet stops;
      if (mode == FEED_SKIPPING && frame_skip(f, stops)) {
        at = find_stop(at, end, stops);
        // The tracker comes out right on the stop byte without having seen the skipped ones.
        if (at == end) break;  // the skip goes on into the next block
      }
      const unsigned b = *at++;
      if (b == BYTE_CR) continue;  // removed wherever it stands
      if (b == BYTE_EOF) {
        ended = true;
        break;
      }
      frame_step(f, b);
    }
  }
  // Whatever a scanner still holds (a line with no line end, an unclosed quote) is dropped.
  platform_close(file);
  return 1;
}

int header_read(const char* file_name) {
  return header_read_file(file_name, READ_BOTH, FEED_SKIPPING);
}

int header_read_labels(const char* file_name) {
  return header_read_file(file_name, READ_LABELS, FEED_SKIPPING);
}

int header_read_keys(const char* file_name) {
  return header_read_file(file_name, READ_KEYS, FEED_SKIPPING);
}
