#include "header/label_line_scanner.h"

namespace vorahead {

namespace {

// Trailing spaces and full-width spaces go, byte by byte, without re-reading character
// boundaries. The value never starts with either, since the gap skips them, so the trim never
// empties it.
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

}  // namespace

void label_line_start(LabelLineScanner& scanner, RepeatRule rule, HeaderStore& store) {
  scanner.rule = rule;
  scanner.store = &store;
  label_line_empty(scanner);
}

void label_line_store(const LabelLineScanner& s) {
  const int field = field_label_of_length(s.label_rows, s.label_length);
  if (field < 0) return;
  if (s.rule == REPEAT_COMBINED) {
    switch (store_mark(*s.store, field)) {
      case SOURCE_NONE:
        break;
      case SOURCE_LABEL_LINE:
        // A second label line makes the field's value doubtful: report it empty.
        store_empty_text(*s.store, field);
        return;
      case SOURCE_KEY_DIRECTIVE:
        return;  // a key directive always wins
    }
  }
  store_set_field(*s.store, field, s.value.text, trimmed_length(s.value), SOURCE_LABEL_LINE);
}

}  // namespace vorahead
