#include "bench/vora_data.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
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
// Full-width punctuation of running text: 、 。 「 」 ！ ？ ・ ー
constexpr const char* FULL_WIDTH_PUNCTUATION[] = {"\x81\x41", "\x81\x42", "\x81\x75", "\x81\x76",
                                                  "\x81\x49", "\x81\x48", "\x81\x45", "\x81\x5B"};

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

// The opening characters of a field's label (one to three of them), so that a line of prose
// begins the way a label line does and the reader has to look at it.
void append_label_start(Random& r, std::string& out) {
  char label[LABEL_TEXT_MAX + 1];
  header_get_label(static_cast<int>(r.below(FIELD_COUNT)), LABEL_TEXT_MAX, label);
  const std::size_t length = std::string(label).size();
  const std::size_t take = 2 * r.between(1, 3);
  out.append(label, take < length ? take : length);
}

// A sentence of Japanese prose: kana and kanji with full-width punctuation and spaces. Many
// begin with the first characters of a label, some after ";", "!" or a full-width space.
void append_prose_line(Random& r, std::string& out) {
  constexpr const char* OPENERS[] = {";", "; ", "!", FULL_WIDTH_SPACE, "\t"};
  if (r.one_in(5)) out += OPENERS[r.below(sizeof OPENERS / sizeof *OPENERS)];
  if (r.below(5) < 2) append_label_start(r, out);
  const unsigned phrases = r.between(1, 4);
  for (unsigned i = 0; i < phrases; ++i) {
    append_japanese(r, r.between(3, 12), out);
    out += FULL_WIDTH_PUNCTUATION[r.below(sizeof FULL_WIDTH_PUNCTUATION /
                                          sizeof *FULL_WIDTH_PUNCTUATION)];
  }
  if (r.one_in(40)) {
    // A colon in running text: a label line for no field.
    out += FULL_WIDTH_COLON;
    append_japanese(r, r.between(2, 10), out);
  }
  out += CRLF;
}

// A line of lyrics: short kana phrases between full-width spaces.
void append_lyric_line(Random& r, std::string& out) {
  if (r.one_in(3)) out += FULL_WIDTH_SPACE;
  const unsigned phrases = r.between(2, 5);
  for (unsigned i = 0; i < phrases; ++i) {
    if (i > 0) out += FULL_WIDTH_SPACE;
    const unsigned characters = r.between(2, 7);
    for (unsigned k = 0; k < characters; ++k) {
      if (r.one_in(5)) {
        append_katakana(r, out);
      } else {
        append_hiragana(r, out);
      }
    }
  }
  out += CRLF;
}

// Music data thick with the key scanner's bytes: repeat counts and relative commands after
// asterisks, syllables of lyrics in quotes.
void append_directive_music_line(Random& r, std::string& out) {
  constexpr const char* STARRED[] = {"*2", "*3", "*4", "*v+4", "*v-8", "*t+2", "*", "**"};
  const std::size_t start = out.size();
  const std::size_t length = r.between(30, 90);
  out += static_cast<char>('A' + r.below(8));
  out += ' ';
  while (out.size() - start < length) {
    const unsigned pick = r.below(8);
    if (pick == 0) {
      out += STARRED[r.below(sizeof STARRED / sizeof *STARRED)];
    } else if (pick == 1) {
      const char quote = r.one_in(3) ? '"' : '\'';
      out += quote;
      if (r.one_in(2)) {
        append_hiragana(r, out);
      } else {
        out += "la";
      }
      out += quote;
    } else {
      out += MUSIC_TOKENS[r.below(sizeof MUSIC_TOKENS / sizeof *MUSIC_TOKENS)];
    }
    if (r.one_in(3)) out += ' ';
  }
  out += CRLF;
}

// One line of the body, by the kind's mixture.
void append_body_line(Random& r, VoraDataKind kind, std::string& out) {
  switch (kind) {
    case VORA_DATA_MUSIC: {
      // Mostly music data; about one line in eight of Japanese text, one in ten a comment.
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
      return;
    }
    case VORA_DATA_TEXT: {
      // Two lines in five of prose, one in six of lyrics, then comments and music data.
      const unsigned pick = r.below(30);
      if (pick < 12) {
        append_prose_line(r, out);
      } else if (pick < 17) {
        append_lyric_line(r, out);
      } else if (pick < 21) {
        append_comment_line(r, out);
      } else if (pick == 21) {
        out += CRLF;
      } else {
        append_music_line(r, out);
      }
      return;
    }
    case VORA_DATA_DIRECTIVES: {
      const unsigned pick = r.below(20);
      if (pick < 2) {
        append_comment_line(r, out);
      } else if (pick == 2) {
        append_japanese_line(r, out);
      } else {
        append_directive_music_line(r, out);
      }
      return;
    }
  }
}

}  // namespace

void vora_data_generate(std::uint64_t seed, std::size_t size, bool end_with_ctrl_z,
                        std::string& out, VoraDataKind kind, bool with_header) {
  Random r(seed);
  const std::size_t start = out.size();
  // Made either way, so that the body draws the same numbers after it.
  std::string header;
  append_header(r, header);
  if (with_header) out += header;
  out += CRLF;
  for (const char* line : PREAMBLE_LINES) {
    out += line;
    out += CRLF;
  }
  while (out.size() - start < size) append_body_line(r, kind, out);
  if (end_with_ctrl_z) out += '\x1A';
}

bool vora_data_kind_named(const char* name, VoraDataKind& kind) {
  for (int k = 0; k < VORA_DATA_KINDS; ++k) {
    if (std::strcmp(name, VORA_DATA_KIND_NAMES[k]) == 0) {
      kind = static_cast<VoraDataKind>(k);
      return true;
    }
  }
  return false;
}
