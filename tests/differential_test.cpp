// The fast path must store exactly what feeding every byte stores, on any input: random token
// soups and inputs that put lead bytes, CR, Ctrl-Z and stop bytes at block boundaries and at the
// end of the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "header/key_directive_scanner.h"
#include "header/stop_search.h"
#include "platform/file.h"
#include "tests/test_files.h"

namespace {

class Soup {
 public:
  explicit Soup(unsigned seed) : rng_(seed) {
    for (int i = 0; i < FIELD_COUNT; ++i) {
      char buffer[LABEL_TEXT_MAX + 1];
      header_get_label(i, LABEL_TEXT_MAX, buffer);
      labels_.emplace_back(buffer);
      header_get_key(i, LABEL_TEXT_MAX, buffer);
      keys_.emplace_back(buffer);
    }
  }

  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  // One piece of a Vora-like file, weighted towards what moves the scanners.
  std::string token() {
    switch (below(20)) {
      case 0:
        return labels_[below(FIELD_COUNT)];
      case 1:
        return sjis::kFullWidthColon;
      case 2:
        return sjis::kFullWidthSpace;
      case 3:
        return "*";
      case 4:
        return mixed_case(keys_[below(FIELD_COUNT)]);
      case 5:
        return below(2) ? "'" : "\"";
      case 6:
        return "\n";
      case 7:
        return "\r\n";
      case 8:
        return "\r";
      case 9:
        return below(40) == 0 ? "\x1A" : " ";
      case 10: {
        static const char kLeads[] = {'\x81', '\x7F', '\x80', '\xFF', '\xE0', '\x9F'};
        return std::string(1, kLeads[below(sizeof kLeads)]);
      }
      case 11:
        return std::string(1, static_cast<char>(below(256)));
      case 12:
        return std::string(1 + below(8), static_cast<char>('a' + below(26)));
      case 13:
        return below(2) ? "\t" : ";";
      case 14:
        return "!";
      case 15:
        return std::string(100 + below(100), 'v');
      case 16:
        return sjis::kKana;
      case 17:
        return "t120 o4 l8 c d e f g a b\r\n";
      case 18:
        return std::string(1, "=:-_ 0"[below(6)]);
      default:
        return std::string(1 + below(4), ' ');
    }
  }

  std::string soup(int tokens) {
    std::string s;
    for (int i = 0; i < tokens; ++i) s += token();
    return s;
  }

 private:
  std::string mixed_case(std::string key) {
    for (char& c : key) {
      if (below(4) == 0 && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (below(4) == 0 && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return key;
  }

  std::mt19937 rng_;
  std::vector<std::string> labels_;
  std::vector<std::string> keys_;
};

void expect_same_on_both_paths(const std::string& bytes, const std::string& what) {
  TempFile file(bytes);
  for (ReadKind kind : {READ_BOTH, READ_LABELS, READ_KEYS}) {
    ASSERT_EQ(header_read_file(file.path(), kind, FEED_EVERY_BYTE), 1);
    const Fields every_byte = stored_fields();
    ASSERT_EQ(header_read_file(file.path(), kind, FEED_SKIPPING), 1);
    ASSERT_EQ(stored_fields(), every_byte)
        << what << ", reader " << static_cast<int>(kind) << ", input \"" << escaped(bytes) << "\"";
  }
}

// The same with each kind of vectors the machine runs, whose window bits the fast path's walks
// take (the reader itself uses the widest).
void expect_same_with_every_vector_kind(const std::string& bytes, const std::string& what) {
  TempFile file(bytes);
  for (ReadKind kind : {READ_BOTH, READ_KEYS}) {
    ASSERT_EQ(header_read_file(file.path(), kind, FEED_EVERY_BYTE), 1);
    const Fields every_byte = stored_fields();
#ifdef VORAHEAD_STOP_SEARCH_VECTORS
    for (VectorKind vectors : VECTOR_KINDS) {
      if (!vector_kind_runs(vectors)) continue;
      ASSERT_EQ(header_read_file(file.path(), kind, FEED_SKIPPING, vectors), 1);
      ASSERT_EQ(stored_fields(), every_byte)
          << what << ", reader " << static_cast<int>(kind) << ", vectors "
          << static_cast<int>(vectors) << ", input \"" << escaped(bytes) << "\"";
    }
#endif
  }
}

TEST(Differential, RandomSoups) {
  Soup soup(20261220);
  for (int i = 0; i < 3000; ++i) {
    const std::string bytes = soup.soup(1 + soup.below(400));
    expect_same_on_both_paths(bytes, "soup " + std::to_string(i));
    if (i % 4 == 0) expect_same_with_every_vector_kind(bytes, "soup " + std::to_string(i));
    if (testing::Test::HasFatalFailure()) return;
  }
}

// Soups whose header items actually land: a header block first, then a tail of noise.
TEST(Differential, HeaderBlocksThenNoise) {
  Soup soup(7);
  for (int i = 0; i < 500; ++i) {
    std::string header;
    for (int k = 0; k < 8; ++k) {
      header += soup.token() == "*" ? "*Title '" + soup.soup(3) + "'\r\n"
                                    : sjis::kTitle + sjis::kFullWidthColon + soup.soup(4) + "\r\n";
    }
    expect_same_on_both_paths(header + soup.soup(200), "header block " + std::to_string(i));
    if (testing::Test::HasFatalFailure()) return;
  }
}

// Each interesting piece placed so that it straddles, starts or ends at the first block boundary,
// after filler that leaves the scanners skipping or in the middle of an item.
TEST(Differential, PiecesAtBlockBoundaries) {
  const std::vector<std::string> pieces = {
      "\x82\xA0",  // a pair split by the boundary
      // line starts the search looks past: fillers, then a pair that can or cannot begin a label
      "\n; \x82\xA0x\n",
      "\n\t!" + sjis::kFullWidthSpace + sjis::kTitle + sjis::kFullWidthColon + "t\n",
      "\n;\x8B\r\xC8\x96\xBC" + sjis::kFullWidthColon + "u\n",
      "\n " + sjis::kFullWidthColon + "v\n",
      // line starts decided by their first two characters: a label split by a full-width space,
      // a label's first character and then no label, a full-width space before the colon
      "\n" + sjis::kTitle.substr(0, 2) + sjis::kFullWidthSpace + "\t" + sjis::kTitle.substr(2) +
          sjis::kFullWidthColon + "w\n",
      "\n" + sjis::kTitle.substr(0, 2) + "x\n",
      "\n" + sjis::kFullWidthSpace + sjis::kFullWidthColon + "z\n",
      "\x81\r\x46",
      "\r\n",
      "\r",
      "\x1A",
      "*Title 'x'",
      "\n" + sjis::kTitle + sjis::kFullWidthColon + "v\n",
      "'",
      "\"",
      "\n",
      "*",
      "\x81",
  };
  const std::vector<std::string> fillers = {
      "t120 o4 l8 c d e f g a b\r\n",  // skipping to line ends
      "; " + sjis::kComment + sjis::kFullWidthColon + std::string(150, 'c') + "\r\n",  // full value
      "*Comment '" + std::string(200, 'q'),  // full quoted value
      "*Comment '",                          // open quote
      sjis::kTitle + sjis::kFullWidthColon,  // open label line
      std::string(1, '\x81'),                // lone leads
  };
  const int boundary = PLATFORM_READ_BLOCK;
  for (std::size_t f = 0; f < fillers.size(); ++f) {
    for (std::size_t p = 0; p < pieces.size(); ++p) {
      for (int offset = -3; offset <= 1; ++offset) {
        std::string bytes;
        while (static_cast<int>(bytes.size()) <
               boundary + offset - static_cast<int>(fillers[f].size()))
          bytes += fillers[f];
        bytes.resize(static_cast<std::size_t>(boundary + offset), 'z');
        bytes += pieces[p] + "*Genre 'g' " + sjis::kComposer + sjis::kFullWidthColon + "c\n";
        expect_same_on_both_paths(bytes, "filler " + std::to_string(f) + ", piece " +
                                             std::to_string(p) + ", offset " +
                                             std::to_string(offset));
        if (testing::Test::HasFatalFailure()) return;
        // The same piece as the very end of the file.
        bytes.resize(static_cast<std::size_t>(boundary + offset));
        expect_same_on_both_paths(bytes + pieces[p], "at the end, filler " + std::to_string(f) +
                                                         ", piece " + std::to_string(p));
        if (testing::Test::HasFatalFailure()) return;
      }
    }
  }
}

// A label line long enough for the reader to take its label, colon and blanks at once, whose
// value's first character (a full-width space, still a blank there, or a pair, which opens the
// value) stands at each place around a block's end.
TEST(Differential, LabelValueOpensAtABlockEnd) {
  const int boundary = PLATFORM_READ_BLOCK;
  const std::string gap = sjis::kTitle + sjis::kFullWidthColon + std::string(20, ' ');
  for (const std::string& first : {sjis::kFullWidthSpace, sjis::kKana}) {
    for (int offset = -3; offset <= 1; ++offset) {
      std::string bytes(static_cast<std::size_t>(boundary + offset) - gap.size() - 1, 'z');
      bytes += "\n" + gap + first + "Spring\n";
      expect_same_on_both_paths(bytes, "offset " + std::to_string(offset));
      if (testing::Test::HasFatalFailure()) return;
    }
  }
}

// Directives thick enough for the reader to feed the key scanner from the window it stopped in,
// with what that leaves to the rest of the reader just after: each case after every length of
// padding, so that it meets the window's end at each of its bytes.
TEST(Differential, DirectivesFedFromTheWindow) {
  const std::vector<std::string> cases = {
      // A value filled up at a lead byte, whose trail the skip then passes over, so that the
      // reader last saw a lead; then a lead and a letter after an asterisk: a character, no
      // key's first letter.
      "*Title \"" + std::string(VALUE_TEXT_MAX - 1, 'v') + "\x82\x41\"*\x82\x41rtist\"x\"",
      "*\x7F\x41rtist\"x\" *\x80\x41rtist\"y\"",  // leads at the low end of the range
      "*2 'la' *v+4 \"la\"\r\n" + sjis::kTitle + sjis::kFullWidthColon + "Spring\r\n",
      "*2 'la\x1A' *Title \"x\"",  // Ctrl-Z inside a value for no field ends the stream
      "*Tit\r\nle 'a\tb' **Genre\r'g\r\ng' *Artist 'y\x82'",  // breaks in names and values
      // Letters after lead bytes: a pair's trail, or a character by itself where the run of
      // lead-range bytes before it is even, or where the byte after a lead abandons it (0x7F,
      // 0xFD), or across a CR, which the stream removes, so that the lead pairs with the letter.
      "*\x81\x81\x41rtist 'a' *\x81\x81\x81\x41rtist 'b' *\x81\x7F\x41rtist 'c'",
      "*\x81\xFD\x41rtist 'd' *\x81\r\x41rtist 'e' *\x81\r\rGenre 'f' *\x41\r\x81rtist 'g'",
      // Directives for no field thick before and after ones for a field, and names that begin
      // a key and are none: too short, one letter more, or long past the name's limit.
      "*2'la'*v+4\"la\"*t+2'x'*Title'T'*3\"i'm\"*Genre\"G\"*4'la'",
      "*Titl 'x' *Titlex 'y' *TitleTitleTitleTitleTitle 'z' *Artist'A'",
      // A quote after an asterisk and before any name character opens nothing; a double-byte
      // character inside a name vanishes from it.
      "* 'x' Title 'y' *Ti\x82\xA0tle 'z'",
      // Lines that cannot be label lines passed over, then one that is, after blanks: the
      // search may find its blanks running on from the window before.
      "*2 'la'\r\nb *3\r\n;x\r\n \t " + sjis::kTitle + sjis::kFullWidthColon + "Spring\r\n",
      "*Title 'a'\r\n" + sjis::kKana + "\r\n\t" + sjis::kFullWidthSpace + sjis::kComposer +
          sjis::kFullWidthColon + "c\r\n*Ti\ntle 'b'",
      // The walk going on through windows that hold none of the bytes the scanner's state stops
      // at: quotes while it is idle, then a key and a value with no asterisk before them; and
      // asterisks and the other quote in a value for no field, then a directive inside it.
      "*2'la' " + std::string(70, '\'') + std::string(70, '"') + " Title 'no directive'",
      "*3 '" + std::string(70, '*') + std::string(70, '"') + " *Title \"in a value\" ' *Artist 'A'",
  };
  for (std::size_t c = 0; c < cases.size(); ++c) {
    for (int padding = 0; padding < 80; ++padding) {
      // The search goes window by window only with a window's bytes still ahead of it.
      const std::string bytes = "A " + std::string(static_cast<std::size_t>(padding), 'c') +
                                cases[c] + " *Genre 'g'\r\n" + std::string(160, 'e') + "\r\n";
      expect_same_with_every_vector_kind(
          bytes, "case " + std::to_string(c) + ", padding " + std::to_string(padding));
      if (testing::Test::HasFatalFailure()) return;
    }
  }
}

// Text in which many lines begin like a label, as prose and lyrics do: once a piece has many
// such lines the search tests their starts several windows at a time, and must still stop at
// the first label line or stop byte. Among them, label lines (some with blanks inside, which
// the walk decides), lines that only begin like one, directives and lines of other bytes.
TEST(Differential, ManyLinesThatBeginLikeLabels) {
  std::mt19937 rng(20261221);
  std::vector<std::string> labels;
  for (int i = 0; i < FIELD_COUNT; ++i) {
    char label[LABEL_TEXT_MAX + 1];
    header_get_label(i, LABEL_TEXT_MAX, label);
    labels.emplace_back(label);
  }
  const std::vector<std::string> openers = {"", "", "", ";", " ", "\t", "!", sjis::kFullWidthSpace};
  const auto pick = [&rng](const std::vector<std::string>& from) {
    return from[rng() % from.size()];
  };
  for (int input = 0; input < 300; ++input) {
    // Half the inputs have no directive, whose asterisks stop the search: long stretches of
    // windows go by with their starts waiting.
    const bool directives = input % 2 == 0;
    std::string bytes;
    const int lines = 20 + static_cast<int>(rng() % (directives ? 150 : 600));
    for (int line = 0; line < lines; ++line) {
      const std::string label = pick(labels);
      std::string text = pick(openers);
      switch (rng() % 12) {
        case 0:  // a label line
          text += label + sjis::kFullWidthColon + "v" + std::to_string(input);
          break;
        case 1:  // a label line with a blank inside its label
          text +=
              label.substr(0, 2) + pick(openers) + label.substr(2) + sjis::kFullWidthColon + "w";
          break;
        case 2:
          if (directives) text += "*2 'la' *Title \"t" + std::to_string(line) + "\"";
          break;
        case 3:
          text += "c d e f g a b";
          break;
        default:  // the first characters of a label, then other characters
          text += label.substr(0, 2 * (1 + rng() % 3));
          for (int k = 1 + static_cast<int>(rng() % 12); k > 0; --k) text += sjis::kKana;
          if (rng() % 8 == 0) text += sjis::kFullWidthColon + "x";
          break;
      }
      // Mostly prose: a label line or a directive only now and then.
      if (rng() % 4 != 0 && (text.find('*') != std::string::npos ||
                             text.find(sjis::kFullWidthColon) != std::string::npos))
        continue;
      bytes += text + (rng() % 2 ? "\r\n" : "\n");
    }
    const std::string what = "input " + std::to_string(input);
    expect_same_on_both_paths(bytes, what);
    expect_same_with_every_vector_kind(bytes, what);
    if (testing::Test::HasFatalFailure()) return;
  }
}

// After a label line that such a search found, the next search may start in the same window
// and go on into the next one, where another label line may begin right after the window's
// last line end and blanks: the window must be kept with the carry of those blanks.
TEST(Differential, LabelLineAfterManyThatBeginLikeOne) {
  // Twice as many windows of such lines as the search meets before it keeps their starts.
#ifdef VORAHEAD_STOP_SEARCH_VECTORS
  const int windows = 2 * LABEL_LIKE_WINDOWS;
#else
  const int windows = 16;
#endif
  const std::string line = sjis::kComposer + sjis::kKana + sjis::kKana + "\r\n";
  std::string prose;
  while (prose.size() < static_cast<std::size_t>(windows) * 64) prose += line;
  const std::vector<std::string> blanks = {"", " \t", sjis::kFullWidthSpace};
  for (const std::string& blank : blanks) {
    for (int padding = 0; padding < 130; ++padding) {
      const std::string bytes = prose + sjis::kTitle + sjis::kFullWidthColon + "t\r\n" +
                                std::string(static_cast<std::size_t>(padding), 'x') + "\r\n" +
                                blank + sjis::kComment + sjis::kFullWidthColon + "c\r\n" +
                                std::string(100, 'y');
      const std::string what = "blank " + escaped(blank) + ", padding " + std::to_string(padding);
      expect_same_on_both_paths(bytes, what);
      expect_same_with_every_vector_kind(bytes, what);
      if (testing::Test::HasFatalFailure()) return;
    }
  }
}

}  // namespace

namespace {

// The vector search against the byte-by-byte rule it stands for, on every length and start.
TEST(Differential, StopSearchMatchesTheByteRule) {
  std::mt19937 rng(99);
  const unsigned char kInteresting[] = {0x0A, 0x0D, 0x1A, '*',  '"',  '\'', ' ',  '\t', '!',
                                        ';',  0x7F, 0x9F, 0xA0, 0xDF, 0xE0, 0xFF, 'a',  0x80};
  for (int round = 0; round < 20000; ++round) {
    StopSet set;
    stop_set_start(set, rng() % 2 == 0);
    // The bytes the scanners stop at: never a filler a line may open with.
    static const unsigned char kStops[] = {0x0A, 0x1A, '*', '"', '\''};
    const int count = 1 + static_cast<int>(rng() % STOP_BYTES_MAX);
    for (int i = 0; i < count; ++i) stop_set_add(set, kStops[rng() % sizeof kStops]);
    std::vector<unsigned char> buffer(rng() % 300);
    for (auto& b : buffer)
      b = rng() % 2 ? kInteresting[rng() % sizeof kInteresting] : static_cast<unsigned char>(rng());
    const unsigned char* begin = buffer.data();
    const unsigned char* end = begin + buffer.size();
    const unsigned char* start = begin + (buffer.empty() ? 0 : rng() % buffer.size());
    const unsigned char* want = find_stop_bytewise(start, end, set);
#ifdef VORAHEAD_STOP_SEARCH_VECTORS
    for (VectorKind kind : VECTOR_KINDS) {
      if (!vector_kind_runs(kind)) continue;
      ASSERT_EQ(find_stop_using(kind, start, end, set) - begin, want - begin)
          << "round " << round << ", vectors " << static_cast<int>(kind);
    }
#endif
    ASSERT_EQ(find_stop(start, end, set) - begin, want - begin) << "round " << round;
  }
}

#ifdef VORAHEAD_STOP_SEARCH_VECTORS
// The key scanner's bits of a window, each kind of vectors against the bytes one by one: every
// byte value at every place of the window.
TEST(Differential, WindowKeyBitsMatchTheBytes) {
  for (VectorKind kind : VECTOR_KINDS) {
    if (!vector_kind_runs(kind)) continue;
    for (int round = 0; round < 256; ++round) {
      // A window is walked with a byte after it.
      unsigned char window[STOP_WINDOW + 1];
      for (int i = 0; i <= STOP_WINDOW; ++i) window[i] = static_cast<unsigned char>(round + 37 * i);
      KeyWindowBits want = {0, 0, 0, 0, 0, 0, 0};
      for (int i = 0; i < STOP_WINDOW; ++i) {
        const WindowBits bit = 1ULL << i;
        if (key_name_low(window[i])) want.names_low |= bit;
        if (key_name_high(window[i])) want.names_high |= bit;
        if (sjis_is_lead(window[i])) want.leads |= bit;
        if (window[i] == BYTE_CR) want.crs |= bit;
      }
      const KeyWindowBits got = window_key_bits_using(kind, window);
      const std::string where =
          "vectors " + std::to_string(static_cast<int>(kind)) + ", round " + std::to_string(round);
      ASSERT_EQ(got.names_low, want.names_low) << where;
      ASSERT_EQ(got.names_high, want.names_high) << where;
      ASSERT_EQ(got.leads, want.leads) << where;
      ASSERT_EQ(got.crs, want.crs) << where;
      // The key start bits may be set anywhere, but must be at every key's first and second
      // characters.
      for (int i = 0; i < STOP_WINDOW; ++i) {
        const unsigned starts = window[i] < KEY_START_BYTES ? KEY_START_BITS.bits[window[i]] : 0;
        if ((starts & KEY_START_FIRST) != 0) {
          ASSERT_TRUE(got.key_firsts >> i & 1) << where;
        }
        if ((starts & KEY_START_SECOND) != 0) {
          ASSERT_TRUE(got.key_seconds >> i & 1) << where;
        }
        const unsigned first = window[i];
        const unsigned second = window[i + 1];
        if (first < KEY_START_BYTES && second < KEY_START_BYTES &&
            field_key_rows(field_key_rows(FIELD_ALL_ROWS, 0, first), 1, second) != 0) {
          ASSERT_TRUE(got.key_pairs >> i & 1) << where;
        }
      }
    }
  }
}

// The window above puts only bytes 37 apart side by side, which no key begins with: every two
// bytes that begin some key, in either case, at every place of a window, must have their bits.
TEST(Differential, WindowKeyBitsTakeEveryKeyStart) {
  for (VectorKind kind : VECTOR_KINDS) {
    if (!vector_kind_runs(kind)) continue;
    for (unsigned first = 0; first < KEY_START_BYTES; ++first) {
      for (unsigned second = 0; second < KEY_START_BYTES; ++second) {
        if (field_key_rows(field_key_rows(FIELD_ALL_ROWS, 0, first), 1, second) == 0) continue;
        for (int i = 0; i < STOP_WINDOW; ++i) {
          unsigned char window[STOP_WINDOW + 1];
          std::memset(window, '.', sizeof window);
          window[i] = static_cast<unsigned char>(first);
          window[i + 1] = static_cast<unsigned char>(second);
          const KeyWindowBits got = window_key_bits_using(kind, window);
          const std::string where = "vectors " + std::to_string(static_cast<int>(kind)) + ", " +
                                    static_cast<char>(first) + static_cast<char>(second) + " at " +
                                    std::to_string(i);
          EXPECT_TRUE(got.key_firsts >> i & 1) << where;
          EXPECT_TRUE(got.key_pairs >> i & 1) << where;
          if (i + 1 < STOP_WINDOW) {
            EXPECT_TRUE(got.key_seconds >> (i + 1) & 1) << where;
          }
        }
      }
    }
  }
}

// Which lead-range bytes open a pair, worked out for a window at once, against the tracker
// going byte by byte after a byte that stands alone; runs of lead-range bytes of every length,
// with bytes that are no trail among them.
TEST(Differential, WindowLeadBytesFollowTheTracker) {
  std::mt19937 rng(64);
  const unsigned char kBytes[] = {0x81, 0x81, 0x9F, 0xE0, 0x7F, 0xFD, 0xFF, 0x41, 0x40, 0xA0, '*'};
  for (int round = 0; round < 20000; ++round) {
    unsigned char window[STOP_WINDOW];
    window[0] = '*';
    for (int i = 1; i < STOP_WINDOW; ++i) window[i] = kBytes[rng() % sizeof kBytes];
    DoubleByteTracker tracker;
    tracker_start(tracker);
    WindowBits leads = 0;
    WindowBits want = 0;
    for (int i = 0; i < STOP_WINDOW; ++i) {
      if (sjis_is_lead(window[i])) leads |= 1ULL << i;
      if (tracker_update(tracker, window[i]) == SJIS_LEAD) want |= 1ULL << i;
    }
    ASSERT_EQ(window_lead_bytes(leads), want) << "round " << round;
  }
}
#endif

// The key scanner across a stretch at once, against its feed a byte at a time: random stretches
// of asterisks, quotes, keys and other names, blanks and double-byte characters (some with a
// letter for a trail), from each state the scanner can be in, with the key start bits exact or
// all ones. Where it takes the stretch, it must leave what the feed leaves and store nothing the
// feed would store; it may only decline where a directive may be for a field or where a name
// that begins a key or a value for a field goes on from before.
TEST(Differential, KeyDirectiveWindowFollowsTheFeed) {
  std::mt19937 rng(65);
  const std::vector<std::string> kTokens = {"*",
                                            "*",
                                            "*",
                                            "\"",
                                            "'",
                                            "'",
                                            "Title",
                                            "tItLe",
                                            "E-Mail",
                                            "e+-Mail",
                                            "Ti",
                                            "v-8",
                                            "v+4",
                                            "t+2",
                                            "2",
                                            "la",
                                            "o3",
                                            "d-",
                                            "c",
                                            " ",
                                            " ",
                                            "-",
                                            "\x82\xA0",
                                            "\x82\x41",
                                            "\x82\x41rtist",
                                            "\x81\x81\x41",
                                            "\xFD"};
  // Each state the scanner may begin in, and how it gets there from idle.
  const std::vector<std::string> kStarts = {"",    "*",    "*2",      "*Ti",
                                            "*2'", "*2\"", "*Title'", "*Genre\""};
  int taken[8] = {};
  for (int round = 0; round < 40000; ++round) {
    std::string text;
    while (text.size() < KEY_BITS_WIDTH) text += kTokens[rng() % kTokens.size()];
    text.resize(KEY_BITS_WIDTH);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const int from = static_cast<int>(rng() % KEY_BITS_WIDTH);
    // Empty stretches too: the walk may stop at the first byte it is given.
    const int end = from + static_cast<int>(rng() % (KEY_BITS_WIDTH + 1 - from));
    const bool exact_starts = rng() % 2 == 0;
    // The bits, with a pair opened by no byte before `from`.
    const KeyBits unknown = exact_starts ? 0 : ~0ULL;
    KeyStretchBits m = {0, 0, 0, 0, unknown, unknown, unknown};
    DoubleByteTracker tracker;
    tracker_start(tracker);
    SjisState states[KEY_BITS_WIDTH];
    for (int i = from; i < end; ++i) {
      const KeyBits bit = 1ULL << i;
      states[i] = tracker_update(tracker, bytes[i]);
      if (bytes[i] == BYTE_STAR) m.stars |= bit;
      if (bytes[i] == BYTE_DOUBLE_QUOTE) m.double_quotes |= bit;
      if (bytes[i] == BYTE_SINGLE_QUOTE) m.single_quotes |= bit;
      if (states[i] == SJIS_SINGLE && key_directive_is_name_char(bytes[i])) m.names |= bit;
      const unsigned starts = bytes[i] < KEY_START_BYTES ? KEY_START_BITS.bits[bytes[i]] : 0;
      if ((starts & KEY_START_FIRST) != 0) m.key_firsts |= bit;
      if ((starts & KEY_START_SECOND) != 0) m.key_seconds |= bit;
      if (i + 1 < KEY_BITS_WIDTH && bytes[i] < KEY_START_BYTES && bytes[i + 1] < KEY_START_BYTES &&
          (KEY_START_BITS.pair_firsts[bytes[i]] & KEY_START_BITS.pair_seconds[bytes[i + 1]]) != 0)
        m.key_pairs |= bit;
    }
    const std::size_t start = rng() % kStarts.size();
    HeaderStore fed_store{};
    HeaderStore taken_store{};
    KeyDirectiveScanner fed;
    KeyDirectiveScanner window;
    key_directive_start(fed, fed_store);
    key_directive_start(window, taken_store);
    for (char c : kStarts[start]) {
      key_directive_feed(fed, static_cast<unsigned char>(c), SJIS_SINGLE);
      key_directive_feed(window, static_cast<unsigned char>(c), SJIS_SINGLE);
    }
    const bool pending = (fed.state == DIRECTIVE_NAME && fed.key_rows != 0) ||
                         (fed.state == DIRECTIVE_QUOTED && fed.field >= 0);
    for (int i = from; i < end; ++i) key_directive_feed(fed, bytes[i], states[i]);
    const std::string where = "round " + std::to_string(round) + ", start \"" + kStarts[start] +
                              "\", bytes [" + std::to_string(from) + ", " + std::to_string(end) +
                              ") of \"" + escaped(text) + "\"";
    const bool took = key_directive_window(window, bytes, m, from, end);
    // An empty stretch is taken from any state, which it leaves as it is.
    if (from == end) {
      ASSERT_TRUE(took) << where;
    }
    // Declining is right only where the feed stored, could have, or went on from before.
    if (!took) continue;
    if (from < end) {
      ASSERT_FALSE(pending) << where;
      ++taken[start];
    }
    ASSERT_EQ(window.state, fed.state) << where;
    if (fed.state == DIRECTIVE_QUOTED) {
      ASSERT_EQ(window.quote, fed.quote) << where;
      ASSERT_EQ(window.field, fed.field) << where;
    }
    if (fed.state == DIRECTIVE_NAME) {
      ASSERT_EQ(window.key_rows, fed.key_rows) << where;
      if (fed.key_rows != 0) {
        ASSERT_EQ(window.name_length, fed.name_length) << where;
      }
    }
    ASSERT_EQ(std::memcmp(&taken_store, &fed_store, sizeof fed_store), 0) << where;
  }
  // The starts it can take, it takes in most rounds.
  for (std::size_t start = 0; start < kStarts.size(); ++start) {
    const bool can = start != 3 && start != 6 && start != 7;
    EXPECT_EQ(taken[start] > 1000, can) << "start \"" << kStarts[start] << "\": " << taken[start];
  }
}

#ifdef VORAHEAD_STOP_SEARCH_VECTORS
// Each way the search with the line rule may start out: colon first, colon first changing ways
// after the next line it tests (see COLON_LINES), testing each window's line starts as it meets
// them, and keeping them to test several windows' in turn (see LABEL_LIKE_WINDOWS).
struct SearchWay {
  int colon_lines;
  int label_like;
};
constexpr SearchWay kSearchWays[] = {
    {0, 0}, {COLON_LINES - 1, 0}, {COLON_LINES, 0}, {COLON_LINES, LABEL_LIKE_WINDOWS}};

void start_cursor(StopCursor& cursor, VectorKind kind, const unsigned char* begin,
                  const unsigned char* end, const SearchWay& way) {
  stop_cursor_start(cursor, kind, begin, end);
  cursor.colon_lines = way.colon_lines;
  cursor.label_like = way.label_like;
}
#endif

// The reader searches one piece many times, each search from where the last stopped or later,
// with the stop set of the scanners' states then; the cursor keeps the window it stopped in.
TEST(Differential, CursorSearchesMatchTheByteRule) {
  std::mt19937 rng(2026);
  std::vector<std::string> kLineOpeners = {sjis::kFullWidthSpace};
  for (int i = 0; i < FIELD_COUNT; ++i) {
    char label[LABEL_TEXT_MAX + 1];
    header_get_label(i, LABEL_TEXT_MAX, label);
    kLineOpeners.emplace_back(label, 2);
  }
  const unsigned char kInteresting[] = {0x0A, 0x0D, 0x1A, '*',  '"',  '\'', ' ',  '\t', '!',
                                        ';',  0x81, 0x46, 0x40, 0x8B, 0xC8, 0xA0, 'a',  0x7F};
  static const unsigned char kStops[] = {0x0A, 0x1A, '*', '"', '\''};
  for (int round = 0; round < 3000; ++round) {
    // Now and then a piece long enough for the search to keep the starts of many windows.
    std::vector<unsigned char> buffer(1 + rng() % (round % 10 == 0 ? 5000 : 700));
    for (auto& b : buffer)
      b = rng() % 4 ? kInteresting[rng() % sizeof kInteresting] : static_cast<unsigned char>(rng());
    // Now and then the first character of a field's label, or a full-width space, which the
    // line rule looks up as pairs.
    for (std::size_t i = 0; i + 1 < buffer.size(); ++i) {
      if (rng() % 6 != 0) continue;
      const std::string& pair = kLineOpeners[rng() % kLineOpeners.size()];
      buffer[i] = static_cast<unsigned char>(pair[0]);
      buffer[i + 1] = static_cast<unsigned char>(pair[1]);
    }
    const unsigned char* begin = buffer.data();
    const unsigned char* end = begin + buffer.size();
#ifdef VORAHEAD_STOP_SEARCH_VECTORS
    // Each kind of vectors, the search starting out each way it tests line starts.
    constexpr int kWays = static_cast<int>(std::size(kSearchWays));
    for (int run = 0; run < kWays * static_cast<int>(std::size(VECTOR_KINDS)); ++run) {
      const VectorKind kind = VECTOR_KINDS[run / kWays];
      if (!vector_kind_runs(kind)) continue;
      StopCursor cursor;
      start_cursor(cursor, kind, begin, end, kSearchWays[run % kWays]);
#else
    {
      StopCursor cursor;
      stop_cursor_start(cursor, begin, end);
#endif
      for (const unsigned char* at = begin; at < end;) {
        StopSet set;
        stop_set_start(set, rng() % 2 == 0);
        const int count = 1 + static_cast<int>(rng() % STOP_BYTES_MAX);
        for (int i = 0; i < count; ++i) stop_set_add(set, kStops[rng() % sizeof kStops]);
        const unsigned char* want = find_stop_bytewise(at, end, set);
        const unsigned char* got = find_stop(cursor, at, set);
        ASSERT_EQ(got - begin, want - begin) << "round " << round << ", from " << at - begin;
        // Feed a few bytes past the stop, as the reader does before it searches again.
        at = want + 1 + rng() % 4;
      }
    }
  }
}

// The line test compares a line with the labels eight bytes at a time where it can, and walks
// it a character at a time where it cannot; both must give the walk's answer. A table of lines
// with their answers, each also at the piece's end, then random changes to label lines.
TEST(Differential, LineTestAgreesWithTheWalk) {
  using namespace sjis;
  const std::string colon = kFullWidthColon;
  const std::string tail = "value\n" + std::string(30, 'z');
  struct Line {
    std::string bytes;
    bool may;         // with a line's tail after it
    bool may_at_end;  // as the piece's last bytes
  };
  const std::vector<Line> lines = {
      {kTitle + colon, true, true},
      {kComposer + colon, true, true},
      {kComposedYear + colon, true, true},        // a label that goes on from a shorter one
      {kComposer + "\x94 " + colon, true, true},  // a lead with no trail, then a blank
      {kComposer + kKana + colon, false, false},
      {kComposer + "x" + colon, false, false},  // a single byte ends the label line
      {kComposer + kFullWidthSpace + colon, true, true},
      {kComposer + " \t" + colon, true, true},
      {kTitle.substr(0, 1) + "\r" + kTitle.substr(1) + colon, true, true},  // CR inside a pair
      {kTitle.substr(0, 2) + "\r" + kTitle.substr(2) + colon, true, true},  // CR between pairs
      {kTitle + "\n", false, false},
      {kTitle, false, true},  // the tail's single bytes, or the piece's end
      {kVoraVersion + colon, true, true},
      {kVoraVersion + kKana + colon, false, false},   // past the longest label
      {kComment.substr(0, 4) + colon, false, false},  // the first characters of a label only
      {colon, false, false},
      {kKana + colon, false, false},
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    for (const bool at_end : {false, true}) {
      const std::string bytes = lines[i].bytes + (at_end ? "" : tail);
      const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
      const unsigned char* end = at + bytes.size();
      const bool want = at_end ? lines[i].may_at_end : lines[i].may;
      EXPECT_EQ(label_line_may_begin_walk(at, end), want) << "line " << i << ", at end " << at_end;
      EXPECT_EQ(label_line_may_begin(at, end), want) << "line " << i << ", at end " << at_end;
    }
  }
  std::mt19937 rng(1224);
  const unsigned char kChanges[] = {0x0D, 0x0A, ' ', '\t', 0x81, 0x40, 0x46, 0x8B, 0xC8, 'x', 0xA0};
  for (int round = 0; round < 20000; ++round) {
    char label[LABEL_TEXT_MAX + 1];
    header_get_label(static_cast<int>(rng() % FIELD_COUNT), LABEL_TEXT_MAX, label);
    std::string bytes = std::string(label) + colon + tail;
    for (int k = 1 + static_cast<int>(rng() % 2); k > 0; --k) {
      const std::size_t place = rng() % 22;
      const unsigned char b = rng() % 2 ? kChanges[rng() % sizeof kChanges] : rng() & 0xFF;
      if (rng() % 3 == 0) {
        bytes.insert(place, 1, static_cast<char>(b));
      } else {
        bytes[place] = static_cast<char>(b);
      }
    }
    const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned char* end = at + bytes.size();
    ASSERT_EQ(label_line_may_begin(at, end), label_line_may_begin_walk(at, end))
        << "round " << round << ", line \"" << escaped(bytes) << "\"";
  }
}

// Line ends followed by blanks, full-width spaces among them, then a label line or not: each at
// every place around the search's first window ends, where a run of blanks goes on from one
// window into the next.
// The search with the line rule from the piece's start, with each kind of vectors the machine
// runs, against the byte-by-byte rule, each way the search tests line starts (kSearchWays).
void expect_line_search_matches(const std::string& bytes, const std::string& what) {
  const auto* begin = reinterpret_cast<const unsigned char*>(bytes.data());
  const unsigned char* end = begin + bytes.size();
  StopSet set;
  stop_set_start(set, true);
  stop_set_add(set, BYTE_EOF);
  const unsigned char* want = find_stop_bytewise(begin, end, set);
#ifdef VORAHEAD_STOP_SEARCH_VECTORS
  for (VectorKind kind : VECTOR_KINDS) {
    if (!vector_kind_runs(kind)) continue;
    for (const SearchWay& way : kSearchWays) {
      StopCursor cursor;
      start_cursor(cursor, kind, begin, end, way);
      ASSERT_EQ(find_stop(cursor, begin, set) - begin, want - begin)
          << what << ", vectors " << static_cast<int>(kind) << ", colon lines " << way.colon_lines
          << ", label-like windows " << way.label_like;
    }
  }
#else
  (void)want;
  (void)what;
#endif
}

#ifdef VORAHEAD_STOP_SEARCH_VECTORS
// The window in which the search meets its last window of line starts to test one by one is
// searched once: searched again, with the carry that its own line end and blanks give out, it
// would see a line start at its first byte, here the label line "曲名：" that only goes on a
// line of other bytes.
TEST(Differential, WindowWhereTheSearchChangesWays) {
  std::string bytes;
  for (int w = 0; w + 1 < LABEL_LIKE_WINDOWS; ++w)
    bytes += "\n" + sjis::kComposer.substr(0, 2) + std::string(STOP_WINDOW - 3, 'z');
  std::string last = sjis::kTitle + sjis::kFullWidthColon + "v\n" + sjis::kComposer.substr(0, 2);
  last += std::string(STOP_WINDOW - 1 - last.size(), 'z') + "\n";
  bytes += last + "  " + std::string(2 * STOP_WINDOW, 'y');
  expect_line_search_matches(bytes, "the window where the search changes ways");
}

// The window at which the second way has gone past as many windows as it keeps is searched
// once, like the one above: searched again with the carry of the line end at its own last byte,
// it would see a line start at its first byte, here the "曲名：" that goes on a line begun in an
// earlier window, and stop at that earlier window's line end.
TEST(Differential, WindowThatFillsTheWaitingWindows) {
  for (const int rounds : {1, 2}) {
    const std::size_t filling =
        static_cast<std::size_t>(rounds * PENDING_WINDOWS - 1) * STOP_WINDOW;
    std::string bytes(filling - STOP_WINDOW, 'z');  // then a window with a line end
    bytes += "\n" + std::string(STOP_WINDOW - 1, 'z');
    std::string last = sjis::kTitle + sjis::kFullWidthColon + "v";
    last += std::string(STOP_WINDOW - 1 - last.size(), 'z') + "\n";
    bytes += last + "  " + std::string(2 * STOP_WINDOW, 'y');
    expect_line_search_matches(bytes,
                               "the waiting windows filled " + std::to_string(rounds) + " times");
  }
}
#endif

TEST(Differential, LineOpenersAcrossWindows) {
  const std::string space = sjis::kFullWidthSpace;
  const std::string label_line = sjis::kTitle + sjis::kFullWidthColon + "v\n";
  const std::vector<std::string> openers = {
      "\n" + space + label_line,
      "\n" + space + space + label_line,
      "\n;" + space + "\t" + space + label_line,
      "\n" + space + sjis::kTitle.substr(0, 2) + "x\n",  // not a label line
      "\n" + space + "\x81\x81\x40\n",                   // a lead, then a pair that is no space
      "\n\x81" + space + label_line,                     // a lead before the space
  };
  for (std::size_t o = 0; o < openers.size(); ++o) {
    for (std::size_t place = 0; place < 150; ++place) {
      std::string bytes(place, 'x');
      bytes += openers[o] + std::string(80, 'y');
      const std::string what = "opener " + std::to_string(o) + " at " + std::to_string(place);
      expect_line_search_matches(bytes, what);
      if (testing::Test::HasFatalFailure()) return;
      expect_same_on_both_paths(bytes, what);
      if (testing::Test::HasFatalFailure()) return;
    }
  }
}

// A line that stores holds a full-width colon, which the search looks for from the window's
// bits and those of the windows the line runs into. Each line after a line end at every place
// across three windows, so that its colon (or its line end) falls in the same window, in the next
// or the one after, and the colon's two bytes on either side of a window's end. `may`: whether a
// label line may begin there, as the byte rule says; the reader must store what feeding every
// byte stores either way.
TEST(Differential, LabelLinesHoldAColon) {
  using namespace sjis;
  const std::string colon = kFullWidthColon;
  const std::string prose = kKana + kKana + kKana + kKana + kKana + kKana + kKana + kKana;
  struct Line {
    std::string bytes;
    bool may;
  };
  const std::vector<Line> lines = {
      {kTitle + colon + "v\n", true},
      {kTitle + "\x81\r\x46v\n", true},  // a CR inside the colon, which the stream removes
      {kTitle + "\x81\r\r\x46v\n", true},
      {kTitle + std::string(70, ' ') + colon + "v\n", true},   // the colon a window on
      {kTitle + std::string(140, ' ') + colon + "v\n", true},  // two windows on
      {kTitle + "\x81\r\n", false},    // a lead before the line end: no colon, stores nothing
      {kTitle + "\x82\x46\n", false},  // 0x46 as another pair's trail
      {kComposer.substr(0, 2) + prose + prose + prose + "\n", false},
      {kComposer.substr(0, 2) + prose + prose + colon + "x\n", false},  // a colon in prose
      {kTitle + std::string(100, ' '), true},  // no line end before the piece's end
      // A lead with no trail ends the label's test: a stop byte (Ctrl-Z) after it, before the
      // colon, in the same window as the colon or two windows before it.
      {kTitle + "\x94\x1a" + colon + "v\n", true},
      {kTitle + "\x94\x1a" + std::string(140, ' ') + colon + "v\n", true},
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    for (std::size_t place = 0; place < 3 * 64; ++place) {
      std::string bytes(place, 'x');
      bytes += "\n" + lines[i].bytes;
      const bool at_end = lines[i].bytes.back() != '\n';
      if (!at_end) bytes += std::string(80, 'y');
      const auto* begin = reinterpret_cast<const unsigned char*>(bytes.data());
      const std::string what = "line " + std::to_string(i) + " at " + std::to_string(place);
      ASSERT_EQ(label_line_may_start(begin + place + 1, begin + bytes.size()), lines[i].may)
          << what;
      expect_line_search_matches(bytes, what);
      if (testing::Test::HasFatalFailure()) return;
      expect_same_on_both_paths(bytes, what);
      if (testing::Test::HasFatalFailure()) return;
    }
  }
}

}  // namespace

namespace {

// Line ends and blanks are where the search looks ahead; a file of nothing else must still be
// read in one pass, not one pass a line.
// A value the reader takes byte by byte towards a block's end, because it does not end inside
// the block, must not make it look again and again up to that end: values of 64,000 bytes read
// no slower, within a wide margin, than as much music data.
TEST(Differential, LongValuesReadInLinearTime) {
  std::string values;
  std::string music;
  for (int i = 0; i < 128; ++i) {
    values += "*Title '" + std::string(64000, 'v') + "'\n" + sjis::kTitle + sjis::kFullWidthColon +
              std::string(64000, 'w') + "\n";
    music += "*Title 'v'\n" + std::string(64000, 'm') + "\n" + sjis::kTitle +
             sjis::kFullWidthColon + "w\n" + std::string(64000, 'm') + "\n";
  }
  music.resize(values.size(), 'm');
  const auto fastest_read = [](const std::string& bytes) {
    const TempFile file(bytes);
    auto best = std::chrono::steady_clock::duration::max();
    for (int round = 0; round < 3; ++round) {
      const auto start = std::chrono::steady_clock::now();
      EXPECT_EQ(header_read_file(file.path(), READ_BOTH, FEED_SKIPPING), 1);
      best = std::min(best, std::chrono::steady_clock::now() - start);
    }
    return best;
  };
  EXPECT_LT(fastest_read(values), 10 * fastest_read(music));
}

TEST(Differential, BlankLinesReadInLinearTime) {
  std::string unit = "m";
  for (int i = 0; i < 1500; ++i) unit += "\n\t";
  unit += "m";
  std::string bytes;
  while (bytes.size() < 8 * 1024 * 1024) bytes += unit;
  bytes += "\n" + sjis::kTitle + sjis::kFullWidthColon + "end\n";
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(read_bytes(bytes, READ_BOTH), fields_with({{0, {1, "end"}}}));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

}  // namespace
