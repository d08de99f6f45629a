// Key directives: "*", a field's ASCII key, then the value between quotes, anywhere in the file.
#include <string>

#include "tests/scanner_cases.h"

namespace {

using namespace sjis;

// Directives must give the same fields whether or not label lines are read too, so most cases name
// both readers.
const std::vector<ReadKind> kKeyReaders = {READ_BOTH, READ_KEYS};
// For cases that mix directives with label lines, where reading keys alone would leave nothing to
// compete.
const std::vector<ReadKind> kBoth = {READ_BOTH};

// The expectation covers the whole store, so a value that lands in a second field fails the case
// as well.
Fields title(const std::string& value) { return fields_with({{0, {SOURCE_KEY_DIRECTIVE, value}}}); }
// Differs from title(""): an empty pair of quotes still marks the field as set by a directive,
// while here no field has a source.
Fields none() { return fields_with({}); }

// One fixture and one test body serve the suites below, which differ only in their case lists.
class KeyDirectiveTest : public ScannerTest {};
TEST_P(KeyDirectiveTest, Stores) { check(); }

// Every recognition case is written with single quotes; each runs again with double quotes.
std::vector<ScannerCase> with_both_quotes(std::vector<ScannerCase> cases) {
  // Taken before the loop because the loop appends to the same vector; testing against the live
  // size would never end.
  const std::size_t n = cases.size();
  static std::vector<std::string> names;  // the copies' names must outlive the suite
  // Growing the vector would move its strings and leave the c_str() pointers already handed out
  // dangling. The room reserved is enough for one call, as the names of a further call would be
  // added to the same static vector.
  names.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    // A copy, not a reference, since the push_back below may reallocate the vector.
    ScannerCase c = cases[i];
    // Every single quote is swapped while the expected fields stay as they are, so a case belongs
    // in this list only if its result doesn't depend on which kind of quote it uses.
    for (char& b : c.bytes) {
      if (b == '\'') b = '"';
    }
    // The suffix keeps test names unique, as GoogleTest requires: Plain also runs as
    // PlainDoubleQuoted.
    names.push_back(std::string(c.name) + "DoubleQuoted");
    c.name = names.back().c_str();
    cases.push_back(c);
  }
  return cases;
}

// Blanks, line ends, '=' and ':' don't break up a name, so "*Ti tle" still gathers Title, but a
// new star starts the name over. Hyphens, underscores and digits count as part of it, which is why
// Title2 matches no field. An unknown name still consumes its quoted value. In the stray quote
// case, Note's value runs up to the quote before Real, Real is then plain text, and the last quote
// opens a value that never closes, so nothing is stored.
INSTANTIATE_TEST_SUITE_P(
    Recognition, KeyDirectiveTest,
    testing::ValuesIn(with_both_quotes({
        ScannerCase{"Plain", "*Title 'Spring'", kKeyReaders, title("Spring")},
        ScannerCase{"LowerCaseName", "*title 'Spring'", kKeyReaders, title("Spring")},
        ScannerCase{"UpperCaseName", "*TITLE 'Spring'", kKeyReaders, title("Spring")},
        ScannerCase{"EqualsBetweenNameAndQuote", "*Title = 'Spring'", kKeyReaders, title("Spring")},
        ScannerCase{"ColonBetweenNameAndQuote", "*Title:'Spring'", kKeyReaders, title("Spring")},
        ScannerCase{"LineEndBetweenNameAndQuote", "*Title\r\n'Spring'", kKeyReaders,
                    title("Spring")},
        ScannerCase{"NameGoesOnAfterSpace", "*Ti tle 'X'", kKeyReaders, title("X")},
        ScannerCase{"BlankAfterStar", "* Title 'X'", kKeyReaders, title("X")},
        ScannerCase{"DoubledStar", "**Title 'X'", kKeyReaders, title("X")},
        ScannerCase{"StarInsideNameStartsAgain", "*Title *Genre 'X'", kKeyReaders,
                    fields_with({{1, {2, "X"}}})},
        ScannerCase{"ValueSpansLines", "*Comment 'one\r\ntwo'", kKeyReaders,
                    fields_with({{15, {2, "onetwo"}}})},
        ScannerCase{"ControlBytesInValueDropped", "*Title 'a\x01\tb\x1F'", kKeyReaders,
                    title("ab")},
        ScannerCase{"SpacesKept", "*Title '  padded  '", kKeyReaders, title("  padded  ")},
        ScannerCase{"EmptyValue", "*Title ''", kKeyReaders, title("")},
        ScannerCase{"UnknownKeyThenKnown", "*Unknown 'X' *Title 'Y'", kKeyReaders, title("Y")},
        ScannerCase{"UnclosedQuote", "*Title 'Spring", kKeyReaders, none()},
        ScannerCase{"HyphenIsANameCharacter", "*E-Mail 'x'", kKeyReaders,
                    fields_with({{9, {2, "x"}}})},
        ScannerCase{"UnderscoreMakesAnotherName", "*Composed_Year '1998'", kKeyReaders, none()},
        ScannerCase{"DigitsInName", "*Title2 'x' *DataVersion '1.0'", kKeyReaders,
                    fields_with({{11, {2, "1.0"}}})},
        ScannerCase{"LastDirectiveWins", "*Title 'A' *Title 'B'", kKeyReaders, title("B")},
        ScannerCase{"DirectiveInMidLine", "t120 o4 c d *Title 'X' e f", kKeyReaders, title("X")},
        ScannerCase{"DoubleByteInNameVanishes", "*Ti" + kKana + "tle 'X'", kKeyReaders, title("X")},
        ScannerCase{"DoubleByteAfterStarIgnored", "*" + kKana + "Title 'X'", kKeyReaders,
                    title("X")},
        // 'T' is the trail of the pair the 0x82 opens, so the name starts at 'i'.
        ScannerCase{"TrailLetterIsNoNameCharacter", "*\x82Title 'X'", kKeyReaders, none()},
        ScannerCase{"QuoteAbandonsALead", "*Title \x82'X'", kKeyReaders, title("X")},
        ScannerCase{"DoubleByteValue", "*Title '" + kKana + kFullWidthSpace + "'", kKeyReaders,
                    title(kKana + kFullWidthSpace)},
        ScannerCase{"NameLongerThanTheLimit", "*" + std::string(40, 'A') + " 'x' *Title 'Y'",
                    kKeyReaders, title("Y")},
        // A quote in ordinary text takes everything up to the next one, directive included.
        ScannerCase{"StrayQuoteSwallowsADirective", "*Note 'x\n*Title 'Real'\n", kKeyReaders,
                    none()},
        ScannerCase{"NoStarNoDirective", "Title 'X'", kKeyReaders, none()},
    })),
    case_name);

// Only the kind of quote that opened a value closes it. In 'It's' the apostrophe ends the value at
// It, and the final quote opens another that never closes, leaving the stored It alone. These
// cases stay out of with_both_quotes because swapping would merge the two kinds: "It's" would
// become "It"s" and give It.
INSTANTIATE_TEST_SUITE_P(Quotes, KeyDirectiveTest,
                         testing::Values(ScannerCase{"SingleQuoteInsideDoubleQuotes",
                                                     "*Title \"It's\"", kKeyReaders, title("It's")},
                                         ScannerCase{"DoubleQuoteInsideSingleQuotes",
                                                     "*Title 'say \"hi\"'", kKeyReaders,
                                                     title("say \"hi\"")},
                                         ScannerCase{"ApostropheClosesSingleQuotes",
                                                     "*Title 'It's'", kKeyReaders, title("It")}),
                         case_name);

// A value holds at most 127 bytes, and a double-byte character goes in only if both its bytes fit.
// After 125 letters the first pair fills bytes 126 and 127 and the second is dropped. After 126
// letters the pair would need 128, so it is left out, and the single b behind it is not moved up
// into the free byte. Bytes beyond the limit are still scanned for the closing quote; otherwise
// the Genre directive after 300 letters would be lost.
INSTANTIATE_TEST_SUITE_P(
    Limits, KeyDirectiveTest,
    testing::Values(
        ScannerCase{"ValueOf127Bytes", "*Title '" + std::string(127, 'a') + "'", kKeyReaders,
                    title(std::string(127, 'a'))},
        ScannerCase{"ValueOf200BytesKeepsFirst127", "*Title '" + std::string(200, 'a') + "'",
                    kKeyReaders, title(std::string(127, 'a'))},
        ScannerCase{"DoubleByteEndsAt127", "*Title '" + std::string(125, 'a') + kKana + kKana + "'",
                    kKeyReaders, title(std::string(125, 'a') + kKana)},
        ScannerCase{"DoubleByteNeverCutAt126", "*Title '" + std::string(126, 'a') + kKana + "b'",
                    kKeyReaders, title(std::string(126, 'a'))},
        ScannerCase{"FullValueStillClosesOnItsQuote",
                    "*Title '" + std::string(300, 'a') + "' *Genre 'g'", kKeyReaders,
                    fields_with({{0, {2, std::string(127, 'a')}}, {1, {2, "g"}}})}),
    case_name);

// A directive beats a label line for the same field in either order, unlike two directives, where
// the later one wins. The last case reads keys only, so Title stays unset although its label line
// is there, and just Genre is stored.
INSTANTIATE_TEST_SUITE_P(
    Precedence, KeyDirectiveTest,
    testing::Values(
        ScannerCase{"DirectiveThenLabelLine", "*Title 'A'\n" + kTitle + kFullWidthColon + "B\n",
                    kBoth, title("A")},
        ScannerCase{"LabelLineThenDirective", kTitle + kFullWidthColon + "B\n*Title 'A'\n", kBoth,
                    title("A")},
        ScannerCase{"RepeatedLabelLinesThenDirective",
                    kTitle + kFullWidthColon + "B\n" + kTitle + kFullWidthColon + "C\n*Title 'A'",
                    kBoth, title("A")},
        ScannerCase{"KeysOnlyIgnoresLabelLines",
                    kTitle + kFullWidthColon + "B\n*Genre 'g'\n",
                    {READ_KEYS},
                    fields_with({{1, {2, "g"}}})}),
    case_name);

}  // namespace
