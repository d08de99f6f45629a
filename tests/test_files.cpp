/*
 * Puts test input into a temporary file, runs a real reader on it and copies the default store out
 * as Fields to compare with an expected set. That store is shared by successive reads, so
 * stored_fields() shows only what the latest one left.
 */
#include "tests/test_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

TempFile::TempFile(const std::string& bytes) {
  std::string pattern = testing::TempDir() + "vorahead-XXXXXX";
  // mkstemp replaces the X's in place, so pattern then holds the real path.
  const int fd = mkstemp(pattern.data());
  if (fd < 0) std::abort();
  std::size_t done = 0;
  while (done < bytes.size()) {
    // write may accept only part of the data, hence the loop.
    const auto n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) std::abort();
    done += static_cast<std::size_t>(n);
  }
  close(fd);
  path_ = pattern;
}

TempFile::~TempFile() { std::remove(path_.c_str()); }

Fields stored_fields() {
  Fields fields;
  for (int i = 0; i < FIELD_COUNT; ++i) {
    char value[VALUE_TEXT_MAX + 1];
    fields[i].mark = header_get_value(i, VALUE_TEXT_MAX, value);
    fields[i].value = value;
  }
  return fields;
}

Fields read_bytes(const std::string& bytes, ReadKind kind, FeedMode mode) {
  TempFile file(bytes);
  EXPECT_EQ(header_read_file(file.path(), kind, mode), 1);
  return stored_fields();
}

Fields fields_with(std::initializer_list<std::pair<int, Field>> set) {
  Fields fields;
  for (auto& f : fields) f = {SOURCE_NONE, ""};
  for (const auto& [index, field] : set) fields[index] = field;
  return fields;
}

std::string escaped(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else {
      // Backslash, 'x', two digits and the closing NUL.
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

std::ostream& operator<<(std::ostream& os, const Field& f) {
  return os << "{mark " << f.mark << ", \"" << escaped(f.value) << "\"}";
}
