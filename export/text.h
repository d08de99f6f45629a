// Text for the output: values from code page 932 and names of unknown encoding made UTF-8,
// with U+FFFD where bytes do not convert, and the escaping each output format needs.
#ifndef VORAHEAD_EXPORT_TEXT_H
#define VORAHEAD_EXPORT_TEXT_H

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/export_seam.h"

namespace vorahead_export {

// The double-byte rule the library's reader follows, so that a value is cut into characters as
// it was read: lead bytes 0x7F-0x9F and 0xE0-0xFF (wider than standard Shift-JIS), trail
// bytes 0x40-0x7E and 0x80-0xFC. A lead byte without a trail after it is a character alone.
constexpr unsigned CP932_LEAD_LOW_FIRST = 0x7F;
constexpr unsigned CP932_LEAD_LOW_LAST = 0x9F;
constexpr unsigned CP932_LEAD_HIGH_FIRST = 0xE0;
constexpr unsigned CP932_LEAD_HIGH_LAST = 0xFF;
constexpr unsigned CP932_TRAIL_LOW_FIRST = 0x40;
constexpr unsigned CP932_TRAIL_LOW_LAST = 0x7E;
constexpr unsigned CP932_TRAIL_HIGH_FIRST = 0x80;
constexpr unsigned CP932_TRAIL_HIGH_LAST = 0xFC;

// U+FFFD REPLACEMENT CHARACTER in UTF-8.
constexpr const char* REPLACEMENT_UTF8 = "\xEF\xBF\xBD";

// Appends the code page 932 bytes as UTF-8: each character (a byte or a pair, cut as above)
// that the system does not convert becomes one U+FFFD. True when every character converted.
bool cp932_to_utf8(Cp932Decoder& decoder, const char* bytes, std::size_t length, std::string& out);

// The most values a record has: one a field.
constexpr std::size_t RECORD_VALUES_MAX = 16;

// The values of one record made UTF-8, each exactly as cp932_to_utf8 makes it, but with one
// call of the system's conversion for all the values that convert whole: the call's set-up
// costs more than the characters of a short value. Reused from record to record.
class RecordText {
 public:
  // Forgets the values of the last record.
  void clear() { count_ = 0; }
  // Adds the next value. Its bytes are not copied: they must stay until the record is written.
  void add(const char* bytes, std::size_t length) {
    Value& value = values_[count_++];
    value.bytes = bytes;
    value.length = length;
  }
  // Converts every value added since clear().
  void convert(Cp932Decoder& decoder);
  // The UTF-8 of value `i` (in the order added), and whether every character converted.
  std::string_view text(std::size_t i) const {
    const Value& value = values_[i];
    if (value.route == Route::AS_IS) return {value.bytes, value.length};
    return {utf8_.data() + value.offset, value.size};
  }
  bool exact(std::size_t i) const { return values_[i].exact; }

 private:
  enum class Route {
    AS_IS,  // printable ASCII, the same in UTF-8
    BATCH,  // converted with the others, one line each
    ALONE   // converted by itself, as cp932_to_utf8 does
  };
  struct Value {
    const char* bytes;
    std::size_t length;
    std::size_t characters;  // as the reader cuts them
    std::size_t line_end;    // BATCH: where its line ends in batch_ (past the LF)
    Route route;
    std::size_t offset;  // the UTF-8 in utf8_, unless AS_IS
    std::size_t size;
    bool exact;
  };
  void convert_batch(Cp932Decoder& decoder);
  // Gives each BATCH value from `next` to `done` (in in_batch_) its line of what one call wrote
  // from `start` on in utf8_, and drops what follows the last line. False when the lines out are
  // not the lines in, one for each; `recheck` set when a line has not its value's characters.
  bool take_lines(std::size_t start, std::size_t next, std::size_t done, bool& recheck);
  void convert_alone(Cp932Decoder& decoder, Value& value);

  Value values_[RECORD_VALUES_MAX];
  std::size_t count_ = 0;
  std::size_t in_batch_[RECORD_VALUES_MAX];  // the BATCH values, by their place in values_
  std::size_t batched_ = 0;
  std::string batch_;  // the BATCH values, each followed by LF
  std::string utf8_;
};

// Appends the bytes, which should be UTF-8, with each maximal ill-formed subsequence replaced
// by one U+FFFD (the usual practice, as Python's "replace" does). True when nothing was
// replaced.
bool utf8_repaired(std::string_view bytes, std::string& out);

// Appends the bytes as lowercase hexadecimal.
void append_hex(std::string_view bytes, std::string& out);

// Appends a JSON string, quotes included: '"', '\' and control characters escaped.
void append_json_string(std::string_view utf8, std::string& out);
// The same without the quotes.
void append_json_text(std::string_view utf8, std::string& out);
// Appends a CSV cell: quoted, with its quotes doubled, when it holds a comma, a quote, CR or LF.
void append_csv_cell(std::string_view utf8, std::string& out);
// Appends a TSV cell: tab, LF, CR and backslash written as \t, \n, \r and \\.
void append_tsv_cell(std::string_view utf8, std::string& out);

}  // namespace vorahead_export

#endif
