// Recognises key directives anywhere in the stream: "*", a field's ASCII key, then the value
// between double quotes or single quotes.
#ifndef VORAHEAD_HEADER_KEY_DIRECTIVE_SCANNER_H
#define VORAHEAD_HEADER_KEY_DIRECTIVE_SCANNER_H

#include "header/double_byte_tracker.h"
#include "header/header.h"
#include "header/value_buffer.h"

enum DirectiveState : unsigned char {
  DIRECTIVE_IDLE = 0,   // looking for an asterisk
  DIRECTIVE_STAR = 1,   // asterisk seen, waiting for the key's first character
  DIRECTIVE_NAME = 2,   // collecting the key
  DIRECTIVE_QUOTED = 3  // collecting the quoted value
};

struct KeyDirectiveScanner {
  DirectiveState state;
  unsigned char name[KEY_NAME_MAX + 1];
  int name_length;
  unsigned char quote;  // the byte that opened the value, 0x22 or 0x27
  ValueBuffer value;
};

void key_directive_start(KeyDirectiveScanner& scanner);
// b: current byte, t: tracker state of b.
void key_directive_feed(KeyDirectiveScanner& scanner, unsigned b, SjisState t);
// SKIP_NONE, or the byte that can next change the scanner's state.
int key_directive_skip_until(const KeyDirectiveScanner& scanner);

#endif
