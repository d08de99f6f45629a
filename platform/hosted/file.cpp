// File access through the hosted C library's POSIX-style calls.
#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#ifdef _WIN32
#include <io.h>
#define VORAHEAD_OPEN_FLAGS (_O_RDONLY | _O_BINARY)
#else
#include <unistd.h>
#define VORAHEAD_OPEN_FLAGS (O_RDONLY | O_CLOEXEC)
#endif

#include <cerrno>

int platform_open(const char* name) {
  int fd = open(name, VORAHEAD_OPEN_FLAGS);
  if (fd < 0) return PLATFORM_NO_FILE;
  // Opening a directory can succeed here; it is not a file to read.
  struct stat info;
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    close(fd);
    return PLATFORM_NO_FILE;
  }
  return fd;
}

int platform_read(int file, unsigned char* buffer, int size) {
  for (;;) {
    auto n = read(file, buffer, static_cast<unsigned>(size));
    if (n >= 0) return static_cast<int>(n);
    if (errno != EINTR) return 0;  // a read error ends the stream like the end of the file
  }
}

void platform_close(int file) { close(file); }
