#include "header/key_directive_scanner.h"

namespace vorahead {

void key_directive_start(KeyDirectiveScanner& scanner, HeaderStore& store) {
  scanner.state = DIRECTIVE_IDLE;
  scanner.store = &store;
  scanner.name_length = 0;
  scanner.key_rows = 0;
  scanner.field = -1;
  scanner.quote = 0;
  value_empty(scanner.value);
}

// The last directive for a field wins, whatever set it before.
void key_directive_store(const KeyDirectiveScanner& s) {
  if (s.field >= 0)
    store_set_field(*s.store, s.field, s.value.text, s.value.length, SOURCE_KEY_DIRECTIVE);
}

}  // namespace vorahead
