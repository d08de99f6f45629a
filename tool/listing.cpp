#include "tool/listing.h"

#include "header/header.h"
#include "platform/output.h"
#ifdef VORAHEAD_OPEN_AHEAD
#include "header/reader.h"
#include "tool/open_ahead.h"
#endif

namespace {

// Fixed, whatever name the program was started under.
constexpr char USAGE_TEXT[] = "VoraHead.exe VoraDataFile [VoraDataFile]...\n";
constexpr char SEPARATOR[] = " : ";
constexpr int SEPARATOR_LENGTH = 3;

int byte_length(const char* s) {
  int n = 0;
  while (s[n] != '\0') ++n;
  return n;
}

void write_out(const char* s) { platform_write_out(s, byte_length(s)); }

// A field line's bytes before its value: the spaces that right-align the label, the label and
// the separator.
constexpr int PREFIX_MAX = LABEL_TEXT_MAX + SEPARATOR_LENGTH;
// A whole field line: its prefix, the value (header_store_get_value fills VALUE_TEXT_MAX bytes and
// a NUL) and, over the value's NUL, the line end.
constexpr int FIELD_LINE_MAX = PREFIX_MAX + VALUE_TEXT_MAX + 1;

// Every label is right-aligned to the longest, so every prefix is as long: the longest label
// and the separator.
struct Labels {
  char prefix[FIELD_COUNT][PREFIX_MAX];
  int prefix_length;
};

void load_labels(Labels& labels) {
  char text[FIELD_COUNT][LABEL_TEXT_MAX + 1];
  int length[FIELD_COUNT];
  int width = 0;  // the longest label, in bytes: the right edge every label is aligned to
  for (int i = 0; i < FIELD_COUNT; ++i) {
    header_get_label(i, LABEL_TEXT_MAX, text[i]);
    length[i] = byte_length(text[i]);
    if (length[i] > width) width = length[i];
  }
  for (int i = 0; i < FIELD_COUNT; ++i) {
    char* at = labels.prefix[i];
    for (int k = length[i]; k < width; ++k) *at++ = ' ';
    for (int k = 0; k < length[i]; ++k) *at++ = text[i][k];
    for (int k = 0; k < SEPARATOR_LENGTH; ++k) *at++ = SEPARATOR[k];
  }
  labels.prefix_length = width + SEPARATOR_LENGTH;
}

#ifdef VORAHEAD_OPEN_AHEAD
// Files are opened ahead only on a listing of at least this many: starting the thread, and
// its first files, cost about 0.6 ms more than listing them in turn, and it saves a few
// microseconds a file from then on.
constexpr int OPEN_AHEAD_FILES = 256;
#endif

// The store a file is read into before its fields are listed.
HeaderStore store;

// Each field line goes out in one piece, its value read straight into place after the prefix:
// a listing of many small files is mostly these lines.
void list_fields(const Labels& labels, const HeaderStore& fields) {
  char line[FIELD_LINE_MAX];
  const auto prefix = static_cast<size_t>(labels.prefix_length);
  char* const value = line + prefix;
  for (int i = 0; i < FIELD_COUNT; ++i) {
    if (header_store_get_value(&fields, i, VALUE_TEXT_MAX, value) == SOURCE_NONE) continue;
    // The builtins, not <cstring>: the DOS program has no C library, only the memory routines.
    __builtin_memcpy(line, labels.prefix[i], prefix);
    // header_store_get_value fills the rest of the value's bytes with NULs.
    const auto* const nul =
        static_cast<const char*>(__builtin_memchr(value, '\0', VALUE_TEXT_MAX + 1));
    const int length = static_cast<int>(nul - line);
    line[length] = '\n';
    platform_write_out(line, length + 1);
  }
}

void write_name(const char* name) {
  write_out(name);
  write_out("\n");
}

// A file that cannot be opened shows its name line only.
void list_files(const Labels& labels, int count, char* const* names) {
  for (int i = 0; i < count; ++i) {
    write_name(names[i]);
    if (header_store_read(&store, names[i], HEADER_READ_BOTH)) list_fields(labels, store);
  }
}

#ifdef VORAHEAD_OPEN_AHEAD
void read_opened(HeaderStore& into, const OpenedFile& file) {
  vorahead::header_read_open_file(into, *file.file, file.first, file.first_length,
                                  vorahead::READ_BOTH);
}

// The same listing, the files opened, read for the first time and closed on a thread of their
// own, which reads some of them through too.
void list_opened_ahead(const Labels& labels, int count, char* const* names) {
  for (int i = 0; i < count; ++i) {
    write_name(names[i]);
    const OpenedFile* const opened = open_ahead_next();
    if (opened != nullptr && opened->store != nullptr) {
      list_fields(labels, *opened->store);
    } else if (opened != nullptr) {
      read_opened(store, *opened);
      list_fields(labels, store);
    }
    open_ahead_release();
  }
  open_ahead_finish();
}
#endif

}  // namespace

int listing_run(int argc, char** argv) {
  if (argc < 2) {
    platform_write_err(USAGE_TEXT, byte_length(USAGE_TEXT));
    return 1;
  }
  Labels labels;
  load_labels(labels);
  // Every argument is a file name, "-" and "--help" included.
#ifdef VORAHEAD_OPEN_AHEAD
  if (argc - 1 >= OPEN_AHEAD_FILES && open_ahead_start(argc - 1, argv + 1, read_opened)) {
    list_opened_ahead(labels, argc - 1, argv + 1);
    return 0;
  }
#endif
  list_files(labels, argc - 1, argv + 1);
  return 0;
}
