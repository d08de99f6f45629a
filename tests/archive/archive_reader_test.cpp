// The archive reader on the fixtures of tests/data/archives (made by make_archives.sh there):
// what each archive gives the sink, the files that are no archive, the name rule, and many
// readers at once.
#include "export/archive_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

using vorahead_export::ArchiveOutcome;
using vorahead_export::decode_member_name;
using vorahead_export::MemberEnd;
using vorahead_export::MemberName;
using vorahead_export::MemberSink;
using vorahead_export::NameOrigin;
using vorahead_export::read_archive;
using vorahead_export::ReadMore;

namespace {

const std::filesystem::path kArchives =
    std::filesystem::path(VORAHEAD_SOURCE_DIR) / "tests" / "data" / "archives";

// Binary mode keeps line ends and a 0x1A byte as stored where the C library has a text mode. A
// file that does not open fails the test but still gives an empty string: EXPECT lets a function
// that returns a value go on, which ASSERT would not.
std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What the sink saw of one member. `ended` is kept apart from `end` because `end` starts as READ:
// without it, a member whose member_end never came would look like one read to its end.
struct Member {
  MemberName name;
  std::string data;
  bool ended = false;
  MemberEnd end = MemberEnd::READ;
  std::string error;
};

// Keeps what the reader hands over, and fails the test on calls out of order or made in
// another locale than the caller's (the reader sets a UTF-8 one around libarchive's calls only).
class CollectingSink : public MemberSink {
 public:
  explicit CollectingSink(std::string skip = "") : skip_(std::move(skip)) {}
  // Returning false declines the member. That happens before `open_` is set, so a reader that
  // still sends data or an end for a declined member trips the checks in the two methods below.
  bool member_start(const MemberName& name) override {
    EXPECT_EQ(MB_CUR_MAX, callers_mb_max_) << "the sink runs in another locale";
    EXPECT_FALSE(open_) << "member_start inside a member";
    if (name.utf8 == skip_) return false;
    members.push_back(Member{name, "", false, MemberEnd::READ, ""});
    open_ = true;
    return true;
  }
  void member_data(const unsigned char* bytes, size_t length) override {
    EXPECT_EQ(MB_CUR_MAX, callers_mb_max_) << "the sink runs in another locale";
    EXPECT_TRUE(open_) << "member_data outside a member";
    EXPECT_GT(length, 0U);
    // Appended, since a member's data may come in several calls. The guard is needed because
    // EXPECT does not stop the method: with no member started yet, back() on the empty vector
    // would be undefined.
    if (open_) members.back().data.append(reinterpret_cast<const char*>(bytes), length);
  }
  void member_end(MemberEnd end, const std::string& error) override {
    EXPECT_TRUE(open_) << "member_end outside a member";
    if (!open_) return;
    // Closed here, so a second member_end, or data after the end, is reported as outside a member.
    open_ = false;
    members.back().ended = true;
    members.back().end = end;
    members.back().error = error;
  }
  bool open() const { return open_; }
  std::vector<Member> members;

 private:
  std::string skip_;
  bool open_ = false;
  // MB_CUR_MAX is looked up in the current locale, not fixed at compile time. It is taken when the
  // sink is constructed, so a sink has to be made in the caller's locale, before read_archive is
  // called.
  size_t callers_mb_max_ = MB_CUR_MAX;
};

// The caller's side: a first block of up to `first_size` bytes, then `more` in `more_size`
// pieces, counting its calls.
struct Reading {
  ArchiveOutcome outcome;
  std::string error;
  int more_calls;
};

// Plays a file of which the caller has already read the start. With sizes 1024 and 100, a
// 1500-byte archive is given as 1024 bytes, then `more` returns 100 four times, 76 once, and 0
// from then on, which is the end of the input. `bytes` must outlive the call, as the reader gets a
// pointer into it.
Reading read_bytes(const std::string& bytes, MemberSink& sink, size_t first_size,
                   size_t more_size) {
  const size_t first = std::min(first_size, bytes.size());
  size_t at = first;
  int calls = 0;
  const ReadMore more = [&](unsigned char* buffer, size_t size, std::string&) -> long {
    ++calls;
    // The smallest of three limits: the room in the reader's buffer, the piece size under test and
    // what is left. The last one reaches 0 at the end, so no separate end check is needed.
    const size_t n = std::min({size, more_size, bytes.size() - at});
    std::copy_n(bytes.data() + at, n, buffer);
    at += n;
    return static_cast<long>(n);
  };
  // The error starts empty and is filled by the reader alone, so the tests can take an empty one
  // to mean that the reader reported nothing. The outcome given here is overwritten by the next
  // statement.
  Reading r{ArchiveOutcome::NOT_AN_ARCHIVE, "", 0};
  r.outcome = read_archive(reinterpret_cast<const unsigned char*>(bytes.data()), first, more, sink,
                           r.error);
  r.more_calls = calls;
  return r;
}

// Used as the first size, it hands over any file of up to 65536 bytes whole, and `more` then has
// nothing left to give.
constexpr size_t kBlock = 64 * 1024;

// ---------------------------------------------------------------------------------------------
// Each fixture: the outcome and every member, its name, its data and how it ended.

struct ExpectedMember {
  // `utf8` is the decoded name and `bytes` the name in its stored form, so the same title can have
  // one `utf8` and two different `bytes`. With a null `data_file`, check_case compares the name
  // and the end but not the data.
  const char* utf8;
  const char* bytes;
  bool exact;
  const char* data_file;  // under tests/data/archives; null when the member gives no data
  MemberEnd end;
};

struct ArchiveCase {
  const char* fixture;
  ArchiveOutcome outcome;
  std::vector<ExpectedMember> members;
};

// A hex escape takes in every hex digit that follows it. These end where they should because '.'
// is not one; a name going on with a letter from a to f would need the literal split.
const char kTitleUtf8[] = "\xE6\x9B\xB2\xE5\x90\x8D.vor";  // 曲名.vor
const char kTitleSjis[] = "\x8B\xC8\x96\xBC.vor";

const ArchiveCase kArchiveCases[] = {
    {"sjis_name.zip",
     ArchiveOutcome::READ,
     {{kTitleUtf8, kTitleSjis, true, "members/spring.vor", MemberEnd::READ},
      {"second.vor", "second.vor", true, "members/second.vor", MemberEnd::READ}}},
    {"utf8_name.zip",
     ArchiveOutcome::READ,
     {{kTitleUtf8, kTitleUtf8, true, "members/spring.vor", MemberEnd::READ},
      {"caf\xC3\xA9.vor", "caf\xC3\xA9.vor", true, "members/third.vor", MemberEnd::READ}}},
    {"with_directory.zip",
     ArchiveOutcome::READ,
     {{"folder/second.vor", "folder/second.vor", true, "members/second.vor", MemberEnd::READ}}},
    // The folder, the hard link and the symbolic link are skipped.
    {"members.tar.gz",
     ArchiveOutcome::READ,
     {{kTitleUtf8, kTitleUtf8, true, "members/spring.vor", MemberEnd::READ},
      {"folder/long.vor", "folder/long.vor", true, "members/long.vor", MemberEnd::READ}}},
    {"utf8_name.tar",
     ArchiveOutcome::READ,
     {{kTitleUtf8, kTitleUtf8, true, "members/spring.vor", MemberEnd::READ}}},
    {"sjis_name.tar",
     ArchiveOutcome::READ,
     {{kTitleUtf8, kTitleSjis, true, "members/spring.vor", MemberEnd::READ}}},
    {"members.7z",
     ArchiveOutcome::READ,
     {{kTitleUtf8, kTitleUtf8, true, "members/spring.vor", MemberEnd::READ},
      {"long.vor", "long.vor", true, "members/long.vor", MemberEnd::READ}}},
    {"nested.zip",
     ArchiveOutcome::READ,
     {{"inner.zip", "inner.zip", true, "sjis_name.zip", MemberEnd::READ},
      {"second.vor", "second.vor", true, "members/second.vor", MemberEnd::READ}}},
    {"truncated.zip",
     ArchiveOutcome::BROKEN,
     {{"second.vor", "second.vor", true, "members/second.vor", MemberEnd::READ},
      {"long.vor", "long.vor", true, nullptr, MemberEnd::ABANDONED}}},
    {"encrypted.zip",
     ArchiveOutcome::READ,
     {{"spring.vor", "spring.vor", true, "members/spring.vor", MemberEnd::READ},
      {"second.vor", "second.vor", true, nullptr, MemberEnd::FAILED},
      {"third.vor", "third.vor", true, "members/third.vor", MemberEnd::READ}}},
    {"unsupported_method.zip",
     ArchiveOutcome::READ,
     {{"spring.vor", "spring.vor", true, "members/spring.vor", MemberEnd::READ},
      {"second.vor", "second.vor", true, nullptr, MemberEnd::FAILED},
      {"third.vor", "third.vor", true, "members/third.vor", MemberEnd::READ}}},
    // A damaged header after the first member: nothing after it is read.
    {"corrupt.tar",
     ArchiveOutcome::BROKEN,
     {{"spring.vor", "spring.vor", true, "members/spring.vor", MemberEnd::READ}}},
    {"lh5_lh0.lzh",
     ArchiveOutcome::READ,
     {{kTitleUtf8, kTitleSjis, true, "members/long.vor", MemberEnd::READ},
      {"small.vor", "small.vor", true, "members/spring.vor", MemberEnd::READ}}},
    // 表 is 0x95 0x5C: the level-0 header's '\' rule must not split it.
    {"level0_backslash.lzh",
     ArchiveOutcome::READ,
     {{"\xE8\xA1\xA8.vor", "\x95\x5C.vor", true, "members/third.vor", MemberEnd::READ}}},
};

void check_case(const ArchiveCase& c, size_t first_size, size_t more_size) {
  SCOPED_TRACE(std::string(c.fixture) + ", first block " + std::to_string(first_size));
  CollectingSink sink;
  const Reading r = read_bytes(file_bytes(kArchives / c.fixture), sink, first_size, more_size);
  EXPECT_EQ(r.outcome, c.outcome);
  // The archive's error is set exactly when the outcome is BROKEN. A member that fails on its own
  // carries its message in member_end and leaves this one empty, as with encrypted.zip.
  EXPECT_EQ(r.error.empty(), c.outcome != ArchiveOutcome::BROKEN) << r.error;
  // A program starts in the "C" locale, where a character takes one byte, and nothing here sets
  // another. A larger value means the reader did not put the locale back.
  EXPECT_EQ(MB_CUR_MAX, 1U) << "the caller's locale changed";
  EXPECT_FALSE(sink.open());
  // ASSERT, because the loop indexes both lists. It returns from check_case only, so the fixtures
  // after this one still run.
  ASSERT_EQ(sink.members.size(), c.members.size());
  for (size_t i = 0; i < c.members.size(); ++i) {
    const ExpectedMember& want = c.members[i];
    const Member& got = sink.members[i];
    SCOPED_TRACE("member " + std::to_string(i));
    EXPECT_EQ(got.name.utf8, want.utf8);
    EXPECT_EQ(got.name.bytes, want.bytes);
    EXPECT_EQ(got.name.exact, want.exact);
    EXPECT_TRUE(got.ended);
    EXPECT_EQ(got.end, want.end);
    EXPECT_EQ(got.error.empty(), want.end == MemberEnd::READ) << got.error;
    if (want.data_file != nullptr) {
      // Compared inside EXPECT_TRUE so that a mismatch does not print the whole of both files.
      EXPECT_TRUE(got.data == file_bytes(kArchives / want.data_file));
    }
  }
}

TEST(ArchiveReader, FixturesWithTheFirstBlockWhole) {
  for (const ArchiveCase& c : kArchiveCases) check_case(c, kBlock, kBlock);
}

// A first block shorter than the archive, and the rest in small pieces.
TEST(ArchiveReader, FixturesInSmallPieces) {
  for (const ArchiveCase& c : kArchiveCases) check_case(c, 1024, 100);
}

TEST(ArchiveReader, FailedMembersAndBrokenArchivesCarryLibarchivesMessage) {
  CollectingSink encrypted;
  read_bytes(file_bytes(kArchives / "encrypted.zip"), encrypted, kBlock, kBlock);
  ASSERT_EQ(encrypted.members.size(), 3U);
  // The first letter is left out so that the message matches with either a capital or a small p.
  EXPECT_NE(encrypted.members[1].error.find("assphrase"), std::string::npos)
      << encrypted.members[1].error;
  CollectingSink method;
  read_bytes(file_bytes(kArchives / "unsupported_method.zip"), method, kBlock, kBlock);
  ASSERT_EQ(method.members.size(), 3U);
  EXPECT_NE(method.members[1].error.find("compression method"), std::string::npos)
      << method.members[1].error;
  CollectingSink truncated;
  const Reading r = read_bytes(file_bytes(kArchives / "truncated.zip"), truncated, kBlock, kBlock);
  // Here the message is the archive's own, not a member's: a truncated file breaks the reading as
  // a whole.
  EXPECT_NE(r.error.find("ZIP"), std::string::npos) << r.error;
}

// The declined member is the first of the two, so the reader has to get past its compressed data
// to reach small.vor, whose content shows that it found the right place.
TEST(ArchiveReader, ASkippedMemberGetsNoDataAndNoEnd) {
  CollectingSink sink(kTitleUtf8);
  const Reading r = read_bytes(file_bytes(kArchives / "lh5_lh0.lzh"), sink, kBlock, kBlock);
  EXPECT_EQ(r.outcome, ArchiveOutcome::READ);
  ASSERT_EQ(sink.members.size(), 1U);
  EXPECT_EQ(sink.members[0].name.utf8, "small.vor");
  EXPECT_TRUE(sink.members[0].data == file_bytes(kArchives / "members/spring.vor"));
}

TEST(ArchiveReader, AReadErrorBreaksTheArchiveWithItsReason) {
  const std::string bytes = file_bytes(kArchives / "members.tar.gz");
  const ReadMore failing = [](unsigned char*, size_t, std::string& error) -> long {
    error = "Input/output error";
    return -1;
  };
  CollectingSink sink;
  std::string error;
  // The length is passed as it is, without the clamp of read_bytes, so the fixture must hold at
  // least 2048 bytes. It must also be longer than that, or the failing callback would have no
  // reason to be called.
  EXPECT_EQ(read_archive(reinterpret_cast<const unsigned char*>(bytes.data()), 2048, failing, sink,
                         error),
            ArchiveOutcome::BROKEN);
  EXPECT_NE(error.find("Input/output error"), std::string::npos) << error;
  EXPECT_FALSE(sink.open());
  // How many members were started before the error is left open, none included. What counts is
  // that none is reported as complete.
  for (const Member& m : sink.members) EXPECT_NE(m.end, MemberEnd::READ);
}

// ---------------------------------------------------------------------------------------------
// Files that are no archive: NOT_AN_ARCHIVE, the sink untouched, `more` never called.

std::vector<std::filesystem::path> plain_files() {
  std::vector<std::filesystem::path> files;
  const std::filesystem::path root = VORAHEAD_SOURCE_DIR;
  for (const char* dir : {"examples", "tests/data"}) {
    // The iterator does not go into subfolders, and the regular-file check drops
    // tests/data/archives itself. An archive put directly into one of these two folders would make
    // PlainFilesAreNoArchive fail.
    for (const auto& e : std::filesystem::directory_iterator(root / dir)) {
      if (e.is_regular_file()) files.push_back(e.path());
    }
  }
  // The suffix says archive and the content does not. Only bytes reach the reader, never a file
  // name, so the content has to decide.
  files.push_back(kArchives / "plain_data.zip");
  for (const auto& e : std::filesystem::directory_iterator(kArchives / "members")) {
    files.push_back(e.path());
  }
  return files;
}

void expect_no_archive(const std::string& bytes, const std::string& what) {
  SCOPED_TRACE(what);
  CollectingSink sink;
  const Reading r = read_bytes(bytes, sink, kBlock, kBlock);
  EXPECT_EQ(r.outcome, ArchiveOutcome::NOT_AN_ARCHIVE);
  // The decision must come from the first block alone. With nothing taken from the input, a caller
  // can go on and read the file as plain data.
  EXPECT_EQ(r.more_calls, 0);
  EXPECT_TRUE(sink.members.empty());
  EXPECT_TRUE(r.error.empty());
}

TEST(ArchiveReader, PlainFilesAreNoArchive) {
  const std::vector<std::filesystem::path> files = plain_files();
  ASSERT_FALSE(files.empty());
  for (const auto& path : files) expect_no_archive(file_bytes(path), path.string());
}

TEST(ArchiveReader, RandomBytesAndAnEmptyBlockAreNoArchive) {
  expect_no_archive("", "empty first block");
  // A fixed seed: the standard defines this generator's sequence, so the bytes are the same in
  // every run and a failure can be repeated.
  std::mt19937 random(14);
  for (const size_t size : {1, 100, 8192, 65536}) {
    std::string bytes(size, '\0');
    for (char& b : bytes) b = static_cast<char>(random());
    expect_no_archive(bytes, "random bytes, " + std::to_string(size));
  }
}

// ---------------------------------------------------------------------------------------------
// The name rule, on the characters libarchive gives (one per stored byte for a name in no
// stated charset).

struct NameCase {
  const char* what;
  std::wstring characters;
  NameOrigin origin;
  const char* utf8;
  const char* bytes;
  bool exact;
};

// Makes the UTF-8 form that decode_member_name takes next to the characters. U+00E9 becomes 0xC0 |
// 3 and 0x80 | 0x29, so C3 A9; U+66F2 becomes E6 9B B2. There is no four-byte form, so the table
// below has to stay within U+FFFF.
std::string utf8_of(const std::wstring& characters) {
  std::string out;
  for (const wchar_t c : characters) {
    const auto u = static_cast<unsigned>(c);
    if (u < 0x80) {
      out += static_cast<char>(u);
    } else if (u < 0x800) {
      out += static_cast<char>(0xC0 | (u >> 6));
      out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (u >> 12));
      out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return out;
}

// The origin decides between readings of the same characters: E3 81 82 is kept as UTF-8 for UNIX
// and read as code page 932 for DOS. `exact` is false in just the rows whose `utf8` holds U+FFFD,
// and there `bytes` still has the stored name unchanged. In the LZH row with 0x95, the '/' after
// that lead byte goes back to 0x5C, while the one after 'x' stays a separator.
const NameCase kNameCases[] = {
    {"ASCII", L"a/b.vor", NameOrigin::DOS, "a/b.vor", "a/b.vor", true},
    {"Shift-JIS bytes", L"\x8B\xC8\x96\xBC.vor", NameOrigin::DOS, kTitleUtf8, kTitleSjis, true},
    {"half-width katakana", L"\xB1.vor", NameOrigin::DOS, "\xEF\xBD\xB1.vor", "\xB1.vor", true},
    {"Unicode above U+00FF", L"\x66F2\x540D.vor", NameOrigin::DOS, kTitleUtf8, kTitleUtf8, true},
    {"Unicode within Latin-1, not code page 932", L"caf\xE9.vor", NameOrigin::DOS,
     "caf\xC3\xA9.vor", "caf\xC3\xA9.vor", true},
    {"a byte code page 932 lacks", L"\x80.vor", NameOrigin::DOS, "\xEF\xBF\xBD.vor", "\x80.vor",
     false},
    {"an unassigned pair is one U+FFFD", L"\x85\x40.vor", NameOrigin::DOS, "\xEF\xBF\xBD.vor",
     "\x85\x40.vor", false},
    {"a lead byte at the end", L"a\x8B", NameOrigin::DOS, "a\xEF\xBF\xBD", "a\x8B", false},
    {"UTF-8 bytes without a flag are code page 932", L"\xE3\x81\x82.vor", NameOrigin::DOS,
     "\xE7\xB8\xBA\xEF\xBF\xBD.vor", "\xE3\x81\x82.vor", false},
    {"Unix: UTF-8 bytes stay UTF-8", L"\xE3\x81\x82.vor", NameOrigin::UNIX, "\xE3\x81\x82.vor",
     "\xE3\x81\x82.vor", true},
    {"Unix: Shift-JIS bytes", L"\x8B\xC8\x96\xBC.vor", NameOrigin::UNIX, kTitleUtf8, kTitleSjis,
     true},
    {"Unix: a pax name within Latin-1", L"caf\xE9.vor", NameOrigin::UNIX, "caf\xC3\xA9.vor",
     "caf\xC3\xA9.vor", true},
    {"Unix: overlong UTF-8 is no UTF-8", L"\xC0\xAE.vor", NameOrigin::UNIX,
     "\xEF\xBE\x80\xEF\xBD\xAE.vor", "\xC0\xAE.vor", true},
    {"LZH level 0: a 0x5C trail byte given as '/'", L"\x95/x/\x95\x5C.vor", NameOrigin::LZH,
     "\xE8\xA1\xA8x/\xE8\xA1\xA8.vor", "\x95\\x/\x95\\.vor", true},
    {"LZH: never taken as Unicode within Latin-1", L"caf\xE9.vor", NameOrigin::LZH,
     "caf\xEF\xBF\xBD.vor", "caf\xE9.vor", false},
    {"7z: Unicode even within Latin-1", L"\xB1.vor", NameOrigin::UNICODE, "\xC2\xB1.vor",
     "\xC2\xB1.vor", true},
};

TEST(ArchiveReader, NamesFollowTheRule) {
  for (const NameCase& c : kNameCases) {
    SCOPED_TRACE(c.what);
    const MemberName name = decode_member_name(c.characters, utf8_of(c.characters), c.origin);
    EXPECT_EQ(name.utf8, c.utf8);
    EXPECT_EQ(name.bytes, c.bytes);
    EXPECT_EQ(name.exact, c.exact);
  }
}

// ---------------------------------------------------------------------------------------------

TEST(ArchiveReader, ManyThreadsAtOnceGiveWhatOneGives) {
  std::vector<std::string> serial;
  // Puts a whole reading into one string, so that runs compare with ==. Members count by name,
  // size and end, not by content, which the fixture tests compare. It captures nothing and makes
  // its own sink and bytes, so the threads share no state through it.
  const auto summary = [](const std::string& fixture) {
    CollectingSink sink;
    const Reading r = read_bytes(file_bytes(kArchives / fixture), sink, kBlock, 4096);
    std::string s = std::to_string(static_cast<int>(r.outcome)) + r.error;
    for (const Member& m : sink.members) {
      s += "|" + m.name.utf8 + "|" + m.name.bytes + "|" + std::to_string(m.data.size()) + "|" +
           std::to_string(static_cast<int>(m.end));
    }
    return s;
  };
  // Filled before the first thread starts and only read afterwards, so it needs no lock.
  for (const ArchiveCase& c : kArchiveCases) serial.push_back(summary(c.fixture));
  constexpr int kThreads = 8;
  // Sized up front: each thread appends to its own element, and the outer vector must not move
  // while they run.
  std::vector<std::vector<std::string>> results(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // `t` is captured by value because the loop goes on changing it while the thread runs. The
    // rest is captured by reference, which holds because the threads are joined before the test
    // ends.
    threads.emplace_back([&, t] {
      for (int round = 0; round < 3; ++round) {
        for (const ArchiveCase& c : kArchiveCases) results[t].push_back(summary(c.fixture));
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (const auto& result : results) {
    ASSERT_EQ(result.size(), 3 * serial.size());
    // Each thread went through the table three times in order, so the remainder finds the fixture:
    // with 14 of them, result 17 is the fourth fixture of the second round, serial[3].
    for (size_t i = 0; i < result.size(); ++i) EXPECT_EQ(result[i], serial[i % serial.size()]);
  }
}

}  // namespace
