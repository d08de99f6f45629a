// A table row for the scanner tests: input bytes, the readers it applies to, the expected store.
#ifndef VORAHEAD_TESTS_SCANNER_CASES_H
#define VORAHEAD_TESTS_SCANNER_CASES_H

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/test_files.h"

struct ScannerCase {
  const char* name;
  std::string bytes;
  std::vector<ReadKind> kinds;
  Fields want;
};

inline void PrintTo(const ScannerCase& c, std::ostream* os) { *os << c.name; }

inline std::string case_name(const testing::TestParamInfo<ScannerCase>& info) {
  return info.param.name;
}

// Every case runs through the real reader on a file, on the fast path and with every byte fed.
class ScannerTest : public testing::TestWithParam<ScannerCase> {
 protected:
  void check() {
    const ScannerCase& c = GetParam();
    for (ReadKind kind : c.kinds) {
      for (FeedMode mode : {FEED_SKIPPING, FEED_EVERY_BYTE}) {
        EXPECT_EQ(read_bytes(c.bytes, kind, mode), c.want)
            << "reader " << static_cast<int>(kind) << ", mode " << static_cast<int>(mode)
            << ", input \"" << escaped(c.bytes) << "\"";
      }
    }
  }
};

#endif
