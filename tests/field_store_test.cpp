// The field table and the copy-out accessors: bounds, clamping and the strncpy-like copy.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "header/header.h"
#include "tests/test_files.h"

namespace {

// A byte the accessor never touches still reads as this character, so a write outside the expected
// range shows up as a changed byte.
constexpr char kGuard = '#';
// Larger than the biggest maximum in the table, 500 plus its NUL, so an accessor that failed to
// clamp would still write inside the buffer and be caught by the guard check instead of
// overrunning the stack.
constexpr int kBufferSize = 600;

struct AccessorCase {
  const char* name;
  // The value, label and key accessors share this signature of index, maximum and destination,
  // which lets one test body serve all three.
  int (*accessor)(int, int, char*);
  int index;
  int max_length;
  // Values give 2 for the field set by the directive and 0 for an unset one, while labels and keys
  // give 1. A bad index also gives 0, so only want_nul_at tells it from an unset field: -1 against
  // 20 in the table.
  int want_return;
  std::string want_text;  // the bytes up to the first NUL
  // Otherwise this is the maximum after clamping: 500 becomes 127 for a value and 18 for a label,
  // -5 becomes 0, and 5 stays 5. The caller's buffer therefore needs one byte more than the
  // maximum.
  int want_nul_at;        // -1: the buffer must be untouched
};

void PrintTo(const AccessorCase& c, std::ostream* os) { *os << c.name; }

class AccessorTest : public testing::TestWithParam<AccessorCase> {};

TEST_P(AccessorTest, CopiesWithinBounds) {
  const AccessorCase& c = GetParam();
  // One field with a 200-byte value stands in the store, so value copies have something to cut.
  TempFile file("*Title '" + std::string(200, 'v') + "'");
  // Stops here if the read fails, since the value rows would then test an empty store.
  ASSERT_EQ(header_read(file.path()), 1);

  char buffer[kBufferSize];
  std::memset(buffer, kGuard, sizeof buffer);
  EXPECT_EQ(c.accessor(c.index, c.max_length, buffer), c.want_return);
  if (c.want_nul_at < 0) {
    for (char b : buffer) ASSERT_EQ(b, kGuard);
    // An untouched buffer holds no NUL, so building a string from it below would read past its
    // end.
    return;
  }
  EXPECT_EQ(std::string(buffer), c.want_text);
  // NUL fills the rest of the copied length, and one NUL stands at its end; nothing beyond.
  for (int i = static_cast<int>(c.want_text.size()); i <= c.want_nul_at; ++i)
    ASSERT_EQ(buffer[i], '\0') << "at " << i;
  // With want_nul_at 127, for instance, bytes 128 to 599 must still hold the guard.
  for (int i = c.want_nul_at + 1; i < kBufferSize; ++i) ASSERT_EQ(buffer[i], kGuard) << "at " << i;
}

// Index 0 is the field the test fills, 1 is one it leaves unset, and 16 is the first index past
// the end. Cutting a label goes by bytes, not characters: a maximum of 5 keeps two double-byte
// characters and the lead byte of a third.
INSTANTIATE_TEST_SUITE_P(
    Accessors, AccessorTest,
    testing::Values(
        AccessorCase{"ValueIndexPastEnd", header_get_value, 16, 127, 0, "", -1},
        AccessorCase{"ValueIndexNegative", header_get_value, -1, 127, 0, "", -1},
        AccessorCase{"ValueLongMaximumStopsAt127", header_get_value, 0, 500, 2,
                     std::string(127, 'v'), 127},
        AccessorCase{"ValueNegativeMaximumGivesEmpty", header_get_value, 0, -5, 2, "", 0},
        AccessorCase{"ValueShortMaximumCuts", header_get_value, 0, 5, 2, "vvvvv", 5},
        AccessorCase{"ValueUnsetFieldIsEmptyWithNulFill", header_get_value, 1, 20, 0, "", 20},
        AccessorCase{"LabelWhole", header_get_label, 12, 18, 1, sjis::kVoraVersion, 18},
        AccessorCase{"LabelCutsMidCharacter", header_get_label, 12, 5, 1,
                     sjis::kVoraVersion.substr(0, 5), 5},
        AccessorCase{"LabelMaximumClampedTo18", header_get_label, 12, 500, 1, sjis::kVoraVersion,
                     18},
        AccessorCase{"LabelShortPaddedWithNul", header_get_label, 0, 18, 1, sjis::kTitle, 18},
        AccessorCase{"LabelNegativeMaximumGivesEmpty", header_get_label, 0, -5, 1, "", 0},
        AccessorCase{"LabelIndexPastEnd", header_get_label, 16, 18, 0, "", -1},
        AccessorCase{"LabelIndexNegative", header_get_label, -1, 18, 0, "", -1},
        AccessorCase{"KeyLongest", header_get_key, 6, 18, 1, "ComposedYear", 18},
        AccessorCase{"KeyWithHyphen", header_get_key, 9, 18, 1, "E-Mail", 18},
        AccessorCase{"KeyCut", header_get_key, 6, 3, 1, "Com", 3},
        AccessorCase{"KeyNegativeMaximumGivesEmpty", header_get_key, 6, -1, 1, "", 0},
        AccessorCase{"KeyIndexPastEnd", header_get_key, 16, 18, 0, "", -1}),
    [](const testing::TestParamInfo<AccessorCase>& info) { return info.param.name; });

// A field's index is its position in these two lists, and the other tests address fields by that
// number, so reordering the table changes what they expect. Both lists are written out here
// instead of being taken from the code under test.
TEST(FieldTable, LabelsAndKeysInListingOrder) {
  const char* keys[FIELD_COUNT] = {"Title",       "Genre",      "Composer",     "Lyricist",
                                   "Arranger",    "Artist",     "ComposedYear", "VoradBy",
                                   "DataDate",    "E-Mail",     "HomePage",     "DataVersion",
                                   "VoraVersion", "MidiDevice", "Impression",   "Comment"};
  const char* labels[FIELD_COUNT] = {
      "\x8B\xC8\x96\xBC",
      "\x83\x57\x83\x83\x83\x93\x83\x8B",
      "\x8D\xEC\x8B\xC8",
      "\x8D\xEC\x8E\x8C",
      "\x95\xD2\x8B\xC8",
      "\x83\x41\x81\x5B\x83\x65\x83\x42\x83\x58\x83\x67",
      "\x8D\xEC\x8B\xC8\x94\x4E",
      "\x83\x66\x81\x5B\x83\x5E\x90\xA7\x8D\xEC",
      "\x83\x66\x81\x5B\x83\x5E\x8A\xAE\x90\xAC\x93\xFA",
      "\x83\x81\x81\x5B\x83\x8B\x83\x41\x83\x68\x83\x8C\x83\x58",
      "\x83\x7A\x81\x5B\x83\x80\x83\x79\x81\x5B\x83\x57",
      "\x83\x66\x81\x5B\x83\x5E\x83\x6F\x81\x5B\x83\x57\x83\x87\x83\x93",
      "\x82\x75\x82\x8F\x82\x92\x82\x81\x83\x6F\x81\x5B\x83\x57\x83\x87\x83\x93",
      "\x8E\x67\x97\x70\x89\xB9\x8C\xB9",
      "\x8B\xC8\x91\x7A",
      "\x83\x52\x83\x81\x83\x93\x83\x67"};
  for (int i = 0; i < FIELD_COUNT; ++i) {
    // The extra byte holds the NUL that the accessors put after a text of full length.
    char buffer[LABEL_TEXT_MAX + 1];
    ASSERT_EQ(header_get_key(i, LABEL_TEXT_MAX, buffer), 1);
    EXPECT_STREQ(buffer, keys[i]) << "field " << i;
    ASSERT_EQ(header_get_label(i, LABEL_TEXT_MAX, buffer), 1);
    EXPECT_EQ(escaped(buffer), escaped(labels[i])) << "field " << i;
  }
}

// A shorter value read after a longer one in the same slot: the bytes of the longer one past
// the new value's end must not come out, at any length against the copy's words, and the
// value's own bytes all come out, high ones (0x80, a lead byte here) as well.
TEST(FieldStore, WholeValueCopyNulFillsPastAShorterValue) {
  TempFile longer("*Genre '" + std::string(VALUE_TEXT_MAX, 'x') + "'");
  for (char byte : {'v', '\x80'}) {
    for (int length : {0, 1, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 120, 126, 127}) {
      ASSERT_EQ(header_read(longer.path()), 1);
      const std::string value(static_cast<size_t>(length), byte);
      TempFile shorter("*Genre '" + value + "'");
      ASSERT_EQ(header_read(shorter.path()), 1);
      char buffer[kBufferSize];
      std::memset(buffer, kGuard, sizeof buffer);
      ASSERT_EQ(header_get_value(1, VALUE_TEXT_MAX, buffer), SOURCE_KEY_DIRECTIVE);
      // 127 lead bytes store 126: the last would open a character the value has no room for.
      const size_t stored = byte == '\x80' && length == VALUE_TEXT_MAX ? length - 1 : length;
      EXPECT_EQ(std::string(buffer), value.substr(0, stored)) << "length " << length;
      for (size_t i = stored; i <= VALUE_TEXT_MAX; ++i)
        ASSERT_EQ(buffer[i], '\0') << "length " << length << ", at " << i;
      EXPECT_EQ(buffer[VALUE_TEXT_MAX + 1], kGuard) << "length " << length;
    }
  }
}

// The file sets fields in both ways, two by key directive and one by a label line, so clearing is
// tried on both kinds of source.
TEST(FieldStore, ClearEmptiesEveryField) {
  TempFile file("*Title 'A' *Comment 'B'\n" + sjis::kGenre + sjis::kFullWidthColon + "C\n");
  ASSERT_EQ(header_read(file.path()), 1);
  // Shows that the read did store something; without it, the comparison after the clear would also
  // pass on a store that was never filled.
  ASSERT_EQ(stored_fields()[1], (Field{SOURCE_LABEL_LINE, "C"}));
  header_clear();
  EXPECT_EQ(stored_fields(), fields_with({}));
}

}  // namespace
