// The memory routines the compiler may call for copies and fills of arrays and structs, and
// that the header module calls to find a string's end; there is no C library to supply them.
#include <stddef.h>

extern "C" {

void* memcpy(void* to, const void* from, size_t n) {
  void* d = to;
  asm volatile("rep movsb" : "+D"(d), "+S"(from), "+c"(n) : : "memory");
  return to;
}

void* memmove(void* to, const void* from, size_t n) {
  unsigned char* d = static_cast<unsigned char*>(to);
  const unsigned char* s = static_cast<const unsigned char*>(from);
  if (d <= s || d >= s + n) return memcpy(to, from, n);
  while (n > 0) {  // overlapping, destination above the source: copy from the end
    --n;
    d[n] = s[n];
  }
  return to;
}

void* memset(void* to, int value, size_t n) {
  void* d = to;
  asm volatile("rep stosb" : "+D"(d), "+c"(n) : "a"(value) : "memory");
  return to;
}

void* memchr(const void* from, int value, size_t n) {
  const unsigned char* s = static_cast<const unsigned char*>(from);
  for (size_t i = 0; i < n; ++i)
    if (s[i] == static_cast<unsigned char>(value)) return const_cast<unsigned char*>(s + i);
  return nullptr;
}

int memcmp(const void* a, const void* b, size_t n) {
  const unsigned char* x = static_cast<const unsigned char*>(a);
  const unsigned char* y = static_cast<const unsigned char*>(b);
  for (size_t i = 0; i < n; ++i)
    if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
  return 0;
}
}
