// Output through the hosted C library's standard streams, which stay in text mode.
#include "platform/output.h"

#include <csignal>
#include <cstdio>

// A reader that goes away (`vorahead *.vor | head`) makes writes fail like a full disk: they
// are ignored and the status stays as it is, instead of the signal ending the program.
void platform_start() {
#ifdef SIGPIPE
  std::signal(SIGPIPE, SIG_IGN);
#endif
}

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
