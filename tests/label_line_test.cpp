// Label lines: a field's Japanese label, the full-width colon, the value, up to the line end.
#include <string>

#include "tests/scanner_cases.h"

namespace {

using namespace sjis;

// Six bytes: the label is two double-byte characters and the colon is the pair 0x81 0x46. A case
// that breaks the label itself has to build its line from kTitle instead.
const std::string kTitleLine = kTitle + kFullWidthColon;
// For cases whose outcome must not depend on whether directives are scanned too: the same fields
// are expected under either kind.
const std::vector<ReadKind> kLabelReaders = {READ_BOTH, READ_LABELS};
// Cases that hold only when label lines and directives compete for a field, or when a repeated
// label empties the value it finds.
const std::vector<ReadKind> kBoth = {READ_BOTH};
// Here a later label line overwrites an earlier one and a directive is plain text, so these
// expectations differ from the combined ones for the same input.
const std::vector<ReadKind> kLabelsOnly = {READ_LABELS};

// Expected table with only field 0 filled. The mark tells where the value came from: 1 for a label
// line, 2 for a key directive, 0 for a field left unset. title(0, "") therefore stands for a table
// in which nothing was stored, the same as fields_with({}).
Fields title(int mark, const std::string& value) { return fields_with({{0, {mark, value}}}); }
// Repeats whole pieces, so the length in bytes is n times the piece's size: times(3, kKana) is six
// bytes, as kKana is one pair. A count of zero gives an empty string.
std::string times(int n, const std::string& piece) {
  std::string s;
  for (int i = 0; i < n; ++i) s += piece;
  return s;
}

// The three groups below share this one suite and its single test body; a new rule needs only
// another ScannerCase in the group it belongs to.
class LabelLineTest : public ScannerTest {};
TEST_P(LabelLineTest, Stores) { check(); }

// What makes a line a label line. Blanks, ';' and '!' may stand before the label, and full-width
// spaces are skipped even inside it, but '#', a letter or an ASCII colon rules the line out.
// Nothing is stored until the line feed arrives, nor when the value is empty. In
// ControlBytesInsideValueDropped, 0x01 and 0x1F go, while 0x7F stays because it is a lead byte
// paired with 0x40. The expected literal there is split before "b", since b is a hex digit and
// would otherwise join the \x40 escape.
INSTANTIATE_TEST_SUITE_P(
    Recognition, LabelLineTest,
    testing::Values(
        ScannerCase{"Plain", kTitleLine + "Spring\n", kLabelReaders, title(1, "Spring")},
        ScannerCase{"SemicolonAndSpaceBefore", "; " + kTitleLine + "Spring\n", kLabelReaders,
                    title(1, "Spring")},
        ScannerCase{"ExclamationBefore", "!" + kTitleLine + "Spring\n", kLabelReaders,
                    title(1, "Spring")},
        ScannerCase{"TabsAndSemicolonsBefore", "\t;;!\t " + kTitleLine + "Spring\n", kLabelReaders,
                    title(1, "Spring")},
        ScannerCase{"SpacesAroundColonAndTrailing", kTitle + " " + kFullWidthColon + " Spring  \n",
                    kLabelReaders, title(1, "Spring")},
        ScannerCase{"CrLfLineEnd", kTitleLine + "Spring\r\n", kLabelReaders, title(1, "Spring")},
        ScannerCase{"NumberSignDisqualifies", "#" + kTitleLine + "Spring\n", kLabelReaders,
                    title(0, "")},
        ScannerCase{"AsciiColonDisqualifies", kTitle + ":Spring\n", kLabelReaders, title(0, "")},
        ScannerCase{"LetterInLabelDisqualifies", kTitle + "x" + kFullWidthColon + "Spring\n",
                    kLabelReaders, title(0, "")},
        ScannerCase{
            "FullWidthSpaceInsideLabel",
            kTitle.substr(0, 2) + kFullWidthSpace + kTitle.substr(2) + kFullWidthColon + "X\n",
            kLabelReaders, title(1, "X")},
        ScannerCase{"FullWidthSpaceBeforeLabel", kFullWidthSpace + kTitleLine + "X\n",
                    kLabelReaders, title(1, "X")},
        ScannerCase{"LeadingBlanksOfValueSkipped",
                    kTitleLine + kFullWidthSpace + " \t" + kFullWidthSpace + "Val\n", kLabelReaders,
                    title(1, "Val")},
        // Lines long enough for the reader to take the label, the colon and the blanks after it
        // at once, then the value's first character.
        ScannerCase{"FullWidthSpaceRightAfterColonInALongLine",
                    kTitleLine + kFullWidthSpace + "Spring in a longer line\n", kLabelReaders,
                    title(1, "Spring in a longer line")},
        ScannerCase{"ValueOpensWithAPairInALongLine",
                    kTitleLine + "  " + kKana + kKana + " in a longer line\n", kLabelReaders,
                    title(1, kKana + kKana + " in a longer line")},
        ScannerCase{"ControlBytesBeforeValueSkipped", kTitleLine + "\x01\x1F" + "V\n",
                    kLabelReaders, title(1, "V")},
        ScannerCase{"TabInsideValueDropped", kTitleLine + "a\tb\n", kLabelReaders, title(1, "ab")},
        ScannerCase{"ControlBytesInsideValueDropped", kTitleLine + "a\x01\x7F\x40" + "b\x1F\n",
                    kLabelReaders,
                    title(1,
                          "a\x7F\x40"
                          "b")},
        ScannerCase{"MixedTrailingBlanksTrimmed",
                    kTitleLine + "X" + kFullWidthSpace + " " + kFullWidthSpace + "\n",
                    kLabelReaders, title(1, "X")},
        // The trim looks at bytes, not characters: the pair 0x81 0x81 then '@' loses "\x81@".
        ScannerCase{"TrimIgnoresCharacterBoundaries", kTitleLine + "A\x81\x81\x40\n", kLabelReaders,
                    title(1, "A\x81")},
        ScannerCase{"ValueStartsWithDoubleByte", kTitleLine + kKana + "x\n", kLabelReaders,
                    title(1, kKana + "x")},
        ScannerCase{"InnerFullWidthSpaceKept", kTitleLine + "a" + kFullWidthSpace + "b\n",
                    kLabelReaders, title(1, "a" + kFullWidthSpace + "b")},
        ScannerCase{"ColonWithNothingAfter", kTitleLine + "\n", kLabelReaders, title(0, "")},
        ScannerCase{"ColonWithBlanksOnly", kTitleLine + "  " + kFullWidthSpace + "\t\n",
                    kLabelReaders, title(0, "")},
        ScannerCase{"LabelWithoutColon", kTitle + "Spring\n", kLabelReaders, title(0, "")},
        ScannerCase{"NoLineEndAtEndOfFile", kTitleLine + "A", kLabelReaders, title(0, "")},
        ScannerCase{"UnknownLabel", kKana + kFullWidthColon + "A\n", kLabelReaders, title(0, "")},
        ScannerCase{
            "LabelsMatchWholeNotByPrefix",
            kComposedYear + kFullWidthColon + "1998\n" + kComposer + kFullWidthColon + "Bach\n",
            kLabelReaders, fields_with({{2, {1, "Bach"}}, {6, {1, "1998"}}})},
        ScannerCase{"LabelThatIsOnlyAPrefixOfAnother",
                    kTitle.substr(0, 2) + kFullWidthColon + "X\n", kLabelReaders, title(0, "")},
        ScannerCase{"LeadAbandonedByLineEnd", "\x81\n" + kTitleLine + "A\n", kLabelReaders,
                    title(1, "A")}),
    case_name);

// Lengths at and just past the two limits: nine double-byte characters (18 bytes) for a label, 127
// bytes for a value. Full-width spaces do not count towards the nine, but a tenth character rules
// the line out even if the last ones spell a known label. A pair is stored whole or not at all:
// after 125 bytes it ends at 127, after 126 it would need 128 and is dropped. That drop also
// closes the value, so the "b" after it is not stored although one byte is free. Trimming comes
// after the cut: 120 letters and six spaces leave 120.
INSTANTIATE_TEST_SUITE_P(
    Limits, LabelLineTest,
    testing::Values(
        ScannerCase{"LongestLabelFits", kVoraVersion + kFullWidthColon + "1.0\n", kLabelReaders,
                    fields_with({{12, {1, "1.0"}}})},
        ScannerCase{"LongestLabelWithFullWidthSpaces",
                    kFullWidthSpace + kVoraVersion.substr(0, 8) + kFullWidthSpace +
                        kVoraVersion.substr(8) + kFullWidthColon + "1.0\n",
                    kLabelReaders, fields_with({{12, {1, "1.0"}}})},
        ScannerCase{"TenthCharacterDisqualifies", kVoraVersion + kKana + kFullWidthColon + "1.0\n",
                    kLabelReaders, fields_with({})},
        ScannerCase{"TenCharacterLabelEndingInAKnownOne",
                    times(8, kKana) + kTitle + kFullWidthColon + "x\n", kLabelReaders,
                    fields_with({})},
        ScannerCase{"ValueOf127Bytes", kTitleLine + std::string(127, 'a') + "\n", kLabelReaders,
                    title(1, std::string(127, 'a'))},
        ScannerCase{"ValueOf200BytesKeepsFirst127", kTitleLine + std::string(200, 'a') + "\n",
                    kLabelReaders, title(1, std::string(127, 'a'))},
        ScannerCase{"DoubleByteEndsAt127",
                    kTitleLine + std::string(125, 'a') + times(3, kKana) + "\n", kLabelReaders,
                    title(1, std::string(125, 'a') + kKana)},
        ScannerCase{"DoubleByteNeverCutAt126", kTitleLine + std::string(126, 'a') + kKana + "b\n",
                    kLabelReaders, title(1, std::string(126, 'a'))},
        ScannerCase{"SingleByteFills127After126", kTitleLine + std::string(126, 'a') + "bc\n",
                    kLabelReaders, title(1, std::string(126, 'a') + "b")},
        ScannerCase{"TrimAppliesToCutValue",
                    kTitleLine + std::string(120, 'a') + std::string(6, ' ') + kKana + "\n",
                    kLabelReaders, title(1, std::string(120, 'a'))},
        ScannerCase{"CutValueStillEndsAtLineEnd",
                    kTitleLine + std::string(300, 'a') + "\n" + kComposer + kFullWidthColon + "B\n",
                    kLabelReaders, fields_with({{0, {1, std::string(127, 'a')}}, {2, {1, "B"}}})}),
    case_name);

// Who wins when a field is set twice. In a combined read a second label line empties the value but
// leaves mark 1, and that mark keeps the field taken, so a third line cannot fill it again: A, B,
// Z ends as an empty value. Reading labels only, the same three lines end as Z. A directive's
// value, mark 2, is neither replaced nor emptied by a label line that follows or encloses it. With
// labels only, the directive's text is itself the value, quotes and asterisk included.
INSTANTIATE_TEST_SUITE_P(
    Repeats, LabelLineTest,
    testing::Values(ScannerCase{"CombinedRepeatEmptiesTheValue",
                                kTitleLine + "A\n" + kTitleLine + "B\n", kBoth, title(1, "")},
                    ScannerCase{"CombinedThirdLineStaysEmpty",
                                kTitleLine + "A\n" + kTitleLine + "B\n" + kTitleLine + "Z\n", kBoth,
                                title(1, "")},
                    ScannerCase{"LabelsOnlyLastLineWins",
                                kTitleLine + "A\n" + kTitleLine + "B\n" + kTitleLine + "Z\n",
                                kLabelsOnly, title(1, "Z")},
                    // A line that stores nothing is no repeat.
                    ScannerCase{"EmptySecondLineIsNoRepeat", kTitleLine + "A\n" + kTitleLine + "\n",
                                kLabelReaders, title(1, "A")},
                    ScannerCase{"KeyDirectiveBeforeLabelLineWins",
                                "*Title 'K'\n" + kTitleLine + "A\n", kBoth, title(2, "K")},
                    ScannerCase{"LabelsOnlyIgnoresDirectives", "*Title 'K'\n" + kTitleLine + "A\n",
                                kLabelsOnly, title(1, "A")},
                    // The directive closes before the line ends, so the line finds the field taken.
                    ScannerCase{"DirectiveInsideALabelLine", kTitleLine + "*Title 'X'\n", kBoth,
                                title(2, "X")},
                    ScannerCase{"DirectiveInsideALabelLineLabelsOnly", kTitleLine + "*Title 'X'\n",
                                kLabelsOnly, title(1, "*Title 'X'")}),
    case_name);

}  // namespace
