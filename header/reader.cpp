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

// The bytes that end a skip in the scanners' present states, as three values for find_stop
// (repeated where fewer are needed); false if some scanner needs every byte. Ctrl-Z always
// ends a skip, since it ends the stream.
inline bool frame_skip_stops(const Frame& f, unsigned char stops[3]) {
  int label_stop = f.kind == READ_KEYS ? BYTE_EOF : label_line_skip_until(f.labels);
  int key_stop = f.kind == READ_LABELS ? BYTE_EOF : key_directive_skip_until(f.keys);
  if (label_stop == SKIP_NONE || key_stop == SKIP_NONE) return false;
  stops[0] = static_cast<unsigned char>(label_stop);
  stops[1] = static_cast<unsigned char>(key_stop);
  stops[2] = BYTE_EOF;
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
      unsigned char stops[3];
      if (mode == FEED_SKIPPING && frame_skip_stops(f, stops)) {
        at = find_stop(at, end, stops[0], stops[1], stops[2]);
        // The stop byte is below 0x40: it stands alone whatever the skipped bytes were, so the
        // tracker comes out right on it without having seen them.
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
