// How a scanner tells the reading frame which bytes it can pass over.
#ifndef VORAHEAD_HEADER_SCANNER_SKIP_H
#define VORAHEAD_HEADER_SCANNER_SKIP_H

// A scanner's skip rule answers, for its current state, either SKIP_NONE (every byte must be
// fed) or the one byte value that can next change its state. Every such byte is below 0x40, so
// it is never part of a double-byte character and the tracker is SJIS_SINGLE on it whatever
// the skipped bytes were; and the previous byte, which the scanners use only with a trail, is
// not needed either.
constexpr int SKIP_NONE = -1;

constexpr unsigned char BYTE_TAB = 0x09;
constexpr unsigned char BYTE_LF = 0x0A;
constexpr unsigned char BYTE_CR = 0x0D;
constexpr unsigned char BYTE_EOF = 0x1A;  // Ctrl-Z ends the stream
constexpr unsigned char BYTE_SPACE = 0x20;
constexpr unsigned char BYTE_CONTROL_END = 0x20;  // bytes below this are control bytes

#endif
