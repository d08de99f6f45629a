// Fuzz target for the archive reader: each input is a file that read_archive is given as the
// caller gives it, a first block and then the rest in pieces, and every member's data goes
// into the library's incremental feed, as vorahead-export -a does. It aborts on the first thing
// that must hold for any input at all and does not:
//   - a file that is no archive gets no sink call and no call of `more`;
//   - sink calls nest: member_data and member_end only inside a member that member_start
//     began, no member left open at the end, ABANDONED only for the last member and only when
//     the archive is BROKEN; READ leaves the error empty, BROKEN and FAILED give a reason;
//   - no block of data is empty or longer than the reader's block, and `more` is not called
//     again once it has said the end;
//   - a member's name is non-empty, valid UTF-8, exact or holding a U+FFFD, and with its
//     stored bytes when exact;
//   - the feed's store holds marks 0, 1 or 2 only.
#include <vorahead/header.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "export/archive_reader.h"

namespace {

using vorahead_export::ArchiveOutcome;
using vorahead_export::MemberEnd;
using vorahead_export::MemberName;

// The caller's first block, and the pieces `more` gives after it: different from each other
// and from the reader's own block, so that libarchive's reads are cut at odd places.
constexpr std::size_t FIRST_BLOCK = 4096;
constexpr std::size_t MORE_PIECE = 1000;
constexpr std::size_t READER_BLOCK_MAX = 64 * 1024;

[[noreturn]] void broken(const char* what) {
  std::fprintf(stderr, "broken invariant: %s\n", what);
  std::abort();
}

// Whether `s` is well-formed UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF).
bool valid_utf8(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t n = 0;
    unsigned min = 0;
    unsigned c = 0;
    if (b < 0x80) {
      ++i;
      continue;
    }
    if (b >= 0xC2 && b <= 0xDF) {
      n = 1;
      c = b & 0x1F;
      min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
      n = 2;
      c = b & 0x0F;
      min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
      n = 3;
      c = b & 0x07;
      min = 0x10000;
    } else {
      return false;
    }
    for (std::size_t k = 1; k <= n; ++k) {
      if (i + k >= s.size()) return false;
      const auto t = static_cast<unsigned char>(s[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      c = (c << 6) | (t & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    i += n + 1;
  }
  return true;
}

class FeedingSink : public vorahead_export::MemberSink {
 public:
  bool member_start(const MemberName& name) override {
    if (open_) broken("member_start inside a member");
    if (abandoned_) broken("a member after an abandoned one");
    if (name.utf8.empty()) broken("empty member name");
    if (!valid_utf8(name.utf8)) broken("member name not valid UTF-8");
    const bool has_replacement = name.utf8.find("\xEF\xBF\xBD") != std::string::npos;
    if (!name.exact && !has_replacement) broken("inexact name without U+FFFD");
    if (name.exact && name.bytes.empty()) broken("exact name without its bytes");
    ++members_;
    // Skip every third member, as --include would: it must then get no data and no end.
    if (members_ % 3 == 0) return false;
    open_ = true;
    header_feed_start(&feed_, &store_, HEADER_READ_BOTH);
    return true;
  }
  void member_data(const unsigned char* bytes, std::size_t length) override {
    if (!open_) broken("member_data outside a member");
    if (length == 0 || length > READER_BLOCK_MAX) broken("data block empty or too long");
    header_feed(&feed_, bytes, length);
  }
  void member_end(MemberEnd end, const std::string& error) override {
    if (!open_) broken("member_end outside a member");
    open_ = false;
    if (end == MemberEnd::READ && !error.empty()) broken("a read member with an error");
    if (end == MemberEnd::FAILED && error.empty()) broken("a failed member without a reason");
    if (end == MemberEnd::ABANDONED) abandoned_ = true;
    header_feed_finish(&feed_);
    for (int i = 0; i < FIELD_COUNT; ++i) {
      char value[VALUE_TEXT_MAX + 1];
      const int mark = header_store_get_value(&store_, i, VALUE_TEXT_MAX, value);
      if (mark < SOURCE_NONE || mark > SOURCE_KEY_DIRECTIVE) broken("mark out of range");
    }
  }
  bool open() const { return open_; }
  bool abandoned() const { return abandoned_; }
  int members() const { return members_; }

 private:
  HeaderFeed feed_{};
  HeaderStore store_{};
  bool open_ = false;
  bool abandoned_ = false;
  int members_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::size_t first = std::min(size, FIRST_BLOCK);
  std::size_t at = first;
  int more_calls = 0;
  bool ended = false;
  const vorahead_export::ReadMore more = [&](unsigned char* buffer, std::size_t room,
                                             std::string&) -> long {
    if (ended) broken("more called after the end");
    ++more_calls;
    const std::size_t n = std::min({room, MORE_PIECE, size - at});
    std::copy_n(data + at, n, buffer);
    at += n;
    ended = n == 0;
    return static_cast<long>(n);
  };
  FeedingSink sink;
  std::string error;
  const ArchiveOutcome outcome = vorahead_export::read_archive(data, first, more, sink, error);
  if (sink.open()) broken("a member left open");
  switch (outcome) {
    case ArchiveOutcome::NOT_AN_ARCHIVE:
      if (sink.members() != 0) broken("sink called for no archive");
      if (more_calls != 0) broken("more called for no archive");
      if (!error.empty()) broken("an error for no archive");
      break;
    case ArchiveOutcome::READ:
      if (!error.empty()) broken("an error for a read archive");
      if (sink.abandoned()) broken("an abandoned member in a read archive");
      break;
    case ArchiveOutcome::BROKEN:
      if (error.empty()) broken("a broken archive without a reason");
      break;
  }
  return 0;
}
