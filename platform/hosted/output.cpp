// Output through the hosted C library's standard streams, which stay in text mode. Standard
// output goes through a buffer of its own first: the listing comes in many short pieces, and one
// library call a piece costs more than the rest of the listing.
#include "platform/output.h"

#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

constexpr int OUT_BUFFER_SIZE = 64 * 1024;
char out_buffer[OUT_BUFFER_SIZE];
int out_used = 0;

void drain_out() {
  std::fwrite(out_buffer, 1, static_cast<std::size_t>(out_used), stdout);
  out_used = 0;
}

}  // namespace

// A reader that goes away (`vorahead *.vor | head`) makes writes fail like a full disk: they
// are ignored and the status stays as it is, instead of the signal ending the program.
void platform_start() {
#ifdef SIGPIPE
  std::signal(SIGPIPE, SIG_IGN);
#endif
}

void platform_write_out(const char* bytes, int length) {
  if (length > OUT_BUFFER_SIZE - out_used) {
    drain_out();
    if (length > OUT_BUFFER_SIZE) {
      std::fwrite(bytes, 1, static_cast<std::size_t>(length), stdout);
      return;
    }
  }
  std::memcpy(out_buffer + out_used, bytes, static_cast<std::size_t>(length));
  out_used += length;
}

void platform_write_err(const char* bytes, int length) {
  std::fwrite(bytes, 1, static_cast<std::size_t>(length), stderr);
}

void platform_flush() {
  drain_out();
  std::fflush(stdout);
  std::fflush(stderr);
}
