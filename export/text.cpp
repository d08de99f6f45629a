#include "export/text.h"

#include "export/utf8.h"

namespace vorahead_export {

namespace {

constexpr bool is_lead(unsigned b) {
  return (b >= CP932_LEAD_LOW_FIRST && b <= CP932_LEAD_LOW_LAST) ||
         (b >= CP932_LEAD_HIGH_FIRST && b <= CP932_LEAD_HIGH_LAST);
}

constexpr bool is_trail(unsigned b) {
  return (b >= CP932_TRAIL_LOW_FIRST && b <= CP932_TRAIL_LOW_LAST) ||
         (b >= CP932_TRAIL_HIGH_FIRST && b <= CP932_TRAIL_HIGH_LAST);
}

// Five single bytes have no character in code page 932 proper: 0x80, 0xA0 and 0xFD-0xFF.
// Windows maps them anyway (to U+0080 and private-use code points, some versions of it only
// some of them), the C library on Linux does not. They count as not converting on every
// system, so that every system writes the same catalogue; value_bytes keeps them.
constexpr bool is_unassigned_single(unsigned b) { return b == 0x80 || b == 0xA0 || b >= 0xFD; }

// Printable ASCII is the same in code page 932 and in UTF-8, and most values are all of it.
constexpr bool is_plain_ascii(unsigned b) { return b >= 0x20 && b < 0x7F; }

// The systems' conversions know only the standard lead bytes; the reader's rule has these too.
constexpr bool is_extra_lead(unsigned b) { return b == 0x7F || b == 0x80 || b >= 0xFD; }

std::size_t utf8_characters(const std::string& text, std::size_t from) {
  std::size_t count = 0;
  for (std::size_t i = from; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++count;
  }
  return count;
}

// The characters of the value as the reader cuts them, and whether a byte in it may be cut
// otherwise by the system's conversion (then each character must be converted alone).
std::size_t count_characters(const unsigned char* p, std::size_t length, bool& plain_ascii,
                             bool& cut_alike) {
  plain_ascii = true;
  cut_alike = true;
  std::size_t count = 0;
  for (std::size_t i = 0; i < length; ++count) {
    const unsigned b = p[i];
    if (!is_plain_ascii(b)) plain_ascii = false;
    if (is_extra_lead(b) || is_unassigned_single(b)) cut_alike = false;
    i += is_lead(b) && i + 1 < length && is_trail(p[i + 1]) ? 2 : 1;
  }
  return count;
}

// One character: what the system makes of it when that is exactly one character.
void convert_one(Cp932Decoder& decoder, const unsigned char* p, std::size_t unit, std::string& out,
                 bool& exact) {
  const std::size_t before = out.size();
  if ((unit == 1 && is_unassigned_single(p[0])) || !decoder.decode(p, unit, out) ||
      utf8_characters(out, before) != 1) {
    out.resize(before);
    out += REPLACEMENT_UTF8;
    exact = false;
  }
}

}  // namespace

bool cp932_to_utf8(Cp932Decoder& decoder, const char* bytes, std::size_t length, std::string& out) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes);
  bool plain_ascii = false;
  bool cut_alike = false;
  const std::size_t characters = count_characters(p, length, plain_ascii, cut_alike);
  if (plain_ascii) {
    out.append(bytes, length);
    return true;
  }
  // Most values convert whole: one call of the system's conversion instead of one a character.
  // Where the reader and the conversion cut the bytes alike, the whole is the characters one by
  // one, as long as each gave one character.
  const std::size_t before = out.size();
  if (cut_alike && decoder.decode(p, length, out) && utf8_characters(out, before) == characters) {
    return true;
  }
  out.resize(before);
  bool exact = true;
  for (std::size_t i = 0; i < length;) {
    const std::size_t unit = is_lead(p[i]) && i + 1 < length && is_trail(p[i + 1]) ? 2 : 1;
    if (is_plain_ascii(p[i])) {
      out += static_cast<char>(p[i]);
    } else {
      convert_one(decoder, p + i, unit, out, exact);
    }
    i += unit;
  }
  return exact;
}

bool utf8_repaired(const std::string& bytes, std::string& out) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t length = bytes.size();
  bool exact = true;
  std::size_t i = 0;
  while (i < length) {
    bool valid = false;
    const std::size_t n = utf8_sequence(p + i, length - i, valid);
    if (valid) {
      out.append(bytes, i, n);
    } else {
      out += REPLACEMENT_UTF8;
      exact = false;
    }
    i += n;
  }
  return exact;
}

void append_hex(const std::string& bytes, std::string& out) {
  static const char digits[] = "0123456789abcdef";
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    out += digits[b >> 4];
    out += digits[b & 0xF];
  }
}

void append_json_string(const std::string& utf8, std::string& out) {
  static const char digits[] = "0123456789abcdef";
  out += '"';
  for (const char c : utf8) {
    const auto b = static_cast<unsigned char>(c);
    switch (b) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (b < 0x20) {
          out += "\\u00";
          out += digits[b >> 4];
          out += digits[b & 0xF];
        } else {
          out += c;
        }
        break;
    }
  }
  out += '"';
}

void append_csv_cell(const std::string& utf8, std::string& out) {
  if (utf8.find_first_of(",\"\r\n") == std::string::npos) {
    out += utf8;
    return;
  }
  out += '"';
  for (const char c : utf8) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

void append_tsv_cell(const std::string& utf8, std::string& out) {
  for (const char c : utf8) {
    switch (c) {
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\\':
        out += "\\\\";
        break;
      default:
        out += c;
        break;
    }
  }
}

}  // namespace vorahead_export
