// Recognises key directives anywhere in the stream: "*", a field's ASCII key, then the value
// between double quotes or single quotes.
//
// The per-byte feed and the skip rule are inline here, so that the reading frame's loop is one
// piece of code; the step at the closing quote is in the .cpp.
#ifndef VORAHEAD_HEADER_KEY_DIRECTIVE_SCANNER_H
#define VORAHEAD_HEADER_KEY_DIRECTIVE_SCANNER_H

#include "header/double_byte_tracker.h"
#include "header/field_store.h"
#include "header/header.h"
#include "header/scanner_skip.h"
#include "header/value_buffer.h"

namespace vorahead {

enum DirectiveState : unsigned char {
  DIRECTIVE_IDLE = 0,   // looking for an asterisk
  DIRECTIVE_STAR = 1,   // asterisk seen, waiting for the key's first character
  DIRECTIVE_NAME = 2,   // collecting the key
  DIRECTIVE_QUOTED = 3  // collecting the quoted value
};

struct KeyDirectiveScanner {
  DirectiveState state;
  HeaderStore* store;  // where a directive's value goes
  // The name is kept as what matching needs of it: its length (at most KEY_NAME_MAX) and the
  // fields whose key it begins, letters folded, one bit a field.
  int name_length;
  unsigned key_rows;
  int field;            // once quoted: the field the name is the key of, or -1
  unsigned char quote;  // the byte that opened the value, 0x22 or 0x27
  ValueBuffer value;
};

constexpr unsigned char BYTE_STAR = '*';
constexpr unsigned char BYTE_DOUBLE_QUOTE = 0x22;
constexpr unsigned char BYTE_SINGLE_QUOTE = 0x27;

void key_directive_start(KeyDirectiveScanner& scanner, HeaderStore& store);
// The closing quote: store the value under the field the name was found to be the key of.
void key_directive_store(const KeyDirectiveScanner& scanner);

inline bool key_directive_is_name_char(unsigned b) {
  return b == '-' || b == '_' || (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') ||
         (b >= 'a' && b <= 'z');
}

// b: current byte, t: tracker state of b.
inline void key_directive_feed(KeyDirectiveScanner& s, unsigned b, SjisState t) {
  switch (s.state) {
    case DIRECTIVE_IDLE:
      if (b == BYTE_STAR) s.state = DIRECTIVE_STAR;
      break;
    case DIRECTIVE_STAR:
      // A double-byte character, blanks and further asterisks wait for the key.
      if (t == SJIS_SINGLE && key_directive_is_name_char(b)) {
        s.key_rows = field_key_rows(FIELD_ALL_ROWS, 0, b);
        s.name_length = 1;
        s.state = DIRECTIVE_NAME;
      }
      break;
    case DIRECTIVE_NAME:
      if (t != SJIS_SINGLE) break;  // a double-byte character inside a name vanishes from it
      if (b == BYTE_STAR) {
        s.name_length = 0;
        s.state = DIRECTIVE_STAR;
      } else if (key_directive_is_name_char(b)) {
        if (s.name_length < KEY_NAME_MAX)
          s.key_rows = field_key_rows(s.key_rows, s.name_length++, b);
      } else if (b == BYTE_DOUBLE_QUOTE || b == BYTE_SINGLE_QUOTE) {
        s.quote = static_cast<unsigned char>(b);
        s.field = field_key_of_length(s.key_rows, s.name_length);
        value_empty(s.value);
        s.state = DIRECTIVE_QUOTED;
      }
      // Blanks, line ends and other punctuation are passed over: the name goes on after them.
      break;
    case DIRECTIVE_QUOTED:
      if (b < BYTE_CONTROL_END) break;  // line breaks and control bytes vanish from the value
      if (b == s.quote) {
        key_directive_store(s);
        s.state = DIRECTIVE_IDLE;
      } else {
        value_append(s.value, b, t);
      }
      break;
  }
}

// Whether the scanner is in a value for a field that still takes bytes: every byte of it counts.
// A value for no field, or a full one, takes nothing more; only its closing quote matters.
inline bool key_directive_takes_value(const KeyDirectiveScanner& s) {
  return s.state == DIRECTIVE_QUOTED && s.field >= 0 && !value_is_full(s.value);
}

// Adds the bytes that can next change the scanner's state to the set (at most KEY_STOPS_MAX);
// false when every byte matters.
inline bool key_directive_skip(const KeyDirectiveScanner& s, StopSet& stops) {
  switch (s.state) {
    case DIRECTIVE_IDLE:
      stop_set_add(stops, BYTE_STAR);
      return true;
    case DIRECTIVE_STAR:
      return false;  // the next name character starts the key
    case DIRECTIVE_NAME:
      // A name that begins no field's key (a full one among them) can only be ended: by an
      // asterisk or a quote.
      if (s.key_rows != 0) return false;
      stop_set_add(stops, BYTE_STAR);
      stop_set_add(stops, BYTE_DOUBLE_QUOTE);
      stop_set_add(stops, BYTE_SINGLE_QUOTE);
      return true;
    case DIRECTIVE_QUOTED:
      if (key_directive_takes_value(s)) return false;
      stop_set_add(stops, s.quote);
      return true;
  }
  return false;
}

// The byte that ends a run (see RunTake) in the scanner's present state, or 0 where it takes
// none.
inline unsigned key_directive_run_stop(const KeyDirectiveScanner& s) {
  switch (s.state) {
    case DIRECTIVE_IDLE:
      return BYTE_STAR;
    case DIRECTIVE_STAR:
    case DIRECTIVE_NAME:
      return 0;
    case DIRECTIVE_QUOTED:
      return s.quote;
  }
  return 0;
}

// The bytes of a stretch of the stream that the scanner acts on, one bit a byte, bit k for the
// stretch's byte k: asterisks, the two quotes, and the name characters that are characters by
// themselves (a letter may be the trail of a double-byte one). Bits past the stretch's end are 0.
using KeyBits = unsigned long long;
constexpr int KEY_BITS_WIDTH = 64;

struct KeyStretchBits {
  KeyBits stars;
  KeyBits double_quotes;
  KeyBits single_quotes;
  KeyBits names;
  // Set at every name character that is some key's first character, or second, and maybe at
  // other bytes (see KEY_START_BITS).
  KeyBits key_firsts;
  KeyBits key_seconds;
  // Set at every byte that, with the byte after it, is some key's first two characters, and
  // maybe at other bytes.
  KeyBits key_pairs;
};

// The bits from k on; none past the width.
inline KeyBits key_bits_from(unsigned k) { return k < KEY_BITS_WIDTH ? ~0ULL << k : 0; }

// The last bit set; `bits` is not 0.
inline int key_bits_last(KeyBits bits) { return KEY_BITS_WIDTH - 1 - __builtin_clzll(bits); }

// Whether fewer than n bits are set, n small: clearing the lowest n - 1 leaves none. (A count
// of the bits is a library call on processors without an instruction for it.)
inline bool key_bits_fewer_than(KeyBits bits, int n) {
  for (int i = 1; i < n; ++i) bits &= bits - 1;
  return bits == 0;
}

// The first bit set from k on, or KEY_BITS_WIDTH.
inline int key_bits_first(KeyBits bits, int k) {
  bits &= key_bits_from(k);
  return bits != 0 ? __builtin_ctzll(bits) : KEY_BITS_WIDTH;
}

// A set-reset latch for every byte at once, as it stands before each byte: bit k is 1 where the
// last bit of `set` or `reset` before k is one of `set` (the two never share a bit), and, before
// any, where `carry`. One addition works it out: the carry runs from a set bit over the bytes
// that are in neither, and the carry into each bit is the latch there.
inline KeyBits key_latch_before(KeyBits set, KeyBits reset, bool carry) {
  const KeyBits x = ~reset;  // the set bits and the others
  return (x + set + static_cast<KeyBits>(carry)) ^ x ^ set;
}

// The latch as it stands at (after) each byte, from its bits before each byte.
inline KeyBits key_latch_after(KeyBits before, KeyBits set, KeyBits reset) {
  return (before & ~reset) | set;
}

// The same latch as it stands at each byte.
inline KeyBits key_latch(KeyBits set, KeyBits reset, bool carry) {
  return key_latch_after(key_latch_before(set, reset, carry), set, reset);
}

// A name's characters (their bits) through the scanner waiting for a name or in one, as its
// feed takes them: the first starts the name, each after it narrows the keys it begins. Once
// the name begins no key it cannot become one, and its other characters change nothing; past
// KEY_NAME_MAX they are dropped.
inline void key_directive_feed_name(KeyDirectiveScanner& s, const unsigned char* bytes,
                                    KeyBits name) {
  if (name == 0) return;
  if (s.state == DIRECTIVE_STAR) {
    key_directive_feed(s, bytes[__builtin_ctzll(name)], SJIS_SINGLE);
    name &= name - 1;
  }
  unsigned rows = s.key_rows;
  int length = s.name_length;
  for (; name != 0 && rows != 0 && length < KEY_NAME_MAX; name &= name - 1)
    rows = field_key_rows(rows, length++, bytes[__builtin_ctzll(name)]);
  s.key_rows = rows;
  s.name_length = length;
}

// A name's characters (their bits, at least one) through the scanner waiting for a name, as
// key_directive_feed_name takes them; most names have lost every key by their second character,
// which two lookups tell.
inline void key_directive_take_name(KeyDirectiveScanner& s, const unsigned char* bytes,
                                    KeyBits name) {
  const KeyBits rest = name & (name - 1);
  unsigned rows = field_key_rows(FIELD_ALL_ROWS, 0, bytes[__builtin_ctzll(name)]);
  if (rest != 0) rows = field_key_rows(rows, 1, bytes[__builtin_ctzll(rest)]);
  if (rows != 0) {
    key_directive_feed_name(s, bytes, name);
    return;
  }
  s.state = DIRECTIVE_NAME;
  s.key_rows = 0;
  s.name_length = rest != 0 ? 2 : 1;
}

// Whether the scanner waits for a name's first character or is collecting one that begins a
// key: the name characters to come change it.
inline bool key_directive_name_pending(const KeyDirectiveScanner& s) {
  return s.state == DIRECTIVE_STAR || (s.state == DIRECTIVE_NAME && s.key_rows != 0);
}

// The directives from `at` to `end`, with the scanner idle, or waiting for a name or in one that
// the asterisk at `at` ends (either way the next asterisk starts a directive over). A directive
// that lies wholly before `end` and is for no field (its name is shorter than any key, or no
// key begins with its first two characters) is passed over: it leaves the scanner idle. Of any
// other, the scanner's own feed takes the bytes that move it: the last asterisk before the
// quote, the name after it (up to where it begins no key), the quote, and, for no field, the
// closing quote. Returns `end`, or the byte after the quote that opened a value for a field,
// which needs every byte from there. `latch` is key_latch's of the names, reset by asterisks,
// from `at` or before: from an asterisk on, a name is being collected exactly where it is set.
inline int key_directive_walk(KeyDirectiveScanner& s, const unsigned char* bytes,
                              const KeyStretchBits& m, KeyBits latch, int at, int end) {
  const KeyBits quotes = m.double_quotes | m.single_quotes;
  for (;;) {
    const int star = key_bits_first(m.stars, at);
    if (star >= end) return end;
    // The latch is right after any asterisk, whatever came before it.
    const int open = key_bits_first(quotes & latch, star + 1);
    const int stop = open < end ? open : end;
    // The name: the name characters after the last asterisk before the quote.
    const int last = key_bits_last(m.stars & ~key_bits_from(stop));
    KeyBits name = m.names & key_bits_from(last + 1) & ~key_bits_from(stop);
    const unsigned quote = bytes[open < end ? open : star];
    const KeyBits closes = quote == BYTE_DOUBLE_QUOTE ? m.double_quotes : m.single_quotes;
    const int close = key_bits_first(closes, stop + 1);
    if (open < end && close < end) {
      const int first = __builtin_ctzll(name);  // the latch is set, so there is one
      const int second = key_bits_first(name, first + 1);
      // Past a one-character name, the quote itself: no key has it.
      const unsigned rows = field_key_rows(field_key_rows(FIELD_ALL_ROWS, 0, bytes[first]), 1,
                                           bytes[second < open ? second : open]);
      if (rows == 0 || key_bits_fewer_than(name, KEY_TEXT_MIN)) {
        s.state = DIRECTIVE_IDLE;
        at = close + 1;
        continue;
      }
    }
    key_directive_feed(s, bytes[last], SJIS_SINGLE);
    key_directive_feed_name(s, bytes, name);
    if (open >= end) return end;
    key_directive_feed(s, bytes[open], SJIS_SINGLE);
    if (s.field >= 0) return open + 1;  // a value for a field: every byte of it counts
    if (close >= end) return end;
    key_directive_feed(s, bytes[close], SJIS_SINGLE);
    at = close + 1;
  }
}

// A directive's name that goes on from before `at` (the scanner waits for its first character
// or is collecting one that begins a key): up to the first asterisk, which starts the next one
// over and is left to key_directive_walk, or through the quote that opens its value. Returns
// where the scanner goes on: that asterisk, the byte after the quote, or `end`.
inline int key_directive_name_goes_on(KeyDirectiveScanner& s, const unsigned char* bytes,
                                      const KeyStretchBits& m, int at, int end) {
  const KeyBits ahead = key_bits_from(at);
  const KeyBits latch = key_latch(m.names & ahead, m.stars & ahead, s.state == DIRECTIVE_NAME);
  const int open = key_bits_first((m.double_quotes | m.single_quotes) & latch, at);
  const int star = key_bits_first(m.stars, at);
  if (star < open && star < end) return star;
  const int stop = open < end ? open : end;
  key_directive_feed_name(s, bytes, m.names & ahead & ~key_bits_from(stop));
  if (open >= end) return end;
  key_directive_feed(s, bytes[open], SJIS_SINGLE);
  return open + 1;
}

// The most rounds key_directive_window takes to find which asterisks stand inside values.
constexpr int KEY_WINDOW_ROUNDS = 4;

// Whether a directive in the stretch may be for a field: of the first name characters of its
// directives (`firsts`, the bytes in which to look), one whose next byte that is not in `gaps`
// is a name character and makes with it the first two characters of some key. A first
// character with no such byte before the stretch's end begins the name the scanner is
// collecting at the end, which the feed takes.
inline bool key_directive_may_be_for_a_field(const unsigned char* bytes, const KeyStretchBits& m,
                                             KeyBits firsts, KeyBits gaps) {
  // The carry from each first character runs over the gap after it onto the byte that ends it
  // (or out of the stretch).
  const KeyBits sum = (firsts | gaps) + firsts;
  // Right after its first character, a second one is looked at only where the pair's bits say
  // they may begin a key.
  const KeyBits pairs = m.key_pairs << 1 | ~(firsts << 1);
  for (KeyBits seconds = sum & ~(firsts | gaps) & m.names & m.key_seconds & pairs; seconds != 0;
       seconds &= seconds - 1) {
    const int second = __builtin_ctzll(seconds);
    const int first = key_bits_last(firsts & ~key_bits_from(second));
    if (field_key_rows(field_key_rows(FIELD_ALL_ROWS, 0, bytes[first]), 1, bytes[second]) != 0)
      return true;
  }
  return false;
}

// The scanner's parts over a stretch (see key_directive_window), each as it stands before each
// byte, with the asterisks and quotes that set and reset them.
struct KeyWindowParts {
  KeyBits outside;  // the asterisks outside values
  KeyBits armed;    // the quotes after a name character since the last asterisk
  KeyBits waiting;  // after an asterisk
  KeyBits opens;    // the quotes that open a value
  KeyBits value_doubles;
  KeyBits value_singles;
};

// The scanner as the stretch's parts leave it at `end`: in a value for no field, after an
// asterisk with the name after it through the feed (as far as it begins a key), or idle.
inline void key_directive_leave(KeyDirectiveScanner& s, const unsigned char* bytes,
                                const KeyWindowParts& p, KeyBits names, KeyBits doubles,
                                KeyBits singles, int end) {
  const KeyBits outside = p.outside;
  const KeyBits opens = p.opens;
  // The latches after the last byte.
  const int last = end - 1;
  const bool in_doubles_at_end =
      (key_latch_after(p.value_doubles, opens & doubles, doubles & ~opens) >> last & 1) != 0;
  const bool in_singles_at_end =
      (key_latch_after(p.value_singles, opens & singles, singles & ~opens) >> last & 1) != 0;
  if (in_doubles_at_end || in_singles_at_end) {
    s.state = DIRECTIVE_QUOTED;
    s.quote = in_doubles_at_end ? BYTE_DOUBLE_QUOTE : BYTE_SINGLE_QUOTE;
    s.field = -1;
    value_empty(s.value);
  } else if ((key_latch_after(p.waiting, outside, p.armed) >> last & 1) != 0) {
    const KeyBits before_end = ~key_bits_from(end);
    KeyBits name = names & before_end;
    if ((outside & before_end) != 0) {
      s.state = DIRECTIVE_STAR;
      s.name_length = 0;
      name &= key_bits_from(key_bits_last(outside & before_end) + 1);
    }
    if (s.state == DIRECTIVE_STAR && name != 0) key_directive_take_name(s, bytes, name);
  } else {
    s.state = DIRECTIVE_IDLE;
  }
}

// The stretch's bytes [from, end) through the scanner at once, where every directive in it is
// for no field: true, with the scanner left as the feed would leave it at `end` (but for what
// nothing reads: a passed-over name's length and rows, a value for no field's text). False,
// with the scanner as it was, where a directive in it may be for a field, where a name that
// begins a key goes on from before it, or where a value for a field (a full one) goes on, whose
// closing quote stores. The scanner is in one of four parts at every byte: idle, after an
// asterisk (waiting for a name or in one), or in a value in either quotes. Each part is a latch
// over the stretch: after an asterisk from an asterisk outside values to the first quote there
// after a name character, which opens a value; a value to the next quote of its kind. Which
// asterisks stand outside values depends on the values before them only, so taking every one
// and then those outside the values found comes to rest in a round or two.
inline bool key_directive_window(KeyDirectiveScanner& s, const unsigned char* bytes,
                                 const KeyStretchBits& m, int from, int end) {
  if (end <= from) return true;  // nothing to take: the walk may stop at its first byte
  if (s.state == DIRECTIVE_NAME && s.key_rows != 0) return false;
  if (s.state == DIRECTIVE_QUOTED && s.field >= 0) return false;
  const KeyBits ahead = key_bits_from(from);
  const KeyBits stars = m.stars & ahead;
  const KeyBits doubles = m.double_quotes & ahead;
  const KeyBits singles = m.single_quotes & ahead;
  const KeyBits names = m.names & ahead;
  const bool after_star = s.state == DIRECTIVE_STAR || s.state == DIRECTIVE_NAME;
  const bool in_doubles = s.state == DIRECTIVE_QUOTED && s.quote == BYTE_DOUBLE_QUOTE;
  const bool in_singles = s.state == DIRECTIVE_QUOTED && s.quote == BYTE_SINGLE_QUOTE;
  // Every latch as it stands before each byte.
  const KeyBits named = key_latch_before(names, stars, s.state == DIRECTIVE_NAME);
  // A directive's name begins at the first name character after its last asterisk. Those that
  // stand inside values are taken as well: the test then declines a few stretches more, and
  // goes first, before the rounds, which a stretch with a field's directive would make for
  // nothing. Before the first asterisk, the scanner is after one only if it was so at `from`.
  // Asked whether or not there are first characters: most windows of directives have some, and
  // a branch on that would go wrong often; with none, no second character is found at once.
  const KeyBits since_star = after_star ? ~0ULL : 0 - (stars & (0 - stars));
  if (key_directive_may_be_for_a_field(bytes, m, names & ~named & since_star & m.key_firsts,
                                       ~(names | stars | doubles | singles)))
    return false;
  const KeyBits armed = (doubles | singles) & named;  // quotes that open a value after a star
  KeyWindowParts p = {stars, armed, 0, 0, 0, 0};
  for (int round = 0;; ++round) {
    p.waiting = key_latch_before(p.outside, armed, after_star);
    p.opens = armed & p.waiting;
    p.value_doubles = key_latch_before(p.opens & doubles, doubles & ~p.opens, in_doubles);
    p.value_singles = key_latch_before(p.opens & singles, singles & ~p.opens, in_singles);
    const KeyBits next = stars & ~(p.value_doubles | p.value_singles);
    if (next == p.outside) break;
    if (round + 1 == KEY_WINDOW_ROUNDS) return false;
    p.outside = next;
  }
  key_directive_leave(s, bytes, p, names, doubles, singles, end);
  return true;
}

// key_directive_stretch where key_directive_window declined: through a name or value for no
// field to its end, then key_directive_walk. Never made part of its caller: the reader's walk,
// made once for each kind of vectors, would otherwise hold a copy of it each time.
__attribute__((noinline)) inline int key_directive_stretch_walk(KeyDirectiveScanner& s,
                                                                const unsigned char* bytes,
                                                                const KeyStretchBits& m, int from,
                                                                int end) {
  int at = from;
  if (key_directive_name_pending(s)) {
    at = key_directive_name_goes_on(s, bytes, m, at, end);
    if (at >= end || (s.state == DIRECTIVE_QUOTED && s.field >= 0)) return at;
  } else if (s.state == DIRECTIVE_NAME) {
    at = key_bits_first(m.stars | m.double_quotes | m.single_quotes, at);
    if (at >= end) return end;
    if (bytes[at] != BYTE_STAR) key_directive_feed(s, bytes[at++], SJIS_SINGLE);
  }
  if (s.state == DIRECTIVE_QUOTED) {
    if (key_directive_takes_value(s)) return at;
    at = key_bits_first(s.quote == BYTE_DOUBLE_QUOTE ? m.double_quotes : m.single_quotes, at);
    if (at >= end) return end;
    key_directive_feed(s, bytes[at++], SJIS_SINGLE);
  }
  const KeyBits ahead = key_bits_from(from);
  return key_directive_walk(s, bytes, m, key_latch(m.names & ahead, m.stars & ahead, false), at,
                            end);
}

// Feeds the scanner the stretch's bytes [from, end) (bytes of a window of the stream, at
// `bytes`) from their bits, after a skip stopped at `from`. Returns where it stopped: `end`, or
// where the scanner needs every byte from. The window at once takes nearly every stretch of
// directives and is made part of the caller, which then keeps the bits in registers and saves a
// call; only the walk is a call of its own.
inline int key_directive_stretch(KeyDirectiveScanner& s, const unsigned char* bytes,
                                 const KeyStretchBits& m, int from, int end) {
  if (key_directive_window(s, bytes, m, from, end)) return end;
  // The walk is given a copy, made only here: given the caller's bits, which would then have an
  // address outside it, the caller would store them for every window.
  const KeyStretchBits bits = m;
  return key_directive_stretch_walk(s, bytes, bits, from, end);
}

// How the scanner takes a run of `length` bytes that key_directive_run_stop ends.
inline RunTake key_directive_run(const KeyDirectiveScanner& s, int length) {
  if (!key_directive_takes_value(s)) return RUN_PASS;
  return s.value.length + length <= VALUE_TEXT_MAX - 1 ? RUN_APPEND : RUN_NONE;
}

}  // namespace vorahead

#endif
