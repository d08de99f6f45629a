#include "export/text.h"

#include "export/utf8.h"
#include "export/words.h"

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

// Every byte that is no continuation byte begins a character.
std::size_t utf8_characters(const char* text, std::size_t size) {
  std::size_t continuations = 0;
  std::size_t i = 0;
  for (; i + WORD_BYTES <= size; i += WORD_BYTES) {
    continuations += word_continuation_bytes(load_word(text + i));
  }
  for (; i < size; ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++continuations;
  }
  return size - continuations;
}

// Whether all the bytes are printable ASCII, which goes out as it is.
bool printable_ascii(const char* text, std::size_t size) {
  std::size_t i = 0;
  for (; i + WORD_BYTES <= size; i += WORD_BYTES) {
    if (!word_printable_ascii(load_word(text + i))) return false;
  }
  for (; i < size; ++i) {
    if (!is_plain_ascii(static_cast<unsigned char>(text[i]))) return false;
  }
  return true;
}

std::size_t utf8_characters_from(const std::string& text, std::size_t from) {
  return utf8_characters(text.data() + from, text.size() - from);
}

// The length of the character at `i` as the reader cuts it.
std::size_t unit_at(const unsigned char* p, std::size_t i, std::size_t length) {
  return is_lead(p[i]) && i + 1 < length && is_trail(p[i + 1]) ? 2 : 1;
}

// What a value is made of, as the reader cuts it into characters.
struct Cut {
  std::size_t characters = 0;
  bool cut_alike = true;  // no byte that the system's conversion may cut otherwise
  bool control = false;   // a control byte, which the scanners drop, so none should have one
};

// What each byte is, as one lookup: the loop over a value's bytes is most of its conversion's
// cost when the rules above are tested one by one.
// BYTE_LEAD and BYTE_TRAIL are the two lowest bits, which cut_of relies on.
enum ByteClass : unsigned char {
  BYTE_LEAD = 1,
  BYTE_TRAIL = 2,
  BYTE_CUT_OTHERWISE = 4,  // a lead byte or single byte the system's conversion takes otherwise
  BYTE_CONTROL = 8
};

struct ByteClasses {
  unsigned char of[256];
};

constexpr ByteClasses byte_classes() {
  ByteClasses classes{};
  for (unsigned b = 0; b < 256; ++b) {
    unsigned c = 0;
    if (is_lead(b)) c |= BYTE_LEAD;
    if (is_trail(b)) c |= BYTE_TRAIL;
    if (is_extra_lead(b) || is_unassigned_single(b)) c |= BYTE_CUT_OTHERWISE;
    if (b < 0x20) c |= BYTE_CONTROL;
    classes.of[b] = static_cast<unsigned char>(c);
  }
  return classes;
}

constexpr ByteClasses BYTE_CLASSES = byte_classes();

// A byte begins a character unless the byte before began one and is a lead with this as its
// trail. Going byte by byte with that one bit of state, rather than character by character,
// keeps each step from waiting on the last one's lookups. Only a character's first byte tells
// what the value is made of.
Cut cut_of(const unsigned char* p, std::size_t length) {
  Cut cut;
  if (length == 0) return cut;
  unsigned seen = 0;
  unsigned starts = 1;  // 1 when the byte at i begins a character
  unsigned c = BYTE_CLASSES.of[p[0]];
  for (std::size_t i = 0; i + 1 < length; ++i) {
    const unsigned next = BYTE_CLASSES.of[p[i + 1]];
    cut.characters += starts;
    seen |= c & (0U - starts);
    // Bit operations, not a test and a jump: in Japanese text the jump would go either way.
    const unsigned pair = c & BYTE_LEAD & (next >> 1);
    starts = (starts & pair) ^ 1U;
    c = next;
  }
  cut.characters += starts;
  seen |= c & (0U - starts);
  cut.cut_alike = (seen & BYTE_CUT_OTHERWISE) == 0;
  cut.control = (seen & BYTE_CONTROL) != 0;
  return cut;
}

// One character: printable ASCII as it is, another what the system makes of it when that is
// exactly one character, else U+FFFD. True when it converted.
bool convert_one(Cp932Decoder& decoder, const unsigned char* p, std::size_t unit,
                 std::string& out) {
  if (is_plain_ascii(p[0])) {
    out += static_cast<char>(p[0]);
    return true;
  }
  const std::size_t before = out.size();
  if ((unit == 1 && is_unassigned_single(p[0])) || decoder.decode(p, unit, out) != unit ||
      utf8_characters_from(out, before) != 1) {
    out.resize(before);
    out += REPLACEMENT_UTF8;
    return false;
  }
  return true;
}

// The characters one by one, each as the system converts it alone.
bool convert_each(Cp932Decoder& decoder, const unsigned char* p, std::size_t length,
                  std::string& out) {
  bool exact = true;
  for (std::size_t i = 0; i < length;) {
    const std::size_t unit = unit_at(p, i, length);
    if (!convert_one(decoder, p + i, unit, out)) exact = false;
    i += unit;
  }
  return exact;
}

// Where the reader and the conversion cut the bytes alike, what the system converts in one call
// is the characters one by one, as long as each gave one character. So the value goes in runs:
// as far as one call converts, then the character it stopped at alone, then the next run. False,
// with `out` as it was, when a run's characters are not the reader's: then each goes alone.
bool convert_runs(Cp932Decoder& decoder, const unsigned char* p, std::size_t length,
                  std::string& out, bool& exact) {
  const std::size_t before = out.size();
  std::size_t i = 0;
  while (i < length) {
    const std::size_t start = out.size();
    const std::size_t n = decoder.decode(p + i, length - i, out);
    std::size_t end = i;
    std::size_t characters = 0;
    for (; end < i + n; ++characters) end += unit_at(p, end, length);
    if (end != i + n || utf8_characters_from(out, start) != characters) {
      out.resize(before);
      return false;
    }
    i = end;
    if (i == length) return true;
    const std::size_t unit = unit_at(p, i, length);
    const bool converted = convert_one(decoder, p + i, unit, out);
    i += unit;
    if (!converted) {
      exact = false;
      continue;
    }
    // It stopped at a character that converts alone: the system does not say where a call
    // stops (it fails the whole call), so the rest goes character by character.
    if (!convert_each(decoder, p + i, length - i, out)) exact = false;
    return true;
  }
  return true;
}

}  // namespace

bool cp932_to_utf8(Cp932Decoder& decoder, const char* bytes, std::size_t length, std::string& out) {
  if (printable_ascii(bytes, length)) {
    out.append(bytes, length);
    return true;
  }
  const auto* p = reinterpret_cast<const unsigned char*>(bytes);
  const Cut cut = cut_of(p, length);
  bool exact = true;
  if (cut.cut_alike && convert_runs(decoder, p, length, out, exact)) return exact;
  return convert_each(decoder, p, length, out);
}

void RecordText::convert_alone(Cp932Decoder& decoder, Value& value) {
  value.route = Route::ALONE;
  value.offset = utf8_.size();
  value.exact = cp932_to_utf8(decoder, value.bytes, value.length, utf8_);
  value.size = utf8_.size() - value.offset;
}

void RecordText::convert(Cp932Decoder& decoder) {
  utf8_.clear();
  batch_.clear();
  batched_ = 0;
  for (std::size_t i = 0; i < count_; ++i) {
    Value& value = values_[i];
    value.exact = true;
    if (printable_ascii(value.bytes, value.length)) {
      value.route = Route::AS_IS;
      continue;
    }
    const Cut cut = cut_of(reinterpret_cast<const unsigned char*>(value.bytes), value.length);
    value.characters = cut.characters;
    if (!cut.cut_alike || cut.control) {
      convert_alone(decoder, value);
    } else {
      value.route = Route::BATCH;
      batch_.append(value.bytes, value.length);
      batch_ += '\n';
      value.line_end = batch_.size();
      in_batch_[batched_++] = i;
    }
  }
  if (batched_ > 0) convert_batch(decoder);
}

// One call converts the lines up to the first character that does not convert. A line converted
// is its value's UTF-8 when it has that value's characters (else the value goes alone); the
// value the call stopped in goes alone, and the next call starts at the line after it.
void RecordText::convert_batch(Cp932Decoder& decoder) {
  const auto* p = reinterpret_cast<const unsigned char*>(batch_.data());
  bool recheck = false;
  std::size_t next = 0;  // in in_batch_: the first value not yet converted
  while (next < batched_) {
    const std::size_t from = next == 0 ? 0 : values_[in_batch_[next - 1]].line_end;
    const std::size_t start = utf8_.size();
    const std::size_t stop = from + decoder.decode(p + from, batch_.size() - from, utf8_);
    std::size_t done = next;
    while (done < batched_ && values_[in_batch_[done]].line_end <= stop) ++done;
    if (!take_lines(start, next, done, recheck)) {
      // The lines out are not the lines in: each value from here on goes alone.
      utf8_.resize(start);
      for (std::size_t k = next; k < batched_; ++k) convert_alone(decoder, values_[in_batch_[k]]);
      break;
    }
    next = done;
    if (next < batched_) convert_alone(decoder, values_[in_batch_[next++]]);
  }
  if (!recheck) return;
  for (std::size_t k = 0; k < batched_; ++k) {
    Value& value = values_[in_batch_[k]];
    if (value.route == Route::BATCH && !value.exact) convert_alone(decoder, value);
  }
}

bool RecordText::take_lines(std::size_t start, std::size_t next, std::size_t done, bool& recheck) {
  const std::string_view out(utf8_);
  std::size_t part = start;
  for (std::size_t k = next; k < done; ++k) {
    Value& value = values_[in_batch_[k]];
    const std::size_t lf = out.find('\n', part);
    if (lf == std::string_view::npos) return false;
    value.offset = part;
    value.size = lf - part;
    part = lf + 1;
    if (utf8_characters(out.data() + value.offset, value.size) != value.characters) {
      value.exact = false;  // not the value's characters: it goes alone at the end
      recheck = true;
    }
  }
  // No more lines out than converted in.
  if (out.find('\n', part) != std::string_view::npos) return false;
  // What the call made of the start of the line it stopped in.
  utf8_.resize(part);
  return true;
}

bool utf8_repaired(std::string_view bytes, std::string& out) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t length = bytes.size();
  bool exact = true;
  std::size_t i = 0;
  while (i < length) {
    // ASCII, the most of most names, is well-formed as it stands.
    std::size_t ascii = i;
    while (ascii < length && p[ascii] < 0x80) ++ascii;
    out.append(bytes.data() + i, ascii - i);
    i = ascii;
    if (i == length) break;
    bool valid = false;
    const std::size_t n = utf8_sequence(p + i, length - i, valid);
    if (valid) {
      out.append(bytes.data() + i, n);
    } else {
      out += REPLACEMENT_UTF8;
      exact = false;
    }
    i += n;
  }
  return exact;
}

void append_hex(std::string_view bytes, std::string& out) {
  static const char digits[] = "0123456789abcdef";
  std::size_t at = out.size();
  out.resize(at + 2 * bytes.size());
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    out[at++] = digits[b >> 4];
    out[at++] = digits[b & 0xF];
  }
}

namespace {

// Where the first byte from `from` on that needs something done is, or the text's end.
// `word_special` tells whether eight bytes hold one, `special` whether one byte is one.
template <typename WordSpecial, typename Special>
std::size_t find_special(std::string_view text, std::size_t from, WordSpecial word_special,
                         Special special) {
  std::size_t end = from;
  while (end + WORD_BYTES <= text.size() && !word_special(load_word(text.data() + end))) {
    end += WORD_BYTES;
  }
  while (end < text.size() && !special(static_cast<unsigned char>(text[end]))) ++end;
  return end;
}

// A run of bytes that need nothing done goes out in one piece; returns where it ended.
template <typename WordSpecial, typename Special>
std::size_t append_run(std::string_view text, std::size_t from, WordSpecial word_special,
                       Special special, std::string& out) {
  const std::size_t end = find_special(text, from, word_special, special);
  out.append(text.data() + from, end - from);
  return end;
}

// JSON escapes the quote, the backslash and the control characters.
bool json_special(unsigned b) { return b < 0x20 || b == '"' || b == '\\'; }
bool json_word_special(std::uint64_t word) {
  return word_has_below(word, 0x20) || word_has(word, '"') || word_has(word, '\\');
}

bool quote(unsigned b) { return b == '"'; }
bool word_quote(std::uint64_t word) { return word_has(word, '"'); }

// TSV escapes tab, LF, CR and the backslash.
bool tsv_special(unsigned b) { return b == '\t' || b == '\n' || b == '\r' || b == '\\'; }
bool tsv_word_special(std::uint64_t word) {
  return word_has(word, '\t') || word_has(word, '\n') || word_has(word, '\r') ||
         word_has(word, '\\');
}

// A CSV cell is quoted when it holds a comma, a quote, CR or LF.
bool csv_special(unsigned b) { return b == ',' || b == '"' || b == '\r' || b == '\n'; }
bool csv_word_special(std::uint64_t word) {
  return word_has(word, ',') || word_has(word, '"') || word_has(word, '\r') || word_has(word, '\n');
}

}  // namespace

void append_json_string(std::string_view utf8, std::string& out) {
  out += '"';
  append_json_text(utf8, out);
  out += '"';
}

void append_json_text(std::string_view utf8, std::string& out) {
  static const char digits[] = "0123456789abcdef";
  for (std::size_t i = append_run(utf8, 0, json_word_special, json_special, out); i < utf8.size();
       i = append_run(utf8, i + 1, json_word_special, json_special, out)) {
    const auto b = static_cast<unsigned char>(utf8[i]);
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
        out += "\\u00";
        out += digits[b >> 4];
        out += digits[b & 0xF];
        break;
    }
  }
}

void append_csv_cell(std::string_view utf8, std::string& out) {
  if (find_special(utf8, 0, csv_word_special, csv_special) == utf8.size()) {
    out += utf8;
    return;
  }
  out += '"';
  for (std::size_t i = append_run(utf8, 0, word_quote, quote, out); i < utf8.size();
       i = append_run(utf8, i + 1, word_quote, quote, out)) {
    out += "\"\"";
  }
  out += '"';
}

void append_tsv_cell(std::string_view utf8, std::string& out) {
  for (std::size_t i = append_run(utf8, 0, tsv_word_special, tsv_special, out); i < utf8.size();
       i = append_run(utf8, i + 1, tsv_word_special, tsv_special, out)) {
    switch (utf8[i]) {
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += "\\\\";
        break;
    }
  }
}

}  // namespace vorahead_export
