// Eight bytes at a time in a 64-bit word, for the loops over text that look for the few bytes
// that need something done: most bytes need nothing, and testing them one by one was most of
// the work of writing a short value. Each test says whether some byte of the word is such a
// byte, never which one; the caller goes byte by byte through a word that has one.
#ifndef VORAHEAD_EXPORT_WORDS_H
#define VORAHEAD_EXPORT_WORDS_H

#include <cstdint>
#include <cstring>

namespace vorahead_export {

constexpr std::uint64_t EACH_BYTE = 0x0101010101010101;
constexpr std::uint64_t HIGH_BITS = 0x8080808080808080;
constexpr std::size_t WORD_BYTES = 8;

inline std::uint64_t load_word(const char* p) {
  std::uint64_t word = 0;
  std::memcpy(&word, p, WORD_BYTES);
  return word;
}

// Whether a byte is below `n` (at most 0x80). Subtracting n from each byte sets its high bit
// when it was below n; a byte of 0x80 or more, which has the bit already, is taken out by ~word.
// A borrow into the next byte only comes from a byte that was below n.
constexpr bool word_has_below(std::uint64_t word, unsigned n) {
  return ((word - EACH_BYTE * n) & ~word & HIGH_BITS) != 0;
}

// Whether a byte is `b`: a byte that is b becomes zero, the one byte below 1.
constexpr bool word_has(std::uint64_t word, unsigned char b) {
  return word_has_below(word ^ (EACH_BYTE * b), 1);
}

// Whether every byte is printable ASCII, 0x20 to 0x7E: no high bit in the bytes, in the bytes
// plus one (0x7F) or in the bytes less 0x20 (a control byte). With every byte printable no sum
// carries and no difference borrows; with one that is not, its own high bit is set.
constexpr bool word_printable_ascii(std::uint64_t word) {
  return ((word | (word + EACH_BYTE) | (word - EACH_BYTE * 0x20)) & HIGH_BITS) == 0;
}

// How many bytes are UTF-8 continuation bytes, 10xxxxxx: the high bit set and the next one
// (moved into the high bit's place) not. The bytes' 0 or 1 are summed in the top byte.
constexpr unsigned word_continuation_bytes(std::uint64_t word) {
  const std::uint64_t marks = (word & ~(word << 1) & HIGH_BITS) >> 7;
  return static_cast<unsigned>((marks * EACH_BYTE) >> 56);
}

}  // namespace vorahead_export

#endif
