// Standard output and standard error as DOS text streams: buffered, each "\n" written as
// CR LF, through DOS write (40h) on handles 1 and 2.
#include "platform/output.h"

#include "platform/dos/dos.h"

namespace {

// Small, since everything shares one 64 KiB segment; the listing has short lines.
constexpr int OUTPUT_BUFFER_SIZE = 512;

struct OutputStream {
  unsigned handle;
  int used;
  char bytes[OUTPUT_BUFFER_SIZE];
};

OutputStream out_stream{DOS_STDOUT, 0, {}};
OutputStream err_stream{DOS_STDERR, 0, {}};

void flush_stream(OutputStream& s) {
  if (s.used == 0) return;
  DosCall write{dos_function(DOS_WRITE), s.handle, static_cast<unsigned>(s.used),
                dos_offset(s.bytes)};
  dos_call(write);  // write errors are ignored
  s.used = 0;
}

void put(OutputStream& s, char c) {
  if (s.used == OUTPUT_BUFFER_SIZE) flush_stream(s);
  s.bytes[s.used++] = c;
}

void write_text(OutputStream& s, const char* bytes, int length) {
  for (int i = 0; i < length; ++i) {
    if (bytes[i] == '\n') put(s, '\r');
    put(s, bytes[i]);
  }
}

}  // namespace

void platform_write_out(const char* bytes, int length) { write_text(out_stream, bytes, length); }

void platform_write_err(const char* bytes, int length) { write_text(err_stream, bytes, length); }

// Nothing to ready: DOS has no signals.
void platform_start() {}

void platform_flush() {
  flush_stream(out_stream);
  flush_stream(err_stream);
}
