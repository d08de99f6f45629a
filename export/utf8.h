// Well-formed UTF-8, as Unicode defines it: no stray or missing continuation bytes, no overlong
// form, no surrogate, nothing past U+10FFFF. Used where names of unknown encoding are tried as
// UTF-8 (paths, archive member names).
#ifndef VORAHEAD_EXPORT_UTF8_H
#define VORAHEAD_EXPORT_UTF8_H

#include <cstddef>
#include <string>

namespace vorahead_export {

// What may follow the first byte of a sequence: how many bytes, and the second byte's range.
// The second byte's range depends on the first, which is what rules out overlong forms,
// surrogates and code points past U+10FFFF.
struct Utf8Lead {
  std::size_t need;  // 0: the byte cannot begin a sequence of several
  unsigned second_low;
  unsigned second_high;
};

inline Utf8Lead utf8_lead(unsigned b) {
  if (b >= 0xC2 && b <= 0xDF) return {1, 0x80, 0xBF};
  if (b >= 0xE0 && b <= 0xEF) return {2, b == 0xE0 ? 0xA0U : 0x80U, b == 0xED ? 0x9FU : 0xBFU};
  if (b >= 0xF0 && b <= 0xF4) return {3, b == 0xF0 ? 0x90U : 0x80U, b == 0xF4 ? 0x8FU : 0xBFU};
  return {0, 0, 0};
}

// The length of the well-formed sequence at `p` (of `left` bytes), or of its maximal ill-formed
// start (at least 1) with `valid` false.
inline std::size_t utf8_sequence(const unsigned char* p, std::size_t left, bool& valid) {
  valid = p[0] < 0x80;
  if (valid) return 1;
  const Utf8Lead lead = utf8_lead(p[0]);
  if (lead.need == 0) return 1;
  std::size_t i = 1;
  for (; i <= lead.need; ++i) {
    if (i >= left) return i;
    const unsigned c = p[i];
    const unsigned low = i == 1 ? lead.second_low : 0x80;
    const unsigned high = i == 1 ? lead.second_high : 0xBF;
    if (c < low || c > high) return i;
  }
  valid = true;
  return i;
}

// Whether all of `s` is well-formed UTF-8.
inline bool utf8_valid(const std::string& s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  for (std::size_t i = 0; i < s.size();) {
    bool valid = false;
    i += utf8_sequence(p + i, s.size() - i, valid);
    if (!valid) return false;
  }
  return true;
}

}  // namespace vorahead_export

#endif
