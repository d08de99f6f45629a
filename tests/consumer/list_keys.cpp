// Lists the key directives of each named Vora data file as Key=value lines.
#include <vorahead/header.h>

#include <cstdio>

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (header_read_keys(argv[i]) == 0) {
      std::fprintf(stderr, "%s: cannot be opened\n", argv[i]);
      return 1;
    }
    std::printf("%s\n", argv[i]);
    for (int field = 0; field < FIELD_COUNT; ++field) {
      char value[VALUE_TEXT_MAX + 1];
      if (header_get_value(field, VALUE_TEXT_MAX, value) == SOURCE_NONE) continue;
      char key[LABEL_TEXT_MAX + 1];
      header_get_key(field, LABEL_TEXT_MAX, key);
      std::printf("%s=%s\n", key, value);
    }
  }
  return 0;
}
