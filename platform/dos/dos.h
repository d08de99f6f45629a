// The DOS services the platform layer uses: int 21h with the registers in a small struct, and
// bytes read from another segment (the program segment prefix and the environment).
//
// The program runs in one 64 KiB segment: CS, DS, ES and SS all hold it, so every pointer is an
// offset below 10000h and fits the 16-bit registers DOS takes.
#ifndef VORAHEAD_PLATFORM_DOS_DOS_H
#define VORAHEAD_PLATFORM_DOS_DOS_H

// Function numbers (AH) of int 21h.
constexpr unsigned DOS_SET_DTA = 0x1A;
constexpr unsigned DOS_CREATE = 0x3C;
constexpr unsigned DOS_OPEN = 0x3D;
constexpr unsigned DOS_CLOSE = 0x3E;
constexpr unsigned DOS_READ = 0x3F;
constexpr unsigned DOS_WRITE = 0x40;
constexpr unsigned DOS_ATTRIBUTES = 0x43;
constexpr unsigned DOS_IOCTL = 0x44;
constexpr unsigned DOS_DUPLICATE = 0x45;
constexpr unsigned DOS_FORCE_DUPLICATE = 0x46;
constexpr unsigned DOS_EXEC = 0x4B;
constexpr unsigned DOS_EXIT = 0x4C;
constexpr unsigned DOS_CHILD_STATUS = 0x4D;
constexpr unsigned DOS_FIND_FIRST = 0x4E;
constexpr unsigned DOS_FIND_NEXT = 0x4F;

constexpr unsigned DOS_STDOUT = 1;
constexpr unsigned DOS_STDERR = 2;
constexpr unsigned DOS_ATTRIBUTE_DIRECTORY = 0x10;
constexpr unsigned DOS_DEVICE_INFO_CHARACTER_DEVICE = 0x80;  // IOCTL 4400h, in DX

// Register values for one int 21h call, and what DOS left in them.
struct DosCall {
  unsigned ax;
  unsigned bx;
  unsigned cx;
  unsigned dx;
};

// Runs int 21h; true when DOS cleared the carry flag (success). Every register DOS may change
// is in the struct or in the clobbers; the function numbers used here keep SI, DI and BP.
inline bool dos_call(DosCall& r) {
  unsigned char failed;
  asm volatile("int $0x21\n\tsetc %4"
               : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), "=qm"(failed)
               :
               : "memory", "cc");
  r.ax &= 0xFFFF;
  r.bx &= 0xFFFF;
  r.cx &= 0xFFFF;
  r.dx &= 0xFFFF;
  return !failed;
}

inline unsigned dos_function(unsigned ah, unsigned al = 0) { return (ah << 8) | al; }

// A near pointer as the offset DOS expects in DX or BX.
inline unsigned dos_offset(const void* p) {
  return static_cast<unsigned>(reinterpret_cast<__UINTPTR_TYPE__>(p));
}

// The segment the program runs in.
inline unsigned dos_own_segment() {
  unsigned short segment;
  asm("mov %%ds, %0" : "=r"(segment));
  return segment;
}

// One byte at segment:offset, read through FS so that DS stays the program's own.
inline unsigned char dos_far_byte(unsigned segment, unsigned offset) {
  unsigned char b;
  asm volatile("mov %w1, %%fs\n\tmovb %%fs:(%2), %0"
               : "=q"(b)
               : "r"(segment), "r"(offset & 0xFFFF)
               : "memory");
  return b;
}

extern "C" {
// The program segment prefix, saved by the start-up before anything else runs.
extern unsigned short dos_psp_segment;
}

// Offsets in the program segment prefix.
constexpr unsigned PSP_ENVIRONMENT_SEGMENT = 0x2C;  // a word
constexpr unsigned PSP_COMMAND_TAIL = 0x80;         // length byte, then the text, then CR
constexpr int PSP_COMMAND_TAIL_MAX = 127;

#endif
