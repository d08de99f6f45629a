#include "header/reader.h"

#include "header/double_byte_tracker.h"
#include "header/field_store.h"
#include "header/key_directive_scanner.h"
#include "header/label_line_scanner.h"
#include "header/scanner_skip.h"
#include "header/stop_search.h"
#include "platform/file.h"

#include <new>

namespace vorahead {
namespace {

// The state of one read, kept between the pieces of its input: a named file's blocks, the
// caller's pieces, or one piece of bytes in memory. Which scanners run is a template argument
// of the loop, so each of the three readers gets a loop of its own with no test of the
// reader's kind per byte.
struct Frame {
  DoubleByteTracker tracker;
  unsigned previous;  // the last byte of the stream, whatever its class
  LabelLineScanner labels;
  KeyDirectiveScanner keys;
  ReadKind kind;
  FeedMode mode;
  int vectors;  // as header_read_file takes it
  bool ended;   // a Ctrl-Z, or the end of the input: nothing more is read
};

static_assert(sizeof(Frame) <= HEADER_FEED_SIZE, "HeaderFeed too small for the frame");
static_assert(alignof(Frame) <= alignof(HeaderFeed), "HeaderFeed aligned too loosely");

template <ReadKind KIND>
constexpr bool RUNS_LABELS = KIND != READ_KEYS;
template <ReadKind KIND>
constexpr bool RUNS_KEYS = KIND != READ_LABELS;

// Empties the store and readies the frame to read into it.
void frame_start(Frame& f, HeaderStore& store, ReadKind kind, FeedMode mode) {
  header_store_clear(&store);
  tracker_start(f.tracker);
  f.previous = 0;
  f.kind = kind;
  f.mode = mode;
  f.vectors = VECTORS_WIDEST;
  f.ended = false;
  // Both scanners are started whatever the kind, so the frame never holds an unset pointer.
  label_line_start(f.labels, kind == READ_LABELS ? REPEAT_LAST_WINS : REPEAT_COMBINED, store);
  key_directive_start(f.keys, store);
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
  stop_set_start(set, false);
  if (RUNS_LABELS<KIND>) {
    switch (label_line_skip(f.labels)) {
      case LINE_SKIP_NONE:
        return false;
      case LINE_SKIP_TO_LINE_END:
        stop_set_add(set, BYTE_LF);
        break;
      case LINE_SKIP_TO_LABEL_LINE:
        set.label_lines = true;
        break;
    }
  }
  if (RUNS_KEYS<KIND> && !key_directive_skip(f.keys, set)) return false;
  stop_set_add(set, BYTE_EOF);
  return true;
}

// After blanks [from, to) that the frame passed over (fillers and full-width spaces; a CR among
// them is removed from the stream all the same): the last byte and the tracker as feeding them
// leaves them. A 0x40 among them is a full-width space's trail.
inline void frame_past_blanks(Frame& f, const unsigned char* from, const unsigned char* to) {
  const unsigned char* last = to;
  while (last > from && last[-1] == BYTE_CR) --last;
  if (last == from) return;
  f.previous = last[-1];
  f.tracker.state = last[-1] == FULL_WIDTH_SPACE_TRAIL ? SJIS_TRAIL : SJIS_SINGLE;
}

// A label line's blanks, label, colon and the blanks after it at once (see
// label_line_take_label); returns where the frame goes on.
template <ReadKind KIND>
inline const unsigned char* frame_label(Frame& f, const unsigned char* at,
                                        const unsigned char* end) {
  // Blanks and the label's characters change no key directive state but a quoted value that
  // takes them: the scanner passes over blanks and double-byte characters waiting for a name
  // or in one. The label scanner passes over blanks before and inside a label, and after its
  // colon. The first byte must open a character.
  if (f.tracker.state == SJIS_LEAD) return at;
  if (RUNS_KEYS<KIND> && key_directive_run(f.keys, 0) == RUN_APPEND) return at;
  // Blanks are passed over up to the piece's last byte, which the frame feeds: it goes on from
  // a byte inside the piece.
  const unsigned char* const label = label_line_skip_blanks(at, end - 1);
  frame_past_blanks(f, at, label);
  const int taken = label_line_take_label(f.labels, label, end);
  if (taken == 0) return label;
  f.tracker.state = SJIS_TRAIL;  // the colon's second byte
  f.previous = label[taken - 1];
  const unsigned char* const gap = label + taken;
  const unsigned char* const value = label_line_skip_gap(gap, end - 1);
  frame_past_blanks(f, gap, value);
  label_line_open_value(f.labels, value, end);
  return value;
}

// After a run that ends at `run`, with the CRs there up to `next`: the stream removes them,
// and the byte after them may pair with the run's last byte, so the tracker must know whether
// that byte leaves a lead open. It can only if it is a lead byte itself; then the tracker goes
// over the lead bytes that end the run. After any other byte no pair is open, whatever came
// before it, so the tracker starts there as after a character by itself (or, where every byte
// of the run is a lead byte, from where the run began). Any other byte after a run, and a byte
// after its CRs that is neither a lead nor a trail (one below 0x40, as the LF of a CR LF), is a
// character by itself whatever the tracker holds, and leaves it so: then the tracker is not
// looked at. A lead that is no trail (0x7F, 0xFD to 0xFF) is not such a byte: it abandons an
// open lead, and opens one after any other byte.
inline void frame_after_run(Frame& f, const unsigned char* at, const unsigned char* run,
                            const unsigned char* next) {
  static_assert(SJIS_TRAIL_LOW_FIRST <= SJIS_LEAD_LOW_FIRST, "no byte below 0x40 is a lead");
  f.previous = run[-1];
  if (*run != BYTE_CR || (*next != BYTE_CR && *next < SJIS_TRAIL_LOW_FIRST)) return;
  const unsigned char* b = run;
  while (b > at && sjis_is_lead(b[-1])) --b;
  if (b > at) f.tracker.state = SJIS_SINGLE;
  for (; b < run; ++b) tracker_update(f.tracker, *b);
}

// Where some scanner needs every byte: hands the scanners the run (see RunTake) at `at` at once,
// if both take it and it ends inside the piece, or a label and its colon, then the run of its
// value; returns where the frame goes on.
template <ReadKind KIND>
inline const unsigned char* frame_run(Frame& f, const unsigned char* at, const unsigned char* end) {
  if (RUNS_LABELS<KIND> && f.labels.state == LINE_LABEL) {
    // A label taken whole opens its value, whose bytes go on as a run at once: the frame's next
    // step would come back here for them (no scanner passes over a value's bytes).
    const unsigned char* const value = frame_label<KIND>(f, at, end);
    if (value == at || f.labels.state != LINE_VALUE) return value;
    at = value;
  }
  // A byte below 0x20 ends a run anyway: the label reader's run stops at the line end.
  const unsigned stop = RUNS_KEYS<KIND> ? key_directive_run_stop(f.keys) : BYTE_LF;
  if (stop == 0 || (RUNS_LABELS<KIND> && label_line_run(f.labels, 0) == RUN_NONE)) return at;
  // No value takes a run as long as a value: the look ends there, so that bytes fed one by one
  // towards a piece's end are not looked at again and again up to it.
  const unsigned char* const limit = end - at > VALUE_TEXT_MAX ? at + VALUE_TEXT_MAX : end;
  const unsigned char* const run = run_end(at, limit, static_cast<unsigned char>(stop));
  const int length = static_cast<int>(run - at);
  if (run == limit || length == 0) return at;
  const RunTake labels = RUNS_LABELS<KIND> ? label_line_run(f.labels, length) : RUN_PASS;
  const RunTake keys = RUNS_KEYS<KIND> ? key_directive_run(f.keys, length) : RUN_PASS;
  if (labels == RUN_NONE || keys == RUN_NONE) return at;
  if (labels == RUN_APPEND) value_append_run(f.labels.value, at, length);
  if (keys == RUN_APPEND) value_append_run(f.keys.value, at, length);
  // The CRs after the run, which the stream removes, with it: the tracker and the last byte
  // stand as the byte after them finds them. The frame feeds the byte it goes on from, so that
  // stays inside the piece (a CR there is removed by the feed).
  const unsigned char* next = run;
  while (next < end - 1 && *next == BYTE_CR) ++next;
  frame_after_run(f, at, run, next);
  return next;
}

#ifdef VORAHEAD_STOP_SEARCH_VECTORS
// Whether only the key scanner can change with the bytes up to the next line end: the label
// scanner is passing over its line (or does not run), and only the line end changes it.
template <ReadKind KIND>
inline bool frame_keys_alone(const Frame& f) {
  return RUNS_KEYS<KIND> && (!RUNS_LABELS<KIND> || f.labels.state == LINE_SKIP);
}

static_assert(KEY_BITS_WIDTH == STOP_WINDOW, "the key scanner's walk takes a window's bits");

// The walk goes on into a window that holds one of these, whatever the key scanner's state:
// asking for the bytes that state stops at alone (an asterisk when idle, the closing quote in a
// value, ...) is a branch on the state, which each window's bytes decide, and it goes wrong
// often where directives are thick. In a window with none of the bytes its state stops at, the
// walk leaves the scanner as it was, as a search over it would.
constexpr unsigned char WALK_CLASSES = CLASS_STAR | CLASS_DOUBLE_QUOTE | CLASS_SINGLE_QUOTE;

// The line ends of the kept window at which the label scanner passing over its line may start
// another: those after which label_line_may_start, and the last one if its blanks run on into
// the next window, whose search decides. The others the walk passes over with the scanner as it
// is, since it is passing over their lines too. Without the window's line bits, every line end.
// A line start's line end is the last one before it: only blanks stand between (where there is
// none, its blanks run on from the window before, and the walk did not come on so far).
inline WindowBits frame_window_line_ends(const StopWindow& w) {
  const WindowBits line_ends = w.class_bits[INDEX_LF];
  if (!w.has_lines) return line_ends;
  WindowBits ends = 0;
  for (WindowBits starts = w.line_starts; starts != 0; starts &= starts - 1) {
    const WindowBits before = line_ends & ((starts & (0 - starts)) - 1);
    if (before != 0) ends |= 1ULL << key_bits_last(before);
  }
  if (w.carry_out != CARRY_NONE && line_ends != 0) ends |= 1ULL << key_bits_last(line_ends);
  return ends;
}

// What the walk knows of the lead bytes of a window it went through from `from`: enough to set the
// tracker on any byte of it.
struct WalkedLeads {
  WindowBits leads;        // the bytes that open a pair, from `from` on
  WindowBits lead_before;  // 1 where the byte before the window's first opens a pair
  int from;
};

// The tracker and the last byte on the byte before `stop` of the window at `base`, from whether
// the byte before that opened a pair; set only where the walk leaves, not in every window.
inline void frame_after_walk(Frame& f, const WalkedLeads& walked, const unsigned char* base,
                             int stop) {
  const bool after_lead =
      stop - 2 >= walked.from ? (walked.leads >> (stop - 2) & 1) != 0 : walked.lead_before != 0;
  f.tracker.state = after_lead ? SJIS_LEAD : SJIS_SINGLE;
  tracker_update(f.tracker, base[stop - 1]);
  f.previous = base[stop - 1];
}

// A value for a field that the walk opened at `at`, in the window at `base`, with its closing
// quote in the window and only bytes from 0x20 up before it (a value takes no control byte):
// the value's bytes as a run and its quote, which stores it, through the key scanner. The label
// scanner is passing over its line, and no byte of the run is a line end. Returns the byte after
// the quote, or `at` where the value goes on past the window or holds a control byte.
inline int frame_value_in_window(Frame& f, const unsigned char* base, int at) {
  const unsigned char quote = f.keys.quote;
  const unsigned char* const run = run_end(base + at, base + STOP_WINDOW, quote);
  if (run == base + STOP_WINDOW || *run != quote) return at;
  const int length = static_cast<int>(run - (base + at));
  if (key_directive_run(f.keys, length) != RUN_APPEND) return at;
  value_append_run(f.keys.value, base + at, length);
  key_directive_feed(f.keys, quote, SJIS_SINGLE);
  f.tracker.state = SJIS_SINGLE;
  f.previous = quote;
  return at + length + 1;
}

// While frame_keys_alone, from `at` in the kept window, where a character begins: a stop byte
// after a skip (below 0x40, no lead's trail), or see frame_name. Feeds the key scanner from the
// bits of that window, with no new search (see key_directive_stretch), and of the windows after it
// while the scanner can pass over bytes. Directives may be thick enough to stop every few bytes,
// and most are for no field. The windows' bits say which of the bytes from `at` on open a pair,
// so which letters are characters by themselves. It leaves to the frame Ctrl-Z, a CR after a
// lead byte (the lead pairs with the byte after the CR) and, where labels are read, the line end
// at which a label line may start. Returns where the frame goes on, `at` if it fed nothing.
// NAME: `at` is a directive's name after an asterisk that the frame fed (one at a line's start,
// as in headers). Such a name is mostly a field's key, and the window at once would decline it
// only after working out all its latches, so the walk takes it straight away, in the kept
// window alone; where it reaches the window's end, the frame comes back for the next.
template <class V, bool LINES, bool NAME>
inline const unsigned char* frame_window_keys(Frame& f, StopCursor& cursor,
                                              const unsigned char* at) {
  StopWindow& w = cursor.window;
  if (!w.has_keys) {
    w.keys = window_key_bits<V>(w.base);
    w.has_keys = true;
  }
  int from = static_cast<int>(at - w.base);
  WindowBits lead_before = 0;       // 1 where the byte before the window's first opens a pair
  WalkedLeads walked = {0, 0, -1};  // the window before, once the walk went through one
  for (;;) {
    const KeyWindowBits& k = w.keys;
    // A byte after a lead opens no pair, and a letter there is its trail.
    const WindowBits leads = window_lead_bytes(k.leads & key_bits_from(from) & ~lead_before);
    const WindowBits after_leads = leads << 1 | lead_before;
    const WindowBits* const classes = w.class_bits;
    const WindowBits ends =
        (classes[INDEX_EOF] | (k.crs & after_leads) | (LINES ? frame_window_line_ends(w) : 0)) &
        key_bits_from(from);
    const int end = ends != 0 ? __builtin_ctzll(ends) : STOP_WINDOW;
    const WindowBits within = ~key_bits_from(end);
    const KeyStretchBits bits = {classes[INDEX_STAR] & within,
                                 classes[INDEX_DOUBLE_QUOTE] & within,
                                 classes[INDEX_SINGLE_QUOTE] & within,
                                 (k.names_low | (k.names_high & ~after_leads)) & within,
                                 k.key_firsts,
                                 k.key_seconds,
                                 k.key_pairs};
    const int stop = NAME ? key_directive_stretch_walk(f.keys, w.base, bits, from, end)
                          : key_directive_stretch(f.keys, w.base, bits, from, end);
    if (stop == from) {
      // Nothing fed in this window: the tracker is left on the end of the one before, if any.
      if (walked.from >= 0) frame_after_walk(f, walked, w.base - STOP_WINDOW, STOP_WINDOW);
      return w.base + stop;
    }
    walked = {leads, lead_before, from};
    // On into the next window while the scanner passes over bytes (anywhere but in a value for
    // a field, which needs every byte) and that window holds an asterisk or a quote.
    if (NAME || stop < STOP_WINDOW || key_directive_takes_value(f.keys) ||
        !window_next<V>(cursor, WALK_CLASSES)) {
      // A value for a field that the walk opened: where it closes in this window, it is taken
      // here, which saves the frame's steps for its run and its quote (see frame_run).
      if (stop < end && key_directive_takes_value(f.keys)) {
        const int close = frame_value_in_window(f, w.base, stop);
        if (close > stop) return w.base + close;
      }
      frame_after_walk(f, walked, w.base, stop);
      return w.base + stop;
    }
    lead_before = leads >> (STOP_WINDOW - 1);
    from = 0;
  }
}

// The walk with each kind of vectors, with everything it calls made part of it but the key
// scanner's step: the next window's bits come with no call.
template <bool LINES, bool NAME>
__attribute__((flatten)) const unsigned char* frame_window_keys_base(Frame& f, StopCursor& cursor,
                                                                     const unsigned char* at) {
  return frame_window_keys<BaseVectors, LINES, NAME>(f, cursor, at);
}

#ifdef VORAHEAD_STOP_SEARCH_AVX2
template <bool LINES, bool NAME>
VORAHEAD_AVX2 __attribute__((flatten)) const unsigned char* frame_window_keys_avx2(
    Frame& f, StopCursor& cursor, const unsigned char* at) {
  return frame_window_keys<Avx2, LINES, NAME>(f, cursor, at);
}

template <bool LINES, bool NAME>
VORAHEAD_AVX512 __attribute__((flatten)) const unsigned char* frame_window_keys_avx512(
    Frame& f, StopCursor& cursor, const unsigned char* at) {
  return frame_window_keys<Avx512, LINES, NAME>(f, cursor, at);
}
#endif

// The walk with the cursor's vectors.
template <bool LINES, bool NAME>
inline const unsigned char* frame_window_keys(Frame& f, StopCursor& cursor,
                                              const unsigned char* at) {
#ifdef VORAHEAD_STOP_SEARCH_AVX2
  if (cursor.kind == VECTOR_AVX512) return frame_window_keys_avx512<LINES, NAME>(f, cursor, at);
  if (cursor.kind == VECTOR_AVX2) return frame_window_keys_avx2<LINES, NAME>(f, cursor, at);
#endif
  return frame_window_keys_base<LINES, NAME>(f, cursor, at);
}
#endif

// After a skip that stopped at `at`: where the frame goes on, past whatever the key scanner
// took from the window there; `at` if it took nothing. A stop at a line end (where a label line
// may begin) or at Ctrl-Z is left to the frame at once: the walk would stop there too, after
// making the window's key bits for nothing.
template <ReadKind KIND>
inline const unsigned char* frame_after_stop(Frame& f, StopCursor& cursor,
                                             const unsigned char* at) {
#ifdef VORAHEAD_STOP_SEARCH_VECTORS
  if (*at != BYTE_LF && *at != BYTE_EOF && frame_keys_alone<KIND>(f) &&
      window_holds(cursor.window, at))
    return frame_window_keys<RUNS_LABELS<KIND>, false>(f, cursor, at);
#else
  (void)f;
  (void)cursor;
#endif
  return at;
}

// Where no skip can start because the key scanner waits for a name or collects one that begins
// a key: the walk from a window's bits takes the name, as after a stop, if the byte before opens
// no pair (the walk takes `at` to begin a character). The window is the kept one if it holds
// `at`, else the one from `at`. Directives at the starts of lines come here, after their
// asterisk was fed: with the asterisk the stream's last byte, the name goes straight to the
// walk from directive to directive (see NAME at frame_window_keys).
template <ReadKind KIND>
inline const unsigned char* frame_name(Frame& f, StopCursor& cursor, const unsigned char* at) {
#ifdef VORAHEAD_STOP_SEARCH_VECTORS
  if (frame_keys_alone<KIND>(f) && key_directive_name_pending(f.keys) &&
      f.tracker.state != SJIS_LEAD &&
      (window_holds(cursor.window, at) || window_begin(cursor, at))) {
    if (f.previous == BYTE_STAR) return frame_window_keys<RUNS_LABELS<KIND>, true>(f, cursor, at);
    return frame_window_keys<RUNS_LABELS<KIND>, false>(f, cursor, at);
  }
#else
  (void)f;
  (void)cursor;
#endif
  return at;
}

// The next piece of the stream through the frame: CR removed wherever it stands, Ctrl-Z ends
// the stream. A skip that reaches the piece's end goes on in the next piece: the scanners'
// states say what may be passed over, and those are kept. Where a look past a line end meets
// the piece's end, the line counts as one that may be a label line, so a cut there only costs
// a stop.
template <ReadKind KIND, FeedMode MODE>
void frame_feed(Frame& f, const unsigned char* at, const unsigned char* const end) {
  StopCursor cursor;
#ifdef VORAHEAD_STOP_SEARCH_VECTORS
  if (f.vectors != VECTORS_WIDEST) {
    stop_cursor_start(cursor, static_cast<VectorKind>(f.vectors), at, end);
  } else {
    stop_cursor_start(cursor, at, end);
  }
#else
  stop_cursor_start(cursor, at, end);
#endif
  while (at < end) {
    StopSet stops;
    if (MODE == FEED_SKIPPING) {
      if (frame_skip<KIND>(f, stops)) {
        at = find_stop(cursor, at, stops);
        // The tracker comes out right on the stop byte without having seen the skipped ones.
        if (at == end) return;
        const unsigned char* const next = frame_after_stop<KIND>(f, cursor, at);
        if (next != at) {
          at = next;
          continue;
        }
      } else {
        const unsigned char* const next = frame_name<KIND>(f, cursor, at);
        if (next != at) {
          at = next;
          continue;
        }
        at = frame_run<KIND>(f, at, end);
      }
    }
    const unsigned b = *at++;
    if (b == BYTE_CR) continue;
    if (b == BYTE_EOF) {
      f.ended = true;
      return;
    }
    frame_step<KIND>(f, b);
  }
}

template <ReadKind KIND>
void frame_feed(Frame& f, const unsigned char* at, const unsigned char* end) {
  if (f.mode == FEED_SKIPPING) {
    frame_feed<KIND, FEED_SKIPPING>(f, at, end);
  } else {
    frame_feed<KIND, FEED_EVERY_BYTE>(f, at, end);
  }
}

void frame_feed(Frame& f, const unsigned char* at, const unsigned char* end) {
  if (f.ended) return;
  switch (f.kind) {
    case READ_BOTH:
      frame_feed<READ_BOTH>(f, at, end);
      break;
    case READ_LABELS:
      frame_feed<READ_LABELS>(f, at, end);
      break;
    case READ_KEYS:
      frame_feed<READ_KEYS>(f, at, end);
      break;
  }
}

// Whatever a scanner still holds at the end (a line with no line end, an unclosed quote) is
// dropped: nothing is stored then, and nothing more is read.
void frame_finish(Frame& f) { f.ended = true; }

// The frame a feed holds, made in its buffer by header_feed_start.
Frame& feed_frame(HeaderFeed& feed) { return *std::launder(reinterpret_cast<Frame*>(feed.opaque)); }

}  // namespace

int header_read_file(HeaderStore& store, const char* file_name, ReadKind kind, FeedMode mode,
                     int vectors) {
  Frame f;
  frame_start(f, store, kind, mode);
  f.vectors = vectors;
  PlatformFile file;
  if (file_name == nullptr || !platform_open(file_name, file)) return 0;
  unsigned char block[PLATFORM_READ_BLOCK];
  while (!f.ended) {
    const int n = platform_read(file, block, PLATFORM_READ_BLOCK);
    if (n <= 0) break;  // the end of the file, or a read error, ends the stream
    frame_feed(f, block, block + n);
  }
  frame_finish(f);
  platform_close(file);
  return 1;
}

int header_read_file(const char* file_name, ReadKind kind, FeedMode mode, int vectors) {
  return header_read_file(store_default(), file_name, kind, mode, vectors);
}

void header_feed_start_mode(HeaderFeed& feed, HeaderStore& store, ReadKind kind, FeedMode mode) {
  Frame* f = new (feed.opaque) Frame;
  frame_start(*f, store, kind, mode);
}

}  // namespace vorahead

using vorahead::FEED_SKIPPING;

int header_read(const char* file_name) {
  return vorahead::header_read_file(file_name, vorahead::READ_BOTH, FEED_SKIPPING);
}

int header_read_labels(const char* file_name) {
  return vorahead::header_read_file(file_name, vorahead::READ_LABELS, FEED_SKIPPING);
}

int header_read_keys(const char* file_name) {
  return vorahead::header_read_file(file_name, vorahead::READ_KEYS, FEED_SKIPPING);
}

int header_store_read(HeaderStore* store, const char* file_name, HeaderReadKind kind) {
  return vorahead::header_read_file(*store, file_name, static_cast<vorahead::ReadKind>(kind),
                                    FEED_SKIPPING);
}

void header_store_read_bytes(HeaderStore* store, const void* bytes, size_t length,
                             HeaderReadKind kind) {
  HeaderFeed feed;
  header_feed_start(&feed, store, kind);
  header_feed(&feed, bytes, length);
  header_feed_finish(&feed);
}

void header_feed_start(HeaderFeed* feed, HeaderStore* store, HeaderReadKind kind) {
  vorahead::header_feed_start_mode(*feed, *store, static_cast<vorahead::ReadKind>(kind),
                                   FEED_SKIPPING);
}

void header_feed(HeaderFeed* feed, const void* bytes, size_t length) {
  if (length == 0) return;
  const auto* at = static_cast<const unsigned char*>(bytes);
  vorahead::frame_feed(vorahead::feed_frame(*feed), at, at + length);
}

void header_feed_finish(HeaderFeed* feed) { vorahead::frame_finish(vorahead::feed_frame(*feed)); }
