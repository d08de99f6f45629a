#include "header/key_directive_scanner.h"

#include "header/field_store.h"
#include "header/scanner_skip.h"

namespace {

constexpr unsigned BYTE_STAR = '*';
constexpr unsigned BYTE_DOUBLE_QUOTE = 0x22;
constexpr unsigned BYTE_SINGLE_QUOTE = 0x27;

bool is_name_char(unsigned b) {
  return b == '-' || b == '_' || (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') ||
         (b >= 'a' && b <= 'z');
}

void start_name(KeyDirectiveScanner& s, unsigned b) {
  s.name[0] = static_cast<unsigned char>(b);
  s.name_length = 1;
  s.state = DIRECTIVE_NAME;
}

void feed_name(KeyDirectiveScanner& s, unsigned b) {
  if (b == BYTE_STAR) {
    s.name_length = 0;
    s.state = DIRECTIVE_STAR;
  } else if (is_name_char(b)) {
    if (s.name_length < KEY_NAME_MAX) s.name[s.name_length++] = static_cast<unsigned char>(b);
  } else if (b == BYTE_DOUBLE_QUOTE || b == BYTE_SINGLE_QUOTE) {
    s.quote = static_cast<unsigned char>(b);
    value_empty(s.value);
    s.state = DIRECTIVE_QUOTED;
  }
  // Blanks, line ends and other punctuation are passed over: the name goes on after them.
}

void feed_quoted(KeyDirectiveScanner& s, unsigned b, SjisState t) {
  if (b < BYTE_CONTROL_END) return;  // line breaks and control bytes vanish from the value
  if (b == s.quote) {
    int field = field_find_key(s.name, s.name_length);
    if (field >= 0) store_set_field(field, s.value.text, s.value.length, SOURCE_KEY_DIRECTIVE);
    s.state = DIRECTIVE_IDLE;
    return;
  }
  value_append(s.value, b, t);
}

}  // namespace

void key_directive_start(KeyDirectiveScanner& scanner) {
  scanner.state = DIRECTIVE_IDLE;
  scanner.name_length = 0;
  scanner.quote = 0;
  value_empty(scanner.value);
}

void key_directive_feed(KeyDirectiveScanner& s, unsigned b, SjisState t) {
  switch (s.state) {
    case DIRECTIVE_IDLE:
      if (b == BYTE_STAR) s.state = DIRECTIVE_STAR;
      break;
    case DIRECTIVE_STAR:
      // A double-byte character, blanks and further asterisks wait for the key.
      if (t == SJIS_SINGLE && is_name_char(b)) start_name(s, b);
      break;
    case DIRECTIVE_NAME:
      // A double-byte character inside a name vanishes from it.
      if (t == SJIS_SINGLE) feed_name(s, b);
      break;
    case DIRECTIVE_QUOTED:
      feed_quoted(s, b, t);
      break;
  }
}

int key_directive_skip_until(const KeyDirectiveScanner& s) {
  switch (s.state) {
    case DIRECTIVE_IDLE:
      return BYTE_STAR;
    case DIRECTIVE_STAR:
    case DIRECTIVE_NAME:
      return SKIP_NONE;
    case DIRECTIVE_QUOTED:
      // A full value takes nothing more; only its closing quote matters.
      return value_is_full(s.value) ? s.quote : SKIP_NONE;
  }
  return SKIP_NONE;
}
