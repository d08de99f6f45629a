// Recognises label lines: optional blanks, ";" or "!", a field's Japanese label, the
// full-width colon and the value, up to the line end.
#ifndef VORAHEAD_HEADER_LABEL_LINE_SCANNER_H
#define VORAHEAD_HEADER_LABEL_LINE_SCANNER_H

#include "header/double_byte_tracker.h"
#include "header/header.h"
#include "header/value_buffer.h"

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
  unsigned char label[LABEL_TEXT_MAX + 1];
  int label_length;
  ValueBuffer value;
};

void label_line_start(LabelLineScanner& scanner, RepeatRule rule);
// b: current byte, p: previous byte, t: tracker state of b.
void label_line_feed(LabelLineScanner& scanner, unsigned b, unsigned p, SjisState t);
// SKIP_NONE, or the byte that can next change the scanner's state.
int label_line_skip_until(const LabelLineScanner& scanner);

#endif
