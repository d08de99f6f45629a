// Lists the key directives of the Vora data file on standard input as Key=value lines, reading
// it in pieces into a store of its own.
#include <vorahead/header.h>

#include <cstdio>

int main() {
  HeaderStore store;
  HeaderFeed feed;
  header_feed_start(&feed, &store, HEADER_READ_KEYS);
  char piece[4096];
  size_t n;
  while ((n = std::fread(piece, 1, sizeof piece, stdin)) > 0) header_feed(&feed, piece, n);
  header_feed_finish(&feed);
  for (int field = 0; field < FIELD_COUNT; ++field) {
    char value[VALUE_TEXT_MAX + 1];
    if (header_store_get_value(&store, field, VALUE_TEXT_MAX, value) == SOURCE_NONE) continue;
    char key[LABEL_TEXT_MAX + 1];
    header_get_key(field, LABEL_TEXT_MAX, key);
    std::printf("%s=%s\n", key, value);
  }
  return 0;
}
