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

void write_spaces(int count) {
  static constexpr char SPACES[LABEL_TEXT_MAX + 1] = "                  ";
  while (count > 0) {
    const int n = count > LABEL_TEXT_MAX ? LABEL_TEXT_MAX : count;
    platform_write_out(SPACES, n);
    count -= n;
  }
}

struct Labels {
  char text[FIELD_COUNT][LABEL_TEXT_MAX + 1];
  int length[FIELD_COUNT];
  int width;  // the longest label, in bytes: the right edge every label is aligned to
};

void load_labels(Labels& labels) {
  labels.width = 0;
  for (int i = 0; i < FIELD_COUNT; ++i) {
    header_get_label(i, LABEL_TEXT_MAX, labels.text[i]);
    labels.length[i] = byte_length(labels.text[i]);
    if (labels.length[i] > labels.width) labels.width = labels.length[i];
  }
}

void list_file(const Labels& labels, const char* name) {
  write_out(name);
  write_out("\n");
  if (!header_read(name)) return;  // a file that cannot be opened shows its name line only
  char value[VALUE_TEXT_MAX + 1];
  for (int i = 0; i < FIELD_COUNT; ++i) {
    if (header_get_value(i, VALUE_TEXT_MAX, value) == SOURCE_NONE) continue;
    write_spaces(labels.width - labels.length[i]);
    platform_write_out(labels.text[i], labels.length[i]);
    platform_write_out(SEPARATOR, SEPARATOR_LENGTH);
    write_out(value);
    write_out("\n");
  }
}

}  // namespace

int listing_run(int argc, char** argv) {
  if (argc < 2) {
    platform_write_err(USAGE_TEXT, byte_length(USAGE_TEXT));
    return 1;
  }
  Labels labels;
  load_labels(labels);
  // Every argument is a file name, "-" and "--help" included.
  for (int i = 1; i < argc; ++i) list_file(labels, argv[i]);
  return 0;
}
