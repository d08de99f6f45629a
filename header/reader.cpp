#include "header/reader.h"

#include "header/double_byte_tracker.h"
#include "header/header.h"
#include "header/key_directive_scanner.h"
#include "header/label_line_scanner.h"
#include "header/scanner_skip.h"
#include "header/stop_search.h"
#include "platform/file.h"

namespace vorahead {
namespace {

// The per-read state. Which scanners run is a template argument, so each of the three readers
// gets a loop of its own with no test of the reader's kind per byte.
struct Frame {
  DoubleByteTracker tracker;
  unsigned previous;  // the last byte of the stream, whatever its class
  LabelLineScanner labels;
  KeyDirectiveScanner keys;
};

template <ReadKind KIND>
constexpr bool RUNS_LABELS = KIND != READ_KEYS;
template <ReadKind KIND>
constexpr bool RUNS_KEYS = KIND != READ_LABELS;

template <ReadKind KIND>
void frame_start(Frame& f) {
  tracker_start(f.tracker);
  f.previous = 0;
  if (RUNS_LABELS<KIND>)
    label_line_start(f.labels, KIND == READ_LABELS ? REPEAT_LAST_WINS : REPEAT_COMBINED);
  if (RUNS_KEYS<KIND>) key_directive_start(f.keys);
}

// One byte of the stream through the tracker and the scanners. The two scanners never store on
// the same byte (a label line stores on a line end, a directive on its closing quote), so their
// order does not change the result; it is kept as documented all the same.
template <ReadKind KIND>
inline void frame_step(Frame& f, unsigned b) {
  const SjisState t = tracker_update(f.tracker, b);
  if (RUNS_LABELS<KIND>) label_line_feed(f.labels, b, f.previous, t);
  f.previous = b;
  if (RUNS_KEYS<KIND>) key_directive_feed(f.keys, b, t);
}

// Gathers what the scanners in their present states let the frame pass over; false if some
// scanner needs every byte. Ctrl-Z always ends a skip, since it ends the stream.
template <ReadKind KIND>
inline bool frame_skip(const Frame& f, StopSet& set) {
  int n = 0;
  set.label_lines = false;
  if (RUNS_LABELS<KIND>) {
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
  if (RUNS_KEYS<KIND>) {
    const int k = key_directive_skip(f.keys, set.bytes + n);
    if (k == 0) return false;
    n += k;
  }
  set.bytes[n++] = BYTE_EOF;
  set.count = n;
  return true;
}

// The stream of an open file through the frame: CR removed wherever it stands, Ctrl-Z or the
// end of the file (or a read error) ends it. Whatever a scanner still holds then (a line with no
// line end, an unclosed quote) is dropped.
template <ReadKind KIND, FeedMode MODE>
void read_stream(int file) {
  Frame f;
  frame_start<KIND>(f);
  unsigned char block[PLATFORM_READ_BLOCK];
  for (;;) {
    const int n = platform_read(file, block, PLATFORM_READ_BLOCK);
    if (n <= 0) return;
    const unsigned char* at = block;
    const unsigned char* const end = block + n;
    while (at < end) {
      StopSet stops;
      if (MODE == FEED_SKIPPING && frame_skip<KIND>(f, stops)) {
        at = find_stop(at, end, stops);
        // The tracker comes out right on the stop byte without having seen the skipped ones.
        if (at == end) break;  // the skip goes on into the next block
      }
      const unsigned b = *at++;
      if (b == BYTE_CR) continue;
      if (b == BYTE_EOF) return;
      frame_step<KIND>(f, b);
    }
  }
}

template <ReadKind KIND>
void read_stream(int file, FeedMode mode) {
  if (mode == FEED_SKIPPING) {
    read_stream<KIND, FEED_SKIPPING>(file);
  } else {
    read_stream<KIND, FEED_EVERY_BYTE>(file);
  }
}

}  // namespace

int header_read_file(const char* file_name, ReadKind kind, FeedMode mode) {
  header_clear();
  const int file = platform_open(file_name);
  if (file == PLATFORM_NO_FILE) return 0;
  switch (kind) {
    case READ_BOTH:
      read_stream<READ_BOTH>(file, mode);
      break;
    case READ_LABELS:
      read_stream<READ_LABELS>(file, mode);
      break;
    case READ_KEYS:
      read_stream<READ_KEYS>(file, mode);
      break;
  }
  platform_close(file);
  return 1;
}

}  // namespace vorahead

int header_read(const char* file_name) {
  return vorahead::header_read_file(file_name, vorahead::READ_BOTH, vorahead::FEED_SKIPPING);
}

int header_read_labels(const char* file_name) {
  return vorahead::header_read_file(file_name, vorahead::READ_LABELS, vorahead::FEED_SKIPPING);
}

int header_read_keys(const char* file_name) {
  return vorahead::header_read_file(file_name, vorahead::READ_KEYS, vorahead::FEED_SKIPPING);
}
