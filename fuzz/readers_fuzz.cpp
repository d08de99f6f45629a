// Fuzz target for the three readers. Each input is written to a file and read back through the
// same calls the tool uses, so the bytes take the whole path: open, block reads, the byte-stream
// rules, the double-byte tracker, both scanners and the store. After each input it checks what
// must hold for any file at all, and aborts on the first thing that does not:
//   - every read returns 1;
//   - marks are 0, 1 or 2 (0 or 1 for the labels-only read, 0 or 2 for the keys-only read), a
//     mark 0 goes with an empty text, and no value holds a byte below 0x20 or more than 127
//     bytes; the value accessor writes nothing past the slot it copies;
//   - the fast path, which passes over spans no scanner can use, gives the same store as
//     feeding every byte, for each reader;
//   - between the readers: a field header_read marks 2 holds exactly what header_read_keys
//     gives it, and header_read_keys marks 2 only what header_read marks 2; a field neither the
//     labels-only nor the keys-only read sets is unset under header_read too, and one only the
//     label lines set is set from a label line; a label-line value header_read keeps whole is
//     the one header_read_labels ends with, and a label line never stores an empty value;
//   - carriage returns anywhere, and everything from the first Ctrl-Z on, make no difference:
//     the same bytes without them give the same stores;
//   - a caller-owned store read from the bytes in memory, or fed the bytes in pieces cut at
//     places drawn from the input itself, on both feed paths, holds what the named file gave;
//   - the stop search, searching the input again and again from where it last stopped as the
//     reader does, stops where the byte-by-byte rule does, for each stop set the scanners use.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "header/header.h"
#include "header/key_directive_scanner.h"
#include "header/reader.h"
#include "header/stop_search.h"

// The readers with a feed mode are the module's own, inside its namespace.
using namespace vorahead;  // NOLINT(google-build-using-namespace)

namespace {

constexpr unsigned char GUARD_BYTE = 0xA5;
constexpr int GUARD_BUFFER = 2 * (VALUE_TEXT_MAX + 1);

struct Store {
  int mark[FIELD_COUNT];
  char text[FIELD_COUNT][VALUE_TEXT_MAX + 1];
};

const char* const KIND_NAMES[] = {"header_read", "header_read_labels", "header_read_keys"};

char input_path[64];
int input_fd = -1;

void remove_input() {
  if (input_fd >= 0) close(input_fd);
  unlink(input_path);
}

// The fuzzer keeps the input that got here; the temporary file is not needed for that.
[[noreturn]] void broken(const char* what, const char* kind, int field) {
  std::fprintf(stderr, "broken invariant: %s (%s, field %d)\n", what, kind, field);
  remove_input();
  std::abort();
}

// The file every input goes through, in memory where the system has /dev/shm.
void open_input() {
  const char* dirs[] = {"/dev/shm", std::getenv("TMPDIR"), "/tmp"};
  for (const char* dir : dirs) {
    if (dir == nullptr) continue;
    std::snprintf(input_path, sizeof input_path, "%s/vorahead-fuzz-XXXXXX", dir);
    input_fd = mkstemp(input_path);
    if (input_fd >= 0) break;
  }
  if (input_fd < 0) {
    std::perror("vorahead fuzz: no temporary file");
    std::abort();
  }
  std::atexit(remove_input);
}

void write_input(const unsigned char* data, std::size_t size) {
  if (ftruncate(input_fd, 0) != 0) std::abort();
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = pwrite(input_fd, data + done, size - done, static_cast<off_t>(done));
    if (n <= 0) std::abort();
    done += static_cast<std::size_t>(n);
  }
}

// Copies the store out through header_get_value, checking each field on the way.
void take_store(Store& s, ReadKind kind) {
  const char* name = KIND_NAMES[kind];
  for (int i = 0; i < FIELD_COUNT; ++i) {
    unsigned char buffer[GUARD_BUFFER];
    std::memset(buffer, GUARD_BYTE, sizeof buffer);
    // Ask for more than a slot holds: the accessor must stop at the slot.
    const int mark = header_get_value(i, GUARD_BUFFER - 1, reinterpret_cast<char*>(buffer));
    for (int k = VALUE_TEXT_MAX + 1; k < GUARD_BUFFER; ++k) {
      if (buffer[k] != GUARD_BYTE) broken("value accessor wrote past the slot", name, i);
    }
    if (buffer[VALUE_TEXT_MAX] != 0) broken("value not terminated within 127 bytes", name, i);
    const int length = static_cast<int>(std::strlen(reinterpret_cast<char*>(buffer)));
    for (int k = 0; k < length; ++k) {
      if (buffer[k] < 0x20) broken("control byte in a value", name, i);
    }
    if (mark < SOURCE_NONE || mark > SOURCE_KEY_DIRECTIVE) broken("mark out of range", name, i);
    if (mark == SOURCE_NONE && length != 0) broken("text without a mark", name, i);
    if (kind == READ_LABELS && mark == SOURCE_KEY_DIRECTIVE) broken("key mark", name, i);
    if (kind == READ_KEYS && mark == SOURCE_LABEL_LINE) broken("label mark", name, i);
    if (kind == READ_LABELS && mark == SOURCE_LABEL_LINE && length == 0) {
      broken("empty value from a label line", name, i);
    }
    s.mark[i] = mark;
    std::memcpy(s.text[i], buffer, VALUE_TEXT_MAX + 1);
  }
}

bool same_field(const Store& a, const Store& b, int i) {
  return a.mark[i] == b.mark[i] && std::strcmp(a.text[i], b.text[i]) == 0;
}

void read_store(Store& s, ReadKind kind, FeedMode mode) {
  if (header_read_file(input_path, kind, mode) != 1) broken("read failed", KIND_NAMES[kind], -1);
  take_store(s, kind);
}

// The three public readers, each checked against feeding every byte.
void read_all(Store out[3]) {
  if (header_read(input_path) != 1) broken("read failed", KIND_NAMES[READ_BOTH], -1);
  take_store(out[READ_BOTH], READ_BOTH);
  if (header_read_labels(input_path) != 1) broken("read failed", KIND_NAMES[READ_LABELS], -1);
  take_store(out[READ_LABELS], READ_LABELS);
  if (header_read_keys(input_path) != 1) broken("read failed", KIND_NAMES[READ_KEYS], -1);
  take_store(out[READ_KEYS], READ_KEYS);
  for (int kind = READ_BOTH; kind <= READ_KEYS; ++kind) {
    Store every;
    read_store(every, static_cast<ReadKind>(kind), FEED_EVERY_BYTE);
    for (int i = 0; i < FIELD_COUNT; ++i) {
      if (!same_field(out[kind], every, i)) {
        broken("fast path differs from feeding every byte", KIND_NAMES[kind], i);
      }
    }
  }
}

void check_readers_agree(const Store s[3]) {
  const Store& both = s[READ_BOTH];
  const Store& labels = s[READ_LABELS];
  const Store& keys = s[READ_KEYS];
  const char* name = KIND_NAMES[READ_BOTH];
  for (int i = 0; i < FIELD_COUNT; ++i) {
    if ((both.mark[i] == SOURCE_KEY_DIRECTIVE) != (keys.mark[i] == SOURCE_KEY_DIRECTIVE)) {
      broken("key directives differ from the keys-only read", name, i);
    }
    if (both.mark[i] == SOURCE_KEY_DIRECTIVE && std::strcmp(both.text[i], keys.text[i]) != 0) {
      broken("directive value differs from the keys-only read", name, i);
    }
    if (keys.mark[i] == SOURCE_NONE && both.mark[i] != labels.mark[i]) {
      broken("label-line mark differs from the labels-only read", name, i);
    }
    if (both.mark[i] == SOURCE_LABEL_LINE && both.text[i][0] != '\0' &&
        std::strcmp(both.text[i], labels.text[i]) != 0) {
      broken("single label line differs from the labels-only read", name, i);
    }
  }
}

// The input as the byte stream sees it: carriage returns removed, cut at the first Ctrl-Z.
// Returns false when that is the input itself, since there is nothing to compare then.
bool stream_bytes(const unsigned char* data, std::size_t size, std::vector<unsigned char>& out) {
  out.clear();
  bool differs = false;
  for (std::size_t k = 0; k < size; ++k) {
    if (data[k] == 0x1A) {
      differs = true;
      break;
    }
    if (data[k] == 0x0D) {
      differs = true;
      continue;
    }
    out.push_back(data[k]);
  }
  return differs;
}

// The stop sets the scanners ask for: the label scanner's (none, LF, or label lines) with the
// key scanner's (none, "*", "*" and the quotes, one quote), Ctrl-Z always. With vectors, the
// search with the line rule starts out colon first, then also changing ways after the first line
// it tests, and the other ways from the start.
void check_stop_search(const unsigned char* data, std::size_t size, int colon_lines) {
  static const unsigned char KEY_STOPS[][KEY_STOPS_MAX] = {
      {BYTE_STAR}, {BYTE_STAR, BYTE_DOUBLE_QUOTE, BYTE_SINGLE_QUOTE}, {BYTE_SINGLE_QUOTE}};
  static const int KEY_COUNTS[] = {1, 3, 1};
  const unsigned char* const end = data + size;
  StopCursor cursor;
  stop_cursor_start(cursor, data, end);
#ifdef VORAHEAD_STOP_SEARCH_VECTORS
  cursor.colon_lines = colon_lines;
#else
  (void)colon_lines;
#endif
  unsigned choice = size;
  for (const unsigned char* at = data; at < end;) {
    StopSet set;
    stop_set_start(set, choice % 3 == 2);
    if (choice % 3 == 1) stop_set_add(set, BYTE_LF);
    const unsigned key = (choice / 3) % 4;
    for (int i = 0; key < 3 && i < KEY_COUNTS[key]; ++i) stop_set_add(set, KEY_STOPS[key][i]);
    stop_set_add(set, BYTE_EOF);
    const unsigned char* want = find_stop_bytewise(at, end, set);
    if (find_stop(cursor, at, set) != want)
      broken("stop search differs from the byte rule", "", -1);
    if (want == end) break;
    choice = choice * 31 + *want;
    at = want + 1 + choice % 3;
  }
}

bool same_as_store(const Store& a, const HeaderStore& b, int i) {
  return a.mark[i] == b.mark[i] && std::strcmp(a.text[i], b.text[i]) == 0;
}

// The cuts come from a small generator seeded by the input, so a kept input replays the same
// pieces; lengths 0 to 63, so pieces end inside characters, names and quotes alike.
void check_pieces(const unsigned char* data, std::size_t size, const Store s[3]) {
  std::uint32_t seed = 2166136261U;
  for (std::size_t k = 0; k < size && k < 64; ++k) seed = (seed ^ data[k]) * 16777619U;
  for (int kind = READ_BOTH; kind <= READ_KEYS; ++kind) {
    const char* name = KIND_NAMES[kind];
    HeaderStore store;
    header_store_read_bytes(&store, data, size, static_cast<HeaderReadKind>(kind));
    for (int i = 0; i < FIELD_COUNT; ++i) {
      if (!same_as_store(s[kind], store, i))
        broken("bytes in memory differ from the file", name, i);
    }
    for (FeedMode mode : {FEED_SKIPPING, FEED_EVERY_BYTE}) {
      HeaderFeed feed;
      header_feed_start_mode(feed, store, static_cast<ReadKind>(kind), mode);
      std::size_t at = 0;
      while (at < size) {
        seed = seed * 1664525U + 1013904223U;
        std::size_t piece = (seed >> 24) & 63U;
        if (piece > size - at) piece = size - at;
        header_feed(&feed, data + at, piece);
        at += piece;
      }
      header_feed_finish(&feed);
      for (int i = 0; i < FIELD_COUNT; ++i) {
        if (!same_as_store(s[kind], store, i)) broken("pieces differ from the whole", name, i);
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  open_input();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
#ifdef VORAHEAD_STOP_SEARCH_VECTORS
  for (const int colon_lines : {0, COLON_LINES - 1, COLON_LINES})
    check_stop_search(data, size, colon_lines);
#else
  check_stop_search(data, size, 0);
#endif
  write_input(data, size);
  Store stores[3];
  read_all(stores);
  check_readers_agree(stores);
  check_pieces(data, size, stores);

  std::vector<unsigned char> plain;
  if (stream_bytes(data, size, plain)) {
    write_input(plain.data(), plain.size());
    Store again[3];
    read_all(again);
    for (int kind = READ_BOTH; kind <= READ_KEYS; ++kind) {
      for (int i = 0; i < FIELD_COUNT; ++i) {
        if (!same_field(stores[kind], again[kind], i)) {
          broken("carriage returns or Ctrl-Z changed the result", KIND_NAMES[kind], i);
        }
      }
    }
  }
  return 0;
}
