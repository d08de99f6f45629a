// Classifies each byte of the stream as a character by itself, the lead of a double-byte
// character, or its trail.
#ifndef VORAHEAD_HEADER_DOUBLE_BYTE_TRACKER_H
#define VORAHEAD_HEADER_DOUBLE_BYTE_TRACKER_H

namespace vorahead {

enum SjisState : unsigned char {
  SJIS_SINGLE = 0,  // a character by itself
  SJIS_LEAD = 1,    // opens a double-byte character
  SJIS_TRAIL = 2    // completes the pair opened by the previous byte
};

// Lead bytes are 0x7F-0x9F and 0xE0-0xFF. That is wider than standard Shift-JIS (0x81-0x9F and
// 0xE0-0xFC) on purpose: 0x7F, 0x80 and 0xFD-0xFF open a pair too, as the files' editors did.
// 0xA0-0xDF (half-width katakana among them) stand alone.
constexpr unsigned SJIS_LEAD_LOW_FIRST = 0x7F;
constexpr unsigned SJIS_LEAD_LOW_LAST = 0x9F;
constexpr unsigned SJIS_LEAD_HIGH_FIRST = 0xE0;
constexpr unsigned SJIS_LEAD_HIGH_LAST = 0xFF;
// Trail bytes are 0x40-0x7E and 0x80-0xFC. Any byte below 0x40 is therefore never part of a
// pair, and after one the tracker is SJIS_SINGLE whatever came before.
constexpr unsigned SJIS_TRAIL_LOW_FIRST = 0x40;
constexpr unsigned SJIS_TRAIL_LOW_LAST = 0x7E;
constexpr unsigned SJIS_TRAIL_HIGH_FIRST = 0x80;
constexpr unsigned SJIS_TRAIL_HIGH_LAST = 0xFC;

struct DoubleByteTracker {
  SjisState state;  // the class of the last byte; not reset at line ends
};

inline void tracker_start(DoubleByteTracker& tracker) { tracker.state = SJIS_SINGLE; }

constexpr bool sjis_is_lead(unsigned b) {
  return (b >= SJIS_LEAD_LOW_FIRST && b <= SJIS_LEAD_LOW_LAST) ||
         (b >= SJIS_LEAD_HIGH_FIRST && b <= SJIS_LEAD_HIGH_LAST);
}

constexpr bool sjis_is_trail(unsigned b) {
  return (b >= SJIS_TRAIL_LOW_FIRST && b <= SJIS_TRAIL_LOW_LAST) ||
         (b >= SJIS_TRAIL_HIGH_FIRST && b <= SJIS_TRAIL_HIGH_LAST);
}

// The next state for every byte, from SJIS_SINGLE or SJIS_TRAIL (row 0) and from SJIS_LEAD
// (row 1), worked out once from the ranges above so the per-byte update needs no branch.
struct SjisTransitions {
  SjisState next[2][256];
};

constexpr SjisTransitions sjis_transitions() {
  SjisTransitions t{};
  for (unsigned b = 0; b < 256; ++b) {
    t.next[0][b] = sjis_is_lead(b) ? SJIS_LEAD : SJIS_SINGLE;
    // A byte that cannot be a trail abandons the lead and stands alone.
    t.next[1][b] = sjis_is_trail(b) ? SJIS_TRAIL : SJIS_SINGLE;
  }
  return t;
}

inline constexpr SjisTransitions SJIS_TRANSITIONS = sjis_transitions();

// Classify b after the bytes before it; returns the new state.
inline SjisState tracker_update(DoubleByteTracker& tracker, unsigned b) {
  tracker.state = SJIS_TRANSITIONS.next[tracker.state == SJIS_LEAD][b & 0xFF];
  return tracker.state;
}

}  // namespace vorahead

#endif
