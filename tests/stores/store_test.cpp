// Stores the caller owns: every way in (a named file, bytes in memory, a feed given the input
// whole, a byte at a time, in random pieces, or cut anywhere) stores what the per-byte reader
// stores, feeding every byte of the named file into the default store.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/test_files.h"

namespace {

constexpr ReadKind kKinds[] = {READ_BOTH, READ_LABELS, READ_KEYS};

HeaderReadKind public_kind(ReadKind kind) { return static_cast<HeaderReadKind>(kind); }

Fields fields_of(const HeaderStore& store) {
  Fields fields;
  for (int i = 0; i < FIELD_COUNT; ++i) {
    char value[VALUE_TEXT_MAX + 1];
    fields[i].mark = header_store_get_value(&store, i, VALUE_TEXT_MAX, value);
    fields[i].value = value;
  }
  return fields;
}

// A store holding something in every field, so that a read that fails to empty it shows.
HeaderStore filled_store() {
  HeaderStore store;
  for (int i = 0; i < FIELD_COUNT; ++i) {
    store.mark[i] = SOURCE_KEY_DIRECTIVE;
    store.text[i][0] = 'x';
    store.text[i][1] = '\0';
  }
  return store;
}

std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The pieces a feed is given: the input cut at each of `cuts`, which are ascending.
Fields fed_in_pieces(const std::string& bytes, const std::vector<size_t>& cuts, ReadKind kind,
                     FeedMode mode) {
  HeaderStore store = filled_store();
  HeaderFeed feed;
  header_feed_start_mode(feed, store, kind, mode);
  size_t from = 0;
  for (size_t cut : cuts) {
    header_feed(&feed, bytes.data() + from, cut - from);
    from = cut;
  }
  header_feed(&feed, bytes.data() + from, bytes.size() - from);
  header_feed_finish(&feed);
  return fields_of(store);
}

// The per-byte reader's result: every byte of the named file fed into the default store.
Fields reference(const char* path, ReadKind kind) {
  EXPECT_EQ(header_read_file(path, kind, FEED_EVERY_BYTE), 1);
  return stored_fields();
}

std::vector<std::filesystem::path> sample_files() {
  std::vector<std::filesystem::path> files;
  const std::filesystem::path root = VORAHEAD_SOURCE_DIR;
  for (const char* dir : {"examples", "tests/data", "fuzz/corpus", "fuzz/corpus/found"}) {
    for (const auto& entry : std::filesystem::directory_iterator(root / dir)) {
      if (entry.is_regular_file()) files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The five ways in, each of which must give the reference store.
enum Way { WAY_NAMED_FILE, WAY_BYTES, WAY_FED_WHOLE, WAY_FED_BYTEWISE, WAY_FED_RANDOM, WAY_COUNT };
constexpr const char* kWayNames[WAY_COUNT] = {"named file", "bytes", "fed whole",
                                              "fed a byte at a time", "fed in random pieces"};

Fields read_way(Way way, const std::string& path, const std::string& bytes, ReadKind kind,
                std::mt19937& rng) {
  HeaderStore store = filled_store();
  switch (way) {
    case WAY_NAMED_FILE:
      EXPECT_EQ(header_store_read(&store, path.c_str(), public_kind(kind)), 1);
      return fields_of(store);
    case WAY_BYTES:
      header_store_read_bytes(&store, bytes.data(), bytes.size(), public_kind(kind));
      return fields_of(store);
    case WAY_FED_WHOLE:
      return fed_in_pieces(bytes, {}, kind, FEED_SKIPPING);
    case WAY_FED_BYTEWISE: {
      std::vector<size_t> cuts;
      for (size_t i = 1; i < bytes.size(); ++i) cuts.push_back(i);
      return fed_in_pieces(bytes, cuts, kind, FEED_SKIPPING);
    }
    case WAY_FED_RANDOM: {
      // Pieces of 0 to 300 bytes, empty ones among them.
      std::vector<size_t> cuts;
      std::uniform_int_distribution<size_t> length(0, 300);
      for (size_t at = length(rng); at < bytes.size(); at += length(rng)) cuts.push_back(at);
      return fed_in_pieces(bytes, cuts, kind, FEED_SKIPPING);
    }
    case WAY_COUNT:
      break;
  }
  return {};
}

TEST(Stores, EveryWayInStoresWhatTheReaderStores) {
  std::mt19937 rng(12);
  for (const auto& path : sample_files()) {
    const std::string bytes = file_bytes(path);
    for (ReadKind kind : kKinds) {
      const Fields want = reference(path.c_str(), kind);
      for (int way = 0; way < WAY_COUNT; ++way) {
        EXPECT_EQ(read_way(static_cast<Way>(way), path.string(), bytes, kind, rng), want)
            << path << ", reader " << int{kind} << ", " << kWayNames[way];
      }
    }
  }
}

// Inputs whose cuts fall at the places that matter: inside a double-byte character of a label,
// of the colon, of a value; between CR and LF; inside a key name; at either quote; around a
// Ctrl-Z; in a value at its limit. Every cut into two and into three pieces is tried, on both
// feed paths.
struct CutCase {
  const char* name;
  std::string bytes;
};

const std::vector<CutCase>& cut_cases() {
  using namespace sjis;
  static const std::vector<CutCase> cases = {
      {"label line, CR LF", "; " + kTitle + kFullWidthColon + "Spring" + kFullWidthSpace + "\r\n"},
      {"double-byte value", kComment + kFullWidthColon + kKana + kKana + "\n"},
      {"CR inside a pair", kTitle + kFullWidthColon + "\x82\r\xA0\n"},
      {"directive, quotes of both kinds", "*Composer 'Bach' *Title \"A'B\"\n"},
      {"key name across a line end", "*Com\r\nposer'X'"},
      {"repeated label line", kTitle + kFullWidthColon + "A\n" + kTitle + kFullWidthColon + "B\n"},
      {"label line after a directive", "*Title 'K'\n" + kTitle + kFullWidthColon + "L\n"},
      {"Ctrl-Z ends", "*Title 'A'\x1A*Composer 'B'"},
      {"unfinished at the end", kTitle + kFullWidthColon + "X\n*Composer 'open"},
      {"stray lead before a line end", kGenre + kFullWidthColon + "\x81\n*Genre'\x81'"},
      {"value at its limit", "*Title '" + std::string(125, 'v') + kKana + "'\n"},
      // A CR before a lead at the value's last byte: the lead closes the value only if the
      // reader knows that the byte before the CR left no lead open.
      {"CR before a lead at the limit, directive",
       "*Title '" + kKana + std::string(122, 'v') + kTitle.substr(2) + "\r\x81\x46'\n"},
      {"CR before a lead at the limit, label line", kTitle + kFullWidthColon + kKana +
                                                        std::string(122, 'v') + kTitle.substr(2) +
                                                        "\r\x81\x46\n"},
  };
  return cases;
}

TEST(Stores, AnyCutGivesTheWholeReadsStore) {
  for (const auto& c : cut_cases()) {
    const TempFile file(c.bytes);
    for (ReadKind kind : kKinds) {
      const Fields want = reference(file.path(), kind);
      const size_t n = c.bytes.size();
      for (FeedMode mode : {FEED_SKIPPING, FEED_EVERY_BYTE}) {
        for (size_t i = 0; i <= n; ++i) {
          ASSERT_EQ(fed_in_pieces(c.bytes, {i}, kind, mode), want)
              << c.name << ", reader " << int{kind} << ", cut at " << i;
          if (n > 40) continue;  // three pieces only for the short inputs
          for (size_t j = i; j <= n; ++j) {
            ASSERT_EQ(fed_in_pieces(c.bytes, {i, j}, kind, mode), want)
                << c.name << ", reader " << int{kind} << ", cuts at " << i << " and " << j;
          }
        }
      }
    }
  }
}

TEST(Stores, NullNameIsAFileThatCannotBeOpened) {
  using Reader = int (*)(const char*);
  for (Reader read : {Reader{header_read}, Reader{header_read_labels}, Reader{header_read_keys}}) {
    ASSERT_EQ(
        header_read_file(VORAHEAD_SOURCE_DIR "/examples/spring.vor", READ_BOTH, FEED_SKIPPING), 1);
    EXPECT_EQ(read(nullptr), 0);
    EXPECT_EQ(stored_fields(), fields_with({}));
  }
  for (ReadKind kind : kKinds) {
    HeaderStore store = filled_store();
    EXPECT_EQ(header_store_read(&store, nullptr, public_kind(kind)), 0);
    EXPECT_EQ(fields_of(store), fields_with({}));
  }
}

TEST(Stores, FailedOpenEmptiesTheStore) {
  HeaderStore store = filled_store();
  EXPECT_EQ(header_store_read(&store, VORAHEAD_SOURCE_DIR "/no/such/file", HEADER_READ_BOTH), 0);
  EXPECT_EQ(fields_of(store), fields_with({}));
  store = filled_store();
  EXPECT_EQ(header_store_read(&store, VORAHEAD_SOURCE_DIR "/tests/data", HEADER_READ_BOTH), 0);
  EXPECT_EQ(fields_of(store), fields_with({}));
}

TEST(Stores, FeedStartEmptiesAndFinishEnds) {
  HeaderStore store = filled_store();
  HeaderFeed feed;
  header_feed_start(&feed, &store, HEADER_READ_KEYS);
  EXPECT_EQ(fields_of(store), fields_with({}));
  header_feed(&feed, nullptr, 0);
  header_feed(&feed, "*Title 'A'", 10);
  header_feed_finish(&feed);
  header_feed(&feed, "*Composer 'B'", 13);  // after the end: ignored
  EXPECT_EQ(fields_of(store), fields_with({{0, {SOURCE_KEY_DIRECTIVE, "A"}}}));

  // The same feed started again reads a new input into another store.
  HeaderStore other = filled_store();
  header_feed_start(&feed, &other, HEADER_READ_BOTH);
  header_feed(&feed, "*Genre 'G'", 10);
  header_feed_finish(&feed);
  EXPECT_EQ(fields_of(other), fields_with({{1, {SOURCE_KEY_DIRECTIVE, "G"}}}));
  EXPECT_EQ(fields_of(store), fields_with({{0, {SOURCE_KEY_DIRECTIVE, "A"}}}));

  HeaderStore empty = filled_store();
  header_store_read_bytes(&empty, nullptr, 0, HEADER_READ_BOTH);
  EXPECT_EQ(fields_of(empty), fields_with({}));
}

// header_store_get_value keeps header_get_value's contract: the two give the same buffer and
// result for the same store contents, over the bounds that matter.
TEST(Stores, GetValueKeepsTheAccessorsContract) {
  const std::string value(200, 'v');
  const std::string input = "*Title '" + value + "'*Genre ''";
  ASSERT_EQ(header_read_file(TempFile(input).path(), READ_KEYS, FEED_SKIPPING), 1);
  HeaderStore store;
  header_store_read_bytes(&store, input.data(), input.size(), HEADER_READ_KEYS);
  const struct {
    int index;
    int max_length;
  } cases[] = {{-1, 127}, {16, 127}, {0, 500}, {0, 127}, {0, 5}, {0, 0}, {0, -5}, {1, 18}, {2, 18}};
  for (const auto& c : cases) {
    std::string from_default(600, '#');
    std::string from_store(600, '#');
    EXPECT_EQ(header_store_get_value(&store, c.index, c.max_length, &from_store[0]),
              header_get_value(c.index, c.max_length, &from_default[0]))
        << "index " << c.index << ", max " << c.max_length;
    EXPECT_EQ(from_store, from_default) << "index " << c.index << ", max " << c.max_length;
  }
}

// Many threads, each with stores and feeds of its own, reading different files over and over in
// every way, agree with a serial run. Under ThreadSanitizer this also shows that the readers
// share no mutable state.
TEST(Stores, ThreadsWithStoresOfTheirOwnAgreeWithASerialRun) {
  constexpr int kThreads = 12;
  constexpr int kRounds = 3;
  const auto files = sample_files();
  std::vector<std::string> bytes;
  std::vector<Fields> want;
  for (const auto& path : files) {
    bytes.push_back(file_bytes(path));
    want.push_back(reference(path.c_str(), READ_BOTH));
  }
  std::vector<int> mismatches(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::mt19937 rng(static_cast<unsigned>(t));
      for (int round = 0; round < kRounds; ++round) {
        // Each thread starts at a different file and goes through them all.
        for (size_t k = 0; k < files.size(); ++k) {
          const size_t i = (k + static_cast<size_t>(t) * 31) % files.size();
          const auto way = static_cast<Way>((i + static_cast<size_t>(t + round)) % WAY_COUNT);
          if (read_way(way, files[i].string(), bytes[i], READ_BOTH, rng) != want[i])
            ++mismatches[t];
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

}  // namespace
