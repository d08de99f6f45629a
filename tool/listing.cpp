#include "tool/listing.h"

#include "header/header.h"
#include "platform/output.h"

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
// A whole field line: its prefix, the value (header_get_value fills VALUE_TEXT_MAX bytes and a
// NUL) and, over the value's NUL, the line end.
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

// A file's field lines are put together in one block, which goes out in one piece, each value
// read straight into place after its prefix: a listing of many small files is mostly these
// lines, and a write for each cost more than the rest of the listing.
void list_file(const Labels& labels, const char* name) {
  write_out(name);
  write_out("\n");
  if (!header_read(name)) return;  // a file that cannot be opened shows its name line only
  // Every field's line at its longest: a value is read in whole, NUL fill and all, so each
  // line's bytes reach FIELD_LINE_MAX past its start, whatever its value's length.
  char block[FIELD_COUNT * FIELD_LINE_MAX];
  char* at = block;
  const int prefix = labels.prefix_length;
  for (int i = 0; i < FIELD_COUNT; ++i) {
    // The prefix as a copy of fixed size, made in place; where the labels are narrower than
    // the longest possible, the value read after it covers the rest.
    // The builtins, not <cstring>: the DOS program has no C library, only the memory routines.
    __builtin_memcpy(at, labels.prefix[i], PREFIX_MAX);
    char* const value = at + prefix;
    if (header_get_value(i, VALUE_TEXT_MAX, value) == SOURCE_NONE) continue;
    // header_get_value fills the rest of the value's bytes with NULs.
    at = static_cast<char*>(__builtin_memchr(value, '\0', VALUE_TEXT_MAX + 1));
    *at++ = '\n';
  }
  if (at != block) platform_write_out(block, static_cast<int>(at - block));
}

}  // namespace

int listing_run(int argc, char** argv) {
  if (argc < 2) {
    platform_write_err(USAGE_TEXT, byte_length(USAGE_TEXT));
    return 1;
  }
  Labels labels{};
  load_labels(labels);
  // Every argument is a file name, "-" and "--help" included.
  for (int i = 1; i < argc; ++i) list_file(labels, argv[i]);
  return 0;
}
