// One build of the module behind three plain functions, for bench/ab_pieces.sh: compiled once
// for each of the two builds compared, with AB_SIDE (A or B) naming its functions, and with the
// module's namespace and functions renamed (see the script) so that both fit in one program.

#include "header/header.h"

#define AB_JOIN2(a, b) a##b
#define AB_JOIN(a, b) AB_JOIN2(a, b)
#define AB_NAME(name) AB_JOIN(name, AB_SIDE)

namespace {

struct Reading {
  HeaderStore store;
  HeaderFeed feed;
};

}  // namespace

extern "C" void* AB_NAME(ab_start_)() {
  auto* reading = new Reading();
  header_feed_start(&reading->feed, &reading->store, HEADER_READ_BOTH);
  return reading;
}

extern "C" void AB_NAME(ab_feed_)(void* reading, const unsigned char* bytes, size_t length) {
  header_feed(&static_cast<Reading*>(reading)->feed, bytes, length);
}

// Ends the reading and returns a hash of every field's value and mark.
extern "C" unsigned AB_NAME(ab_finish_)(void* reading) {
  auto* r = static_cast<Reading*>(reading);
  header_feed_finish(&r->feed);
  unsigned hash = 0;
  char value[VALUE_TEXT_MAX + 1];
  for (int i = 0; i < FIELD_COUNT; ++i) {
    const int mark = header_store_get_value(&r->store, i, VALUE_TEXT_MAX, value);
    hash = hash * 31 + static_cast<unsigned>(mark);
    for (const char* c = value; *c != '\0'; ++c) hash = hash * 31 + static_cast<unsigned char>(*c);
  }
  delete r;
  return hash;
}
