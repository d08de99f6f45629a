#include "header/label_line_scanner.h"

#include "header/field_store.h"
#include "header/scanner_skip.h"

namespace {

// The full-width colon ends the label; the full-width space is ignored in the label and
// before the value, and trimmed off the value's end.
constexpr unsigned FULL_WIDTH_LEAD = 0x81;
constexpr unsigned FULL_WIDTH_COLON_TRAIL = 0x46;
constexpr unsigned FULL_WIDTH_SPACE_TRAIL = 0x40;

bool is_pair(unsigned p, unsigned b, unsigned trail) { return p == FULL_WIDTH_LEAD && b == trail; }

bool is_line_end(unsigned b) { return b == BYTE_LF || b == BYTE_CR; }

// Single bytes that may stand anywhere before the colon.
bool is_label_filler(unsigned b) {
  return b == BYTE_TAB || b == BYTE_LF || b == BYTE_CR || b == BYTE_SPACE || b == '!' || b == ';';
}

void empty_line(LabelLineScanner& s) {
  s.state = LINE_LABEL;
  s.label_length = 0;
  value_empty(s.value);
}

// Trailing spaces and full-width spaces go. The value never starts with either, since the gap
// skips them, so the trim never empties it.
int trimmed_length(const ValueBuffer& v) {
  int n = v.length;
  for (;;) {
    if (n >= 1 && v.text[n - 1] == BYTE_SPACE) {
      n -= 1;
    } else if (n >= 2 && v.text[n - 2] == FULL_WIDTH_LEAD &&
               v.text[n - 1] == FULL_WIDTH_SPACE_TRAIL) {
      n -= 2;
    } else {
      return n;
    }
  }
}

void end_of_line(const LabelLineScanner& s) {
  int field = field_find_label(s.label, s.label_length);
  if (field < 0) return;
  if (s.rule == REPEAT_COMBINED) {
    switch (store_mark(field)) {
      case SOURCE_NONE:
        break;
      case SOURCE_LABEL_LINE:
        // A second label line makes the field's value doubtful: report it empty.
        store_empty_text(field);
        return;
      case SOURCE_KEY_DIRECTIVE:
        return;  // a key directive always wins
    }
  }
  store_set_field(field, s.value.text, trimmed_length(s.value), SOURCE_LABEL_LINE);
}

void feed_label(LabelLineScanner& s, unsigned b, unsigned p, SjisState t) {
  switch (t) {
    case SJIS_TRAIL:
      if (is_pair(p, b, FULL_WIDTH_COLON_TRAIL)) {
        s.state = LINE_GAP;
      } else if (is_pair(p, b, FULL_WIDTH_SPACE_TRAIL)) {
        // ignored among the label's characters
      } else if (s.label_length + 2 <= LABEL_TEXT_MAX) {
        s.label[s.label_length++] = static_cast<unsigned char>(p);
        s.label[s.label_length++] = static_cast<unsigned char>(b);
      } else {
        s.state = LINE_SKIP;  // one character more than any label holds
      }
      break;
    case SJIS_LEAD:
      break;  // dealt with when its trail arrives
    case SJIS_SINGLE:
      if (!is_label_filler(b)) s.state = LINE_SKIP;
      break;
  }
}

void feed_gap(LabelLineScanner& s, unsigned b, unsigned p, SjisState t) {
  switch (t) {
    case SJIS_TRAIL:
      if (!is_pair(p, b, FULL_WIDTH_SPACE_TRAIL)) {
        s.state = LINE_VALUE;
        s.value.text[0] = static_cast<unsigned char>(p);
        s.value.text[1] = static_cast<unsigned char>(b);
        s.value.length = 2;
      }
      break;
    case SJIS_LEAD:
      break;
    case SJIS_SINGLE:
      if (b > BYTE_SPACE) {  // blanks and control bytes before the value are skipped
        s.state = LINE_VALUE;
        s.value.text[0] = static_cast<unsigned char>(b);
        s.value.length = 1;
      }
      break;
  }
}

void feed_value(LabelLineScanner& s, unsigned b, SjisState t) {
  if (is_line_end(b)) {
    end_of_line(s);
  } else if (b >= BYTE_CONTROL_END) {
    value_append(s.value, b, t);  // control bytes, tabs among them, are dropped
  }
}

}  // namespace

void label_line_start(LabelLineScanner& scanner, RepeatRule rule) {
  scanner.rule = rule;
  empty_line(scanner);
}

void label_line_feed(LabelLineScanner& s, unsigned b, unsigned p, SjisState t) {
  switch (s.state) {
    case LINE_LABEL:
      feed_label(s, b, p, t);
      break;
    case LINE_GAP:
      feed_gap(s, b, p, t);
      break;
    case LINE_VALUE:
      feed_value(s, b, t);
      break;
    case LINE_SKIP:
      break;
  }
  if (is_line_end(b)) empty_line(s);
}

int label_line_skip_until(const LabelLineScanner& s) {
  switch (s.state) {
    case LINE_LABEL:
    case LINE_GAP:
      return SKIP_NONE;  // every byte can decide the line
    case LINE_VALUE:
      // A full value takes nothing more; only the line end matters (CR never reaches here).
      return value_is_full(s.value) ? BYTE_LF : SKIP_NONE;
    case LINE_SKIP:
      return BYTE_LF;
  }
  return SKIP_NONE;
}
