// The DOS start-up's command-line rules, run on the build host with a stand-in for the DOS file
// search. (DOSBox runs them for real in run.sh, but cannot show a Shift-JIS folder name or fill
// the vector.)
#include "platform/dos/command_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The stand-in directory: every pattern that does not end in ".XYZ" matches `found_count` files
// NAME0000.VOR, NAME0001.VOR, ...; the patterns asked for are kept.
int found_count = 2;
int found_next = 0;
std::vector<std::string> patterns_asked;

std::string found_name(int i) {
  char text[32];
  std::snprintf(text, sizeof text, "NAME%04d.VOR", i);
  return text;
}

bool fake_find(const char* pattern, bool first, char (&name)[FOUND_NAME_MAX + 1]) {
  const std::string p = pattern;
  if (first) {
    found_next = 0;
    patterns_asked.push_back(p);
  }
  if (p.size() >= 4 && p.compare(p.size() - 4, 4, ".XYZ") == 0) return false;
  if (found_next == found_count) return false;
  const std::string found = found_name(found_next++);
  found.copy(name, FOUND_NAME_MAX);
  name[found.size()] = '\0';
  return true;
}

char program[] = "C:\\VORAHEAD.EXE";
ArgumentVector args;  // 20 KiB: kept out of the test's stack

std::vector<std::string> build(const std::string& tail) {
  patterns_asked.clear();
  const int count =
      command_line_build(args, program, tail.data(), static_cast<int>(tail.size()), fake_find);
  EXPECT_EQ(args.vector[0], program);
  EXPECT_EQ(args.vector[count], nullptr);
  std::vector<std::string> got;
  for (int i = 1; i < count; ++i) got.push_back(args.vector[i]);
  return got;
}

struct Case {
  const char* name;
  std::string tail;
  std::vector<std::string> arguments;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class CommandLine : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override { found_count = 2; }
};

TEST_P(CommandLine, GivesTheArguments) { EXPECT_EQ(build(GetParam().tail), GetParam().arguments); }

INSTANTIATE_TEST_SUITE_P(
    Tails, CommandLine,
    ::testing::Values(
        Case{"empty", "", {}}, Case{"only_blanks", " \t ", {}},
        Case{"blanks_and_tabs_separate", "  a.vor \t b.vor\tc.vor ", {"a.vor", "b.vor", "c.vor"}},
        Case{"cr_ends_the_tail", " a.vor\rb.vor", {"a.vor"}},
        Case{"leading_dash_is_a_name", " - --help", {"-", "--help"}},
        Case{"quotes_group_blanks", " \"no such.vor\" b", {"no such.vor", "b"}},
        Case{"quotes_inside_a_word", " o\"rder.v\"or a\"b c\"d", {"order.vor", "ab cd"}},
        Case{"empty_quotes_give_an_empty_name", " \"\" a", {"", "a"}},
        Case{"unclosed_quote_runs_to_the_end", " \"a b\tc", {"a b\tc"}},
        Case{"case_kept_as_typed", " Order.Vor", {"Order.Vor"}},
        Case{"star_expands", " *.vor x", {"NAME0000.VOR", "NAME0001.VOR", "x"}},
        Case{"question_mark_expands", " NAME000?.VOR", {"NAME0000.VOR", "NAME0001.VOR"}},
        Case{"quoted_pattern_expands", " \"*.vor\"", {"NAME0000.VOR", "NAME0001.VOR"}},
        Case{"no_match_kept_as_written", " *.XYZ a.vor", {"*.XYZ", "a.vor"}},
        Case{"directory_kept_as_typed",
             " text\\*.vor",
             {"text\\NAME0000.VOR", "text\\NAME0001.VOR"}},
        Case{"drive_kept", " c:*.vor", {"c:NAME0000.VOR", "c:NAME0001.VOR"}},
        Case{"last_separator_counts",
             " c:\\a/b\\*.vor",
             {"c:\\a/b\\NAME0000.VOR", "c:\\a/b\\NAME0001.VOR"}},
        // 83 5C is one double-byte character (katakana so), not a folder and a backslash.
        Case{"trail_byte_5c_is_no_separator", " \x83\x5C*.vor", {"NAME0000.VOR", "NAME0001.VOR"}},
        Case{"separator_after_double_byte_folder",
             " \x83\x5C\\*.vor",
             {"\x83\x5C\\NAME0000.VOR", "\x83\x5C\\NAME0001.VOR"}},
        Case{"shift_jis_name_kept", " \x8B\xC8.vor", {"\x8B\xC8.vor"}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(CommandLineSearch, AsksForEachPatternAsWritten) {
  found_count = 1;
  build(" a.vor \"*.vor\" t\\*.XYZ");
  EXPECT_EQ(patterns_asked, (std::vector<std::string>{"*.vor", "t\\*.XYZ"}));
}

TEST(CommandLineSearch, LongestTailStaysWhole) {
  const std::string word(126, 'a');
  EXPECT_EQ(build(word), std::vector<std::string>{word});
}

// When the vector or the pool is full, the names that do not fit and every argument after them
// are left out; what was taken stays intact.
TEST(CommandLineLimits, VectorFullLeavesTheRestOut) {
  found_count = ARGUMENT_MAX + 10;
  const auto got = build(" first *.vor last");
  ASSERT_EQ(got.size(), static_cast<size_t>(ARGUMENT_MAX));
  EXPECT_EQ(got.front(), "first");
  EXPECT_EQ(got.back(), "NAME1022.VOR");
}

TEST(CommandLineLimits, ExactlyFullVectorTakesNoMore) {
  found_count = ARGUMENT_MAX - 1;
  const auto got = build(" first *.vor last");
  ASSERT_EQ(got.size(), static_cast<size_t>(ARGUMENT_MAX));
  EXPECT_EQ(got.back(), "NAME1022.VOR");
}

TEST(CommandLineLimits, PoolFullLeavesTheRestOut) {
  const std::string folder(100, 'd');  // each name takes 100 + 1 + 12 + 1 bytes
  const int each = static_cast<int>(folder.size()) + 1 + FOUND_NAME_MAX + 1;
  found_count = ARGUMENT_MAX;
  const auto got = build(" " + folder + "\\*.vor last");
  ASSERT_EQ(got.size(), static_cast<size_t>(NAME_POOL_SIZE / each));
  EXPECT_EQ(got.back(), folder + "\\" + found_name(NAME_POOL_SIZE / each - 1));
  EXPECT_LE(args.pool_used, NAME_POOL_SIZE);
}

}  // namespace
