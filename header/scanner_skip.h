// How the scanners tell the reading frame which bytes it may pass over without feeding them.
//
// A skip passes over bytes that cannot change what is stored: bytes that leave a scanner's
// state as it is, and the rest of a line or directive that can no longer store anything (a
// label or key name that begins no field's, a value that is full or belongs to no field). The
// stores after a skip are then the same as after feeding every byte, which the differential
// test checks.
//
// Every byte that ends a skip is below 0x40: it is never part of a double-byte character, so
// the tracker is SJIS_SINGLE on it whatever the skipped bytes were, and the previous byte, which
// the scanners read only with a trail, is not needed either. CR is never a stop: the stream
// removes it, so a lead byte before a CR pairs with the byte after it, skipped or not.
#ifndef VORAHEAD_HEADER_SCANNER_SKIP_H
#define VORAHEAD_HEADER_SCANNER_SKIP_H

namespace vorahead {

constexpr unsigned char BYTE_TAB = 0x09;
constexpr unsigned char BYTE_LF = 0x0A;
constexpr unsigned char BYTE_CR = 0x0D;
constexpr unsigned char BYTE_EOF = 0x1A;  // Ctrl-Z ends the stream
constexpr unsigned char BYTE_SPACE = 0x20;
constexpr unsigned char BYTE_CONTROL_END = 0x20;  // bytes below this are control bytes

// The label-line scanner's answer.
enum LineSkip : unsigned char {
  LINE_SKIP_NONE = 0,          // every byte must be fed
  LINE_SKIP_TO_LINE_END = 1,   // only the next line end matters
  LINE_SKIP_TO_LABEL_LINE = 2  // nothing matters before a line end after which a label line can
                               // begin (see label_line_may_start)
};

// The key-directive scanner answers with up to this many stop bytes.
constexpr int KEY_STOPS_MAX = 3;

// Stop bytes the frame gathers from the scanners: the label scanner's LF, up to KEY_STOPS_MAX
// from the key scanner, and Ctrl-Z.
constexpr int STOP_BYTES_MAX = 1 + KEY_STOPS_MAX + 1;

// The bytes the scanners stop at, one bit each, so that the search knows a set at a glance; a
// set holds no other byte.
constexpr unsigned STOP_AT_LF = 0x08;
constexpr unsigned STOP_AT_EOF = 0x10;
constexpr unsigned STOP_AT_STAR = 0x20;
constexpr unsigned STOP_AT_DOUBLE_QUOTE = 0x40;
constexpr unsigned STOP_AT_SINGLE_QUOTE = 0x80;

constexpr unsigned stop_bit(unsigned b) {
  switch (b) {
    case BYTE_LF:
      return STOP_AT_LF;
    case BYTE_EOF:
      return STOP_AT_EOF;
    case '*':
      return STOP_AT_STAR;
    case '"':
      return STOP_AT_DOUBLE_QUOTE;
    case '\'':
      return STOP_AT_SINGLE_QUOTE;
    default:
      return 0;
  }
}

// Every byte's stop bit, for the search one byte at a time.
struct StopBits {
  unsigned char of[256];
};

constexpr StopBits stop_bits() {
  StopBits t{};
  for (unsigned b = 0; b < 256; ++b) t.of[b] = static_cast<unsigned char>(stop_bit(b));
  return t;
}

inline constexpr StopBits STOP_BITS = stop_bits();

// The bytes a skip ends at. The set is its bytes' stop bits, so that a scanner's answer is a few
// ors and no bytes are stored.
struct StopSet {
  // None of them is a byte a label line may open with (TAB, CR, space, "!", ";"): the scanners
  // never stop at those, and the line rule takes that for granted.
  unsigned bits;     // the bytes' stop bits, ored
  bool label_lines;  // also stop at each LF after which label_line_may_start
};

inline void stop_set_start(StopSet& set, bool label_lines) {
  set.bits = 0;
  set.label_lines = label_lines;
}

// b: one of the bytes above.
inline void stop_set_add(StopSet& set, unsigned char b) { set.bits |= stop_bit(b); }

// Where some scanner needs every byte, the frame may still hand over a run of bytes at once: a
// run is bytes from 0x20 up, up to (not with) the next byte below 0x20 or the key scanner's run
// stop, all inside the piece. The byte after a run is below 0x40, so the tracker comes out
// right on it without having seen the run, unless it is a CR, which the stream removes (see
// frame_run). A scanner's answer for such a run:
enum RunTake : unsigned char {
  RUN_NONE = 0,   // every byte must be fed
  RUN_PASS = 1,   // none of them changes what the scanner holds
  RUN_APPEND = 2  // each is appended to the value, which does not fill up on the way
};

}  // namespace vorahead

#endif
