// The reading frame: the double-byte tracker, the byte-stream rules and what a failed open does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "header/double_byte_tracker.h"
#include "tests/test_files.h"

namespace {

struct TrackerCase {
  const char* name;
  std::vector<unsigned> bytes;
  // One state per byte; the vectors are compared whole, so a row with differing lengths fails.
  std::vector<SjisState> states;
};

// GoogleTest finds this by argument-dependent lookup; without it, a failing parameter would be
// printed as raw object bytes.
void PrintTo(const TrackerCase& c, std::ostream* os) { *os << c.name; }

class TrackerTest : public testing::TestWithParam<TrackerCase> {};

TEST_P(TrackerTest, ClassifiesEachByte) {
  DoubleByteTracker tracker;
  // Started once per row and not between bytes, because the class of a byte depends on the one
  // before it.
  tracker_start(tracker);
  std::vector<SjisState> got;
  for (unsigned b : GetParam().bytes) got.push_back(tracker_update(tracker, b));
  EXPECT_EQ(got, GetParam().states);
}

// The same byte changes class with its position: in 81 81 81 the first is a lead, the second its
// trail, and the third a new lead. Likewise 0x7F opens a pair when no lead is pending but is a
// single after 0x81. A single that abandons a lead leaves nothing pending, so the following 0x81
// leads again.
INSTANTIATE_TEST_SUITE_P(
    Sequences, TrackerTest,
    testing::Values(
        TrackerCase{"FullWidthColon", {0x81, 0x46}, {SJIS_LEAD, SJIS_TRAIL}},
        TrackerCase{"LineFeedAbandonsLead", {0x81, 0x0A}, {SJIS_LEAD, SJIS_SINGLE}},
        TrackerCase{"Lead7FIsWide", {0x7F, 0x40}, {SJIS_LEAD, SJIS_TRAIL}},
        TrackerCase{"Lead80IsWide", {0x80, 0x80}, {SJIS_LEAD, SJIS_TRAIL}},
        TrackerCase{"LeadFDToFFAreWide",
                    {0xFD, 0x7E, 0xFF, 0xFC},
                    {SJIS_LEAD, SJIS_TRAIL, SJIS_LEAD, SJIS_TRAIL}},
        TrackerCase{"HalfWidthKatakanaStandsAlone", {0xA0, 0xDF}, {SJIS_SINGLE, SJIS_SINGLE}},
        TrackerCase{"TrailThenLead", {0x83, 0x41, 0x83}, {SJIS_LEAD, SJIS_TRAIL, SJIS_LEAD}},
        TrackerCase{"LeadAfterLeadIsTrail", {0x81, 0x81, 0x81}, {SJIS_LEAD, SJIS_TRAIL, SJIS_LEAD}},
        // 0x3F, 0x7F and 0xFD cannot be trails: the lead is abandoned, even by 0x7F, a lead itself.
        TrackerCase{"NonTrailsAbandonTheLead",
                    {0x81, 0x3F, 0x81, 0x7F, 0x81, 0xFD},
                    {SJIS_LEAD, SJIS_SINGLE, SJIS_LEAD, SJIS_SINGLE, SJIS_LEAD, SJIS_SINGLE}},
        TrackerCase{"TrailRangeEdges",
                    {0x81, 0x40, 0x81, 0x7E, 0x81, 0x80, 0x81, 0xFC},
                    {SJIS_LEAD, SJIS_TRAIL, SJIS_LEAD, SJIS_TRAIL, SJIS_LEAD, SJIS_TRAIL, SJIS_LEAD,
                     SJIS_TRAIL}},
        TrackerCase{
            "AsciiAfterTrailIsSingle", {0x82, 0xA0, 0x41}, {SJIS_LEAD, SJIS_TRAIL, SJIS_SINGLE}}),
    [](const testing::TestParamInfo<TrackerCase>& info) { return info.param.name; });

// Stream rules, seen through what the scanners store.
struct StreamCase {
  const char* name;
  std::string bytes;
  // A single reader per row, since some inputs hold directives and some hold label lines.
  ReadKind kind;
  Fields want;
};

void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

class StreamTest : public testing::TestWithParam<StreamCase> {};

TEST_P(StreamTest, FeedsTheScannersTheStream) {
  // Both feed paths must store the same, so a byte wrongly skipped on the fast path shows up as a
  // difference.
  for (FeedMode mode : {FEED_SKIPPING, FEED_EVERY_BYTE})
    EXPECT_EQ(read_bytes(GetParam().bytes, GetParam().kind, mode), GetParam().want)
        << "mode " << mode;
}

const std::string kTitleLine = sjis::kTitle + sjis::kFullWidthColon;

INSTANTIATE_TEST_SUITE_P(
    Rules, StreamTest,
    testing::Values(
        StreamCase{"CrBeforeLfIsRemoved", kTitleLine + "A\r\n", READ_BOTH,
                   fields_with({{0, {1, "A"}}})},
        StreamCase{"CrInsideValueIsRemoved", kTitleLine + "A\rB\n", READ_BOTH,
                   fields_with({{0, {1, "AB"}}})},
        // A lead byte before a CR still pairs with the byte after it.
        StreamCase{"CrInsidePairIsRemoved", kTitleLine + "\x82\r\xA0\n", READ_LABELS,
                   fields_with({{0, {1, sjis::kKana}}})},
        StreamCase{"CrInsideColonIsRemoved", sjis::kTitle + "\x81\r\x46" + "X\n", READ_BOTH,
                   fields_with({{0, {1, "X"}}})},
        StreamCase{"CrAloneIsNoLineEnd", kTitleLine + "A\r", READ_BOTH, fields_with({})},
        StreamCase{"CrInsideKeyName", "*Ti\r\rtle 'x\ry'", READ_KEYS,
                   fields_with({{0, {2, "xy"}}})},
        // A run of lead-range bytes alone before a CR, the value then one byte short of full:
        // 0x88 0x88 is a pair, so the next 0x88 opens one and is dropped there.
        StreamCase{"CrAfterARunOfLeadBytesAlone",
                   "*Title '" + std::string(124, 'a') + "\t\x88\x88\r\x88'", READ_KEYS,
                   fields_with({{0, {2, std::string(124, 'a') + "\x88\x88"}}})},
        // A run that ends at a CR, its last byte an open lead, and after the CR a byte that is
        // a lead but no trail (0x7F, 0xFD to 0xFF): it abandons that lead and is a character by
        // itself, so the value, one byte short of full, takes it.
        StreamCase{"CrThenALeadThatIsNoTrailInAValue",
                   "*Title '" + std::string(125, 'a') + "\x81\r\xFD" + "b'", READ_KEYS,
                   fields_with({{0, {2, std::string(125, 'a') + "\x81\xFD"}}})},
        StreamCase{"CrThenALeadThatIsNoTrailInALabelValue",
                   kTitleLine + std::string(125, 'a') + "\x81\r\x7F" + "b\n", READ_LABELS,
                   fields_with({{0, {1, std::string(125, 'a') + "\x81\x7F"}}})},
        StreamCase{"CtrlZEndsTheStream", kTitleLine + "A\n\x1A" + "*Genre 'B'" + "\n", READ_BOTH,
                   fields_with({{0, {1, "A"}}})},
        StreamCase{"CtrlZEndsAnOpenLine", kTitleLine + "A\x1A\n", READ_LABELS, fields_with({})},
        StreamCase{"CtrlZEndsAnOpenQuote", "*Title 'A\x1A'", READ_KEYS, fields_with({})},
        StreamCase{"NoLineEndAtTheEndStoresNothing", kTitleLine + "X", READ_BOTH, fields_with({})},
        StreamCase{"EmptyFile", "", READ_BOTH, fields_with({})},
        StreamCase{"NulBytesAreOrdinary",
                   std::string("\0\0\n", 3) + kTitleLine + "A" + std::string("\0", 1) + "B\n",
                   READ_BOTH, fields_with({{0, {1, "AB"}}})}),
    [](const testing::TestParamInfo<StreamCase>& info) { return info.param.name; });

// The store is refilled in every round; otherwise the emptiness left by the previous reader would
// let the next one pass without clearing anything.
TEST(Reader, FailedOpenEmptiesAFilledStore) {
  TempFile file("*Title 'A'\n" + kTitleLine + "B\n");
  const std::string missing = testing::TempDir() + "vorahead-no-such-file";
  int (*readers[])(const char*) = {header_read, header_read_labels, header_read_keys};
  for (auto reader : readers) {
    ASSERT_EQ(header_read(file.path()), 1);
    ASSERT_NE(stored_fields(), fields_with({}));
    EXPECT_EQ(reader(missing.c_str()), 0);
    EXPECT_EQ(stored_fields(), fields_with({}));
  }
}

// On POSIX systems a directory can often be opened for reading and fails only at the first read,
// so checking the open alone may not be enough to return 0. The temporary TempFile lives until the
// end of its full expression, so its file still exists while it is read.
TEST(Reader, DirectoryCountsAsFailedOpen) {
  ASSERT_EQ(header_read_keys(TempFile("*Title 'A'").path()), 1);
  EXPECT_EQ(header_read(testing::TempDir().c_str()), 0);
  EXPECT_EQ(stored_fields(), fields_with({}));
}

// The filler line is 30 bytes long, which does not divide a power of two, so blocks of such a size
// end at varying places in it, pairs and CR LF included. Its "*r" begins like a directive but must
// store nothing.
TEST(Reader, LongFileAcrossManyBlocks) {
  // Header items at the very start and the very end of a file many read blocks long.
  std::string body;
  while (body.size() < 5 * 64 * 1024) body += "t120 o4 l8 cdefgab *r ; \x82\xA0\x82\xA2\r\n";
  const std::string bytes =
      "*Title 'first'\r\n" + body + sjis::kComposer + sjis::kFullWidthColon + "last\r\n";
  // Field 0 comes from the directive at the start and field 2 from the label line at the end.
  for (FeedMode mode : {FEED_SKIPPING, FEED_EVERY_BYTE})
    EXPECT_EQ(read_bytes(bytes, READ_BOTH, mode),
              fields_with({{0, {2, "first"}}, {2, {1, "last"}}}));
}

}  // namespace
