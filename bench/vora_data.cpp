#include "bench/vora_data.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include "header/header.h"

namespace {

// A small generator of our own, so that the bytes are the same with every compiler and library.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // 0 to n - 1.
  unsigned below(unsigned n) { return static_cast<unsigned>(next() % n); }
  unsigned between(unsigned low, unsigned high) { return low + below(high - low + 1); }
  // True about once in n calls.
  bool one_in(unsigned n) { return below(n) == 0; }

 private:
  std::uint64_t state_;
};

constexpr char CRLF[] = "\r\n";
constexpr char FULL_WIDTH_COLON[] = "\x81\x46";
constexpr char FULL_WIDTH_SPACE[] = "\x81\x40";

constexpr const char* ASCII_VALUES[] = {"Spring",     "Four Seasons",    "Vivaldi",
                                        "J. S. Bach", "Hanako",          "1996/04/01",
                                        "SC-55",      "taro@example.jp", "http://example.jp/~taro/",
                                        "1.02",       "Classic",         "Allegro"};

// Lines that open a file's body, before the music starts.
constexpr const char* PREAMBLE_LINES[] = {"#Vora 1.0", "; ---- tracks ----", "#Timebase 48"};

constexpr const char* MUSIC_TOKENS[] = {
    "c",   "d",  "e",  "f",  "g",  "a",      "b",  "c+",  "d-",  "f+",   "g8",   "a4.", "r",
    "r4",  "r8", "o3", "o4", "o5", ">",      "<",  "l8",  "l16", "t120", "v100", "v90", "@1",
    "@41", "q6", "&",  "[",  "]2", "y10,64", "k0", "p64", "c4",  "e8",   "g16",  "b2"};

constexpr const char* COMMENT_WORDS[] = {"intro", "verse", "chorus", "bridge", "strings", "piano",
                                         "bass",  "drums", "fade",   "out",    "tempo",   "change",
                                         "here",  "from",  "bar",    "repeat", "solo",    "end"};

// An English contraction: a stray single quote in a comment.
constexpr const char* CONTRACTIONS[] = {"don't", "it's", "isn't", "let's"};

void append_hiragana(Random& r, std::string& out) {
  out += '\x82';
  out += static_cast<char>(r.between(0x9F, 0xF1));
}

void append_katakana(Random& r, std::string& out) {
  out += '\x83';
  unsigned trail = r.between(0x40, 0x96);
  if (trail == 0x7F) trail = 0x80;
  out += static_cast<char>(trail);
}

void append_kanji(Random& r, std::string& out) {
  const unsigned lead = r.one_in(4) ? r.between(0xE0, 0xEA) : r.between(0x88, 0x9F);
  unsigned trail = r.between(0x40, 0xFC);
  if (trail == 0x7F) trail = 0x80;
  out += static_cast<char>(lead);
  out += static_cast<char>(trail);
}

// Japanese text of `characters` double-byte characters, now and then a full-width space.
void append_japanese(Random& r, unsigned characters, std::string& out) {
  for (unsigned i = 0; i < characters; ++i) {
    const unsigned pick = r.below(16);
    if (pick == 0) {
      out += FULL_WIDTH_SPACE;
    } else if (pick < 8) {
      append_hiragana(r, out);
    } else if (pick < 11) {
      append_katakana(r, out);
    } else {
      append_kanji(r, out);
    }
  }
}

void append_value(Random& r, std::string& out) {
  if (r.one_in(2)) {
    out += ASCII_VALUES[r.below(sizeof ASCII_VALUES / sizeof *ASCII_VALUES)];
  } else {
    append_japanese(r, r.between(2, 12), out);
  }
}

// Each field at most once, in an order of its own, as a label line or a key directive; the
// labels and keys are the module's own.
void append_header(Random& r, std::string& out) {
  int order[FIELD_COUNT];
  for (int i = 0; i < FIELD_COUNT; ++i) order[i] = i;
  for (int i = FIELD_COUNT - 1; i > 0; --i) {
    const int j = static_cast<int>(r.below(static_cast<unsigned>(i) + 1));
    const int t = order[i];
    order[i] = order[j];
    order[j] = t;
  }
  const unsigned used = r.between(6, FIELD_COUNT);
  for (unsigned i = 0; i < used; ++i) {
    char text[LABEL_TEXT_MAX + 1];
    if (r.below(5) < 3) {
      constexpr const char* PREFIXES[] = {"", "; ", ";", "! ", "\t"};
      out += PREFIXES[r.below(5)];
      header_get_label(order[i], LABEL_TEXT_MAX, text);
      out += text;
      out += FULL_WIDTH_COLON;
      if (r.one_in(4)) out += ' ';
      append_value(r, out);
    } else {
      const char quote = r.one_in(2) ? '"' : '\'';
      out += '*';
      header_get_key(order[i], LABEL_TEXT_MAX, text);
      out += text;
      out += ' ';
      out += quote;
      append_value(r, out);
      out += quote;
    }
    out += CRLF;
  }
}

// A line of music data: a track letter, then notes, lengths and commands, 30 to 90 bytes.
void append_music_line(Random& r, std::string& out) {
  const std::size_t start = out.size();
  const std::size_t length = r.between(30, 90);
  // Now and then a stray asterisk, a repeat count of the editor's own, halfway along.
  bool stray_asterisk = r.one_in(300);
  out += static_cast<char>('A' + r.below(8));
  out += ' ';
  while (out.size() - start < length) {
    if (stray_asterisk && out.size() - start >= length / 2) {
      out += "*2 ";
      stray_asterisk = false;
    }
    out += MUSIC_TOKENS[r.below(sizeof MUSIC_TOKENS / sizeof *MUSIC_TOKENS)];
    if (r.one_in(3)) out += ' ';
  }
  out += CRLF;
}

void append_japanese_line(Random& r, std::string& out) {
  if (r.one_in(8)) out += FULL_WIDTH_SPACE;
  append_japanese(r, r.between(8, 30), out);
  if (r.one_in(60)) {
    // A colon in running text: a label line for no field.
    out += FULL_WIDTH_COLON;
    append_japanese(r, r.between(2, 10), out);
  }
  out += CRLF;
}

void append_comment_line(Random& r, std::string& out) {
  out += r.one_in(4) ? ";" : "; ";
  if (r.one_in(3)) {
    append_japanese(r, r.between(4, 20), out);
  } else {
    const unsigned words = r.between(2, 8);
    for (unsigned i = 0; i < words; ++i) {
      if (i > 0) out += ' ';
      if (r.one_in(40)) {
        out += CONTRACTIONS[r.below(sizeof CONTRACTIONS / sizeof *CONTRACTIONS)];
      } else if (r.one_in(200)) {
        out += "***";
      } else {
        out += COMMENT_WORDS[r.below(sizeof COMMENT_WORDS / sizeof *COMMENT_WORDS)];
      }
    }
  }
  out += CRLF;
}

}  // namespace

void vora_data_generate(std::uint64_t seed, std::size_t size, bool end_with_ctrl_z,
                        std::string& out) {
  Random r(seed);
  const std::size_t start = out.size();
  append_header(r, out);
  out += CRLF;
  for (const char* line : PREAMBLE_LINES) {
    out += line;
    out += CRLF;
  }
  // Mostly music data; about one line in eight of Japanese text, one in ten a comment.
  while (out.size() - start < size) {
    const unsigned pick = r.below(40);
    if (pick < 5) {
      append_japanese_line(r, out);
    } else if (pick < 9) {
      append_comment_line(r, out);
    } else if (pick == 9) {
      out += CRLF;
    } else {
      append_music_line(r, out);
    }
  }
  if (end_with_ctrl_z) out += '\x1A';
}
