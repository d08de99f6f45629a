// Recognises key directives anywhere in the stream: "*", a field's ASCII key, then the value
// between double quotes or single quotes.
//
// The per-byte feed and the skip rule are inline here, so that the reading frame's loop is one
// piece of code; the step at the closing quote is in the .cpp.
#ifndef VORAHEAD_HEADER_KEY_DIRECTIVE_SCANNER_H
#define VORAHEAD_HEADER_KEY_DIRECTIVE_SCANNER_H

#include "header/double_byte_tracker.h"
#include "header/field_store.h"
#include "header/header.h"
#include "header/scanner_skip.h"
#include "header/value_buffer.h"

namespace vorahead {

enum DirectiveState : unsigned char {
  DIRECTIVE_IDLE = 0,   // looking for an asterisk
  DIRECTIVE_STAR = 1,   // asterisk seen, waiting for the key's first character
  DIRECTIVE_NAME = 2,   // collecting the key
  DIRECTIVE_QUOTED = 3  // collecting the quoted value
};

struct KeyDirectiveScanner {
  DirectiveState state;
  HeaderStore* store;  // where a directive's value goes
  // The name is kept as what matching needs of it: its length (at most KEY_NAME_MAX) and the
  // fields whose key it begins, letters folded, one bit a field.
  int name_length;
  unsigned key_rows;
  int field;            // once quoted: the field the name is the key of, or -1
  unsigned char quote;  // the byte that opened the value, 0x22 or 0x27
  ValueBuffer value;
};

constexpr unsigned char BYTE_STAR = '*';
constexpr unsigned char BYTE_DOUBLE_QUOTE = 0x22;
constexpr unsigned char BYTE_SINGLE_QUOTE = 0x27;

void key_directive_start(KeyDirectiveScanner& scanner, HeaderStore& store);
// The closing quote: store the value under the field the name was found to be the key of.
void key_directive_store(const KeyDirectiveScanner& scanner);

inline bool key_directive_is_name_char(unsigned b) {
  return b == '-' || b == '_' || (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') ||
         (b >= 'a' && b <= 'z');
}

// b: current byte, t: tracker state of b.
inline void key_directive_feed(KeyDirectiveScanner& s, unsigned b, SjisState t) {
  switch (s.state) {
    case DIRECTIVE_IDLE:
      if (b == BYTE_STAR) s.state = DIRECTIVE_STAR;
      break;
    case DIRECTIVE_STAR:
      // A double-byte character, blanks and further asterisks wait for the key.
      if (t == SJIS_SINGLE && key_directive_is_name_char(b)) {
        s.key_rows = field_key_rows(FIELD_ALL_ROWS, 0, b);
        s.name_length = 1;
        s.state = DIRECTIVE_NAME;
      }
      break;
    case DIRECTIVE_NAME:
      if (t != SJIS_SINGLE) break;  // a double-byte character inside a name vanishes from it
      if (b == BYTE_STAR) {
        s.name_length = 0;
        s.state = DIRECTIVE_STAR;
      } else if (key_directive_is_name_char(b)) {
        if (s.name_length < KEY_NAME_MAX)
          s.key_rows = field_key_rows(s.key_rows, s.name_length++, b);
      } else if (b == BYTE_DOUBLE_QUOTE || b == BYTE_SINGLE_QUOTE) {
        s.quote = static_cast<unsigned char>(b);
        s.field = field_key_of_length(s.key_rows, s.name_length);
        value_empty(s.value);
        s.state = DIRECTIVE_QUOTED;
      }
      // Blanks, line ends and other punctuation are passed over: the name goes on after them.
      break;
    case DIRECTIVE_QUOTED:
      if (b < BYTE_CONTROL_END) break;  // line breaks and control bytes vanish from the value
      if (b == s.quote) {
        key_directive_store(s);
        s.state = DIRECTIVE_IDLE;
      } else {
        value_append(s.value, b, t);
      }
      break;
  }
}

// Adds the bytes that can next change the scanner's state to the set (at most KEY_STOPS_MAX);
// false when every byte matters.
inline bool key_directive_skip(const KeyDirectiveScanner& s, StopSet& stops) {
  switch (s.state) {
    case DIRECTIVE_IDLE:
      stop_set_add(stops, BYTE_STAR);
      return true;
    case DIRECTIVE_STAR:
      return false;  // the next name character starts the key
    case DIRECTIVE_NAME:
      // A name that begins no field's key (a full one among them) can only be ended: by an
      // asterisk or a quote.
      if (s.key_rows != 0) return false;
      stop_set_add(stops, BYTE_STAR);
      stop_set_add(stops, BYTE_DOUBLE_QUOTE);
      stop_set_add(stops, BYTE_SINGLE_QUOTE);
      return true;
    case DIRECTIVE_QUOTED:
      // A value for no field, or a full one, takes nothing more; only its closing quote matters.
      if (s.field >= 0 && !value_is_full(s.value)) return false;
      stop_set_add(stops, s.quote);
      return true;
  }
  return false;
}

// The byte that ends a run (see RunTake) in the scanner's present state, or 0 where it takes
// none.
inline unsigned key_directive_run_stop(const KeyDirectiveScanner& s) {
  switch (s.state) {
    case DIRECTIVE_IDLE:
      return BYTE_STAR;
    case DIRECTIVE_STAR:
    case DIRECTIVE_NAME:
      return 0;
    case DIRECTIVE_QUOTED:
      return s.quote;
  }
  return 0;
}

// How the scanner takes a run of `length` bytes that key_directive_run_stop ends.
inline RunTake key_directive_run(const KeyDirectiveScanner& s, int length) {
  if (s.state != DIRECTIVE_QUOTED) return RUN_PASS;
  if (s.field < 0 || value_is_full(s.value)) return RUN_PASS;
  return s.value.length + length <= VALUE_TEXT_MAX - 1 ? RUN_APPEND : RUN_NONE;
}

}  // namespace vorahead

#endif
