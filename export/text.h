// Text for the output: values from code page 932 and names of unknown encoding made UTF-8,
// with U+FFFD where bytes do not convert, and the escaping each output format needs.
#ifndef VORAHEAD_EXPORT_TEXT_H
#define VORAHEAD_EXPORT_TEXT_H

#include <cstddef>
#include <string>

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

// Appends the bytes, which should be UTF-8, with each maximal ill-formed subsequence replaced
// by one U+FFFD (the usual practice, as Python's "replace" does). True when nothing was
// replaced.
bool utf8_repaired(const std::string& bytes, std::string& out);

// Appends the bytes as lowercase hexadecimal.
void append_hex(const std::string& bytes, std::string& out);

// Appends a JSON string, quotes included: '"', '\' and control characters escaped.
void append_json_string(const std::string& utf8, std::string& out);
// Appends a CSV cell: quoted, with its quotes doubled, when it holds a comma, a quote, CR or LF.
void append_csv_cell(const std::string& utf8, std::string& out);
// Appends a TSV cell: tab, LF, CR and backslash written as \t, \n, \r and \\.
void append_tsv_cell(const std::string& utf8, std::string& out);

}  // namespace vorahead_export

#endif
