// Output through the hosted C library's standard streams, which stay in text mode.
#include "platform/output.h"

#include <cstdio>

void platform_write_out(const char* bytes, int length) {
  std::fwrite(bytes, 1, static_cast<std::size_t>(length), stdout);
}

void platform_write_err(const char* bytes, int length) {
  std::fwrite(bytes, 1, static_cast<std::size_t>(length), stderr);
}

void platform_flush() {
  std::fflush(stdout);
  std::fflush(stderr);
}
