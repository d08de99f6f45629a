// Recognises label lines: optional blanks, ";" or "!", a field's Japanese label, the
// full-width colon and the value, up to the line end.
//
// The per-byte feed and the skip rule are inline here, so that the reading frame's loop is one
// piece of code; the end-of-line step, which runs once a line, is in the .cpp.
#ifndef VORAHEAD_HEADER_LABEL_LINE_SCANNER_H
#define VORAHEAD_HEADER_LABEL_LINE_SCANNER_H

#include "header/double_byte_tracker.h"
#include "header/field_store.h"
#include "header/header.h"
#include "header/scanner_skip.h"
#include "header/value_buffer.h"

namespace vorahead {

enum LineState : unsigned char {
  LINE_LABEL = 0,  // start of a line, collecting the label
  LINE_GAP = 1,    // after the colon, skipping blanks before the value
  LINE_VALUE = 2,  // collecting the value
  LINE_SKIP = 3    // not a label line; ignored to its end
};

// What a second label line for an already-set field does.
enum RepeatRule : unsigned char {
  REPEAT_COMBINED = 0,  // header_read: empty a label-line value, leave a key directive's alone
  REPEAT_LAST_WINS = 1  // header_read_labels: the last line wins
};

struct LabelLineScanner {
  LineState state;
  RepeatRule rule;
  HeaderStore* store;  // where a line's value goes
  // The label is kept as what matching needs of it: its length in bytes (at most
  // LABEL_TEXT_MAX) and the fields whose label it begins, one bit a field.
  int label_length;
  unsigned label_rows;
  ValueBuffer value;
};

// The full-width colon (0x81 0x46) ends the label; the full-width space (0x81 0x40) is ignored
// in the label and before the value, and trimmed off the value's end.
constexpr unsigned FULL_WIDTH_LEAD = 0x81;
constexpr unsigned FULL_WIDTH_COLON_TRAIL = 0x46;
constexpr unsigned FULL_WIDTH_SPACE_TRAIL = 0x40;

void label_line_start(LabelLineScanner& scanner, RepeatRule rule, HeaderStore& store);
// The end-of-line step of a line that reached its value: match the label, apply the repeat
// rule, trim and store.
void label_line_store(const LabelLineScanner& scanner);

inline bool label_line_is_end(unsigned b) { return b == BYTE_LF || b == BYTE_CR; }

// Single bytes that may stand anywhere before the colon.
constexpr bool label_line_is_filler(unsigned b) {
  return b == BYTE_TAB || b == BYTE_LF || b == BYTE_CR || b == BYTE_SPACE || b == '!' || b == ';';
}

inline bool label_line_is_pair(unsigned p, unsigned b, unsigned trail) {
  return p == FULL_WIDTH_LEAD && b == trail;
}

// True if a line whose first byte past its fillers is at `at` (before `end`) can still be a
// label line: it begins with a double-byte character that is the colon, a full-width space, or
// the start of some field's label. Any other first character leaves the line in LINE_SKIP, or
// with a label no field's label starts with, so it can store nothing. Where the pair is not
// known (the piece ends, or a CR stands inside it) the line counts as one that can.
// The same for the pair (p, b), worked out without a branch: the search asks it of many lines
// whose answer it cannot foresee.
inline bool label_line_pair_may_begin(unsigned p, unsigned b) {
  const bool full_width =
      (p == FULL_WIDTH_LEAD) & ((b == FULL_WIDTH_COLON_TRAIL) | (b == FULL_WIDTH_SPACE_TRAIL));
  // The tracker's table says lead and trail without comparisons.
  const bool lead = SJIS_TRANSITIONS.next[0][p & 0xFF] == SJIS_LEAD;
  const bool trail = SJIS_TRANSITIONS.next[1][b & 0xFF] == SJIS_TRAIL;
  return lead & (!trail | full_width | (field_label_first_rows(p, b) != 0));
}

inline bool label_line_may_begin(const unsigned char* at, const unsigned char* end) {
  if (at + 1 == end) return sjis_is_lead(*at);
  return label_line_pair_may_begin(at[0], at[1]);
}

// The same for a line that starts at `at`, past the filler bytes that may open it. A line that
// ends among its fillers counts as one that cannot: its line end speaks for the next line, and
// so no byte is looked at twice. A piece that ends among them counts as one that can.
inline bool label_line_may_start(const unsigned char* at, const unsigned char* end) {
  while (at < end && *at != BYTE_LF && label_line_is_filler(*at)) ++at;
  return at == end || label_line_may_begin(at, end);
}

inline void label_line_empty(LabelLineScanner& s) {
  s.state = LINE_LABEL;
  s.label_length = 0;
  s.label_rows = FIELD_ALL_ROWS;
  value_empty(s.value);
}

// b: current byte, p: previous byte, t: tracker state of b.
inline void label_line_feed(LabelLineScanner& s, unsigned b, unsigned p, SjisState t) {
  switch (s.state) {
    case LINE_LABEL:
      if (t == SJIS_TRAIL) {
        if (label_line_is_pair(p, b, FULL_WIDTH_COLON_TRAIL)) {
          s.state = LINE_GAP;
        } else if (label_line_is_pair(p, b, FULL_WIDTH_SPACE_TRAIL)) {
          // ignored among the label's characters
        } else if (s.label_length + 2 <= LABEL_TEXT_MAX) {
          s.label_rows = field_label_rows(s.label_rows, s.label_length, p, b);
          s.label_length += 2;
        } else {
          s.state = LINE_SKIP;  // one character more than any label holds
        }
      } else if (t == SJIS_SINGLE && !label_line_is_filler(b)) {
        s.state = LINE_SKIP;
      }
      // A lead byte waits for its trail.
      break;
    case LINE_GAP:
      if (t == SJIS_TRAIL) {
        if (!label_line_is_pair(p, b, FULL_WIDTH_SPACE_TRAIL)) {
          s.state = LINE_VALUE;
          s.value.text[0] = static_cast<unsigned char>(p);
          s.value.text[1] = static_cast<unsigned char>(b);
          s.value.length = 2;
        }
      } else if (t == SJIS_SINGLE && b > BYTE_SPACE) {
        // Blanks and control bytes before the value are skipped.
        s.state = LINE_VALUE;
        s.value.text[0] = static_cast<unsigned char>(b);
        s.value.length = 1;
      }
      break;
    case LINE_VALUE:
      if (label_line_is_end(b)) {
        label_line_store(s);
      } else if (b >= BYTE_CONTROL_END) {
        value_append(s.value, b, t);  // control bytes, tabs among them, are dropped
      }
      break;
    case LINE_SKIP:
      break;
  }
  if (label_line_is_end(b)) label_line_empty(s);
}

// Which bytes the frame may pass over in the scanner's present state.
inline LineSkip label_line_skip(const LabelLineScanner& s) {
  switch (s.state) {
    case LINE_LABEL:
      // A label that begins no field's label can never match: the line ends storing nothing,
      // which is what LINE_SKIP does too.
      return s.label_rows == 0 ? LINE_SKIP_TO_LABEL_LINE : LINE_SKIP_NONE;
    case LINE_GAP:
      return LINE_SKIP_NONE;  // the value's first byte is still to come
    case LINE_VALUE:
      // A full value takes nothing more; only the line end, which stores it, matters.
      return value_is_full(s.value) ? LINE_SKIP_TO_LINE_END : LINE_SKIP_NONE;
    case LINE_SKIP:
      // Nothing on this line can store; nor on any later line that label_line_may_start
      // rules out.
      return LINE_SKIP_TO_LABEL_LINE;
  }
  return LINE_SKIP_NONE;
}

}  // namespace vorahead

#endif
