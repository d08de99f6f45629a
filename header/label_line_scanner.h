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

// Whether a line can still be a label line, as far as its first characters tell. A label may
// be preceded and split by fillers and full-width spaces, which LINE_LABEL ignores; past them
// come its double-byte characters, then the colon. A line can store nothing if that first
// character begins no field's label, nor the second one (when the first was not the whole
// label) goes on with it; a line whose colon comes first, or after a label of no field, stores
// nothing either; nor one that reaches a single byte that is no filler (LINE_SKIP) or its line
// end first. Where what follows is not known (the piece ends, or a lead byte is followed by a
// CR or another byte that cannot be a trail) the line counts as one that can.

// Past the single bytes for which `blank` holds and the full-width spaces, from `at`.
template <class Blank>
inline const unsigned char* label_line_skip(const unsigned char* at, const unsigned char* end,
                                            Blank blank) {
  for (;;) {
    while (at < end && blank(*at)) ++at;
    if (end - at < 2 || !label_line_is_pair(at[0], at[1], FULL_WIDTH_SPACE_TRAIL)) return at;
    at += 2;
  }
}

// Past the fillers and full-width spaces at `at`, up to the line end.
inline const unsigned char* label_line_skip_blanks(const unsigned char* at,
                                                   const unsigned char* end) {
  return label_line_skip(at, end,
                         [](unsigned b) { return b != BYTE_LF && label_line_is_filler(b); });
}

// Past the spaces, tabs and full-width spaces after a label's colon (CR among them, which the
// stream removes), which LINE_GAP passes over, up to the value's first byte.
inline const unsigned char* label_line_skip_gap(const unsigned char* at, const unsigned char* end) {
  return label_line_skip(
      at, end, [](unsigned b) { return b == BYTE_SPACE || b == BYTE_TAB || b == BYTE_CR; });
}

// label_line_may_begin one character at a time, as LINE_LABEL collects the label: looks no
// further than the line end, so every byte is looked at once for all the line ends.
inline bool label_line_may_begin_walk(const unsigned char* at, const unsigned char* end) {
  unsigned rows = FIELD_ALL_ROWS;
  for (int length = 0;; length += 2) {
    at = label_line_skip_blanks(at, end);
    if (at == end) return true;
    if (!sjis_is_lead(*at)) return false;  // LINE_SKIP, or the line end
    if (at + 1 == end || !sjis_is_trail(at[1])) return true;
    if (label_line_is_pair(at[0], at[1], FULL_WIDTH_COLON_TRAIL))
      return field_label_of_length(rows, length) >= 0;
    // A character past LABEL_TEXT_MAX is in no field's label: rows comes out 0.
    rows = field_label_rows(rows, length, at[0], at[1]);
    if (rows == 0) return false;
    at += 2;
  }
}

enum LabelCompare : unsigned char { COMPARE_NO = 0, COMPARE_YES = 1, COMPARE_UNSURE = 2 };

struct LabelMatch {
  LabelCompare verdict;
  // COMPARE_YES: the line's label in bytes, and its field's bit: of the fields whose label
  // begins with it, as LINE_LABEL leaves them at the colon, the one its length picks at the
  // line end.
  int length;
  unsigned rows;
};

// label_line_may_begin where the line's label stands with no blank in it: the line's first
// LABEL_COLON_SPAN bytes against each label (and colon) that begins with its first character,
// eight bytes at a time. Where a label and the line part, every byte before is the label's, so
// that is where a character of the line begins: one that is a blank, a CR, or a lead without a
// trail leaves the answer to the walk; any other is no character of that label.
inline LabelMatch label_line_match(const unsigned char* at, const unsigned char* end) {
  LabelMatch match = {COMPARE_UNSURE, 0, 0};
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  if (end - at < LABEL_COLON_SPAN) return match;
  const LabelColons& labels = FIELD_LABEL_COLONS;
  const unsigned rows = field_label_rows(FIELD_ALL_ROWS, 0, at[0], at[1]);
  if (rows == 0) return match;  // a full-width space, or a lead with no trail
  constexpr int WORDS = LABEL_COLON_SPAN / 8;
  unsigned long long line[WORDS];
  __builtin_memcpy(line, at, sizeof line);
  match.verdict = COMPARE_NO;
  for (unsigned r = rows; r != 0; r &= r - 1) {
    const int field = __builtin_ctz(r);
    unsigned long long label[WORDS];
    __builtin_memcpy(label, labels.bytes[field], sizeof label);
    int parted = LABEL_COLON_SPAN;
    for (int w = WORDS - 1; w >= 0; --w) {
      const unsigned long long differ = line[w] ^ label[w];
      if (differ != 0) parted = 8 * w + __builtin_ctzll(differ) / 8;
    }
    if (parted >= labels.length[field]) {
      // The label and its colon, with nothing between: no other label can leave it unsure.
      // Labels are unique, so no other field has it whole.
      match.verdict = COMPARE_YES;
      match.length = labels.length[field] - 2;
      match.rows = 1U << field;
    } else {
      // Tested without a branch on each part: the bytes after a label's first characters in
      // prose cannot be foreseen.
      const unsigned char* c = at + (parted & ~1);
      const auto bit = [](bool b) { return static_cast<unsigned>(b); };
      const unsigned blank = bit(label_line_is_filler(c[0])) |
                             (bit(c[0] == FULL_WIDTH_LEAD) & bit(c[1] == FULL_WIDTH_SPACE_TRAIL)) |
                             (bit(sjis_is_lead(c[0])) & bit(!sjis_is_trail(c[1])));
      if (blank != 0) return {COMPARE_UNSURE, 0, 0};
    }
  }
#else
  (void)at;
  (void)end;
#endif
  return match;
}

// The line's label and colon at once, where they stand with no blank in them: from LINE_LABEL
// at the label's first character to LINE_GAP, as feeding them would, but that of the rows only
// the label's own field is left, the one the line end picks. Returns how many bytes it took, 0
// if none.
inline int label_line_take_label(LabelLineScanner& s, const unsigned char* at,
                                 const unsigned char* end) {
  if (s.state != LINE_LABEL || s.label_length != 0) return 0;
  const LabelMatch match = label_line_match(at, end);
  if (match.verdict != COMPARE_YES) return 0;
  s.label_rows &= match.rows;
  s.label_length = match.length;
  s.state = LINE_GAP;
  return match.length + 2;
}

// The value's first character at `at`, past the blanks after the colon, as LINE_GAP's feed
// would take it: one by itself above the space, or a pair that is no full-width space. Then the
// scanner goes to LINE_VALUE with the value empty, so that the value's bytes from `at` can go in
// as a run; true if it did. `at` begins a character, before `end`.
inline bool label_line_open_value(LabelLineScanner& s, const unsigned char* at,
                                  const unsigned char* end) {
  if (s.state != LINE_GAP) return false;
  const unsigned b = at[0];
  if (sjis_is_lead(b)) {
    // A lead with no trail after it (a CR between them among them) is left to the feed.
    if (end - at < 2 || !sjis_is_trail(at[1]) ||
        label_line_is_pair(b, at[1], FULL_WIDTH_SPACE_TRAIL))
      return false;
  } else if (b <= BYTE_SPACE) {
    return false;
  }
  s.state = LINE_VALUE;
  value_empty(s.value);
  return true;
}

// The line whose first byte past its blanks is at `at` (before `end`).
inline bool label_line_may_begin(const unsigned char* at, const unsigned char* end) {
  const LabelCompare quick = label_line_match(at, end).verdict;
  if (quick != COMPARE_UNSURE) return quick == COMPARE_YES;
  return label_line_may_begin_walk(at, end);
}

// A quick test for the line whose first byte past its fillers is p, then b, that is true
// wherever label_line_may_begin is: on a lead byte with no trail after it, a full-width space,
// or the start of some field's label. It takes no branch: the search asks it of many lines whose
// answer it cannot foresee, and asks label_line_may_begin only where it is true.
inline bool label_line_pair_may_begin(unsigned p, unsigned b) {
  return (LINE_PAIR_BITS.first[p & 0xFF] & LINE_PAIR_BITS.second[b & 0xFF]) != 0;
}

// Whether the byte at `b` may be a full-width colon's trail: a 0x46 after 0x81, or after a CR,
// which the stream removes (a lead before it pairs with the 0x46).
inline bool label_line_colon_trail_at(const unsigned char* b) {
  return *b == FULL_WIDTH_COLON_TRAIL && (b[-1] == FULL_WIDTH_LEAD || b[-1] == BYTE_CR);
}

// Whether the bytes after `at` up to the line end (the rest of a line whose first byte past its
// blanks is at `at`) may hold a full-width colon, as a line that stores must (see
// label_line_colon_trail_at). A line whose end is not before `end` may. Prose seldom holds a
// colon, so this rules out most of the lines that begin like a label.
inline bool label_line_may_hold_colon(const unsigned char* at, const unsigned char* end) {
  for (const unsigned char* b = at + 1; b < end; ++b) {
    if (*b == BYTE_LF) return false;
    if (label_line_colon_trail_at(b)) return true;
  }
  return true;
}

// The same for a line that starts at `at`. A line that ends among its fillers counts as one
// that cannot: its line end speaks for the next line.
inline bool label_line_may_start(const unsigned char* at, const unsigned char* end) {
  const unsigned char* const first = label_line_skip_blanks(at, end);
  return label_line_may_begin(first, end) && label_line_may_hold_colon(first, end);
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

// How the scanner takes a run (see RunTake) of `length` bytes: a value takes it whole while it
// stays below the byte where a lead would close it.
inline RunTake label_line_run(const LabelLineScanner& s, int length) {
  switch (s.state) {
    case LINE_LABEL:
    case LINE_GAP:
      return RUN_NONE;
    case LINE_VALUE:
      if (value_is_full(s.value)) return RUN_PASS;
      return s.value.length + length <= VALUE_TEXT_MAX - 1 ? RUN_APPEND : RUN_NONE;
    case LINE_SKIP:
      return RUN_PASS;
  }
  return RUN_NONE;
}

}  // namespace vorahead

#endif
