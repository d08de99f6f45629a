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

bool platform_open(const char* name, PlatformFile& file) {
  const int fd = open(name, VORAHEAD_OPEN_FLAGS);
  if (fd < 0) return false;
  // Opening a directory can succeed here; it is not a file to read.
  struct stat info;
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    close(fd);
    return false;
  }
  // A regular file ends once its size is read: one call less a file, which counts when
  // thousands of small files are listed. A file that grows while it is read is read as it was
  // when opened. The system's own files (/proc) call themselves regular with a size of 0: those
  // are read until a read returns nothing, like pipes and devices.
  const bool sized = S_ISREG(info.st_mode) && info.st_size > 0;
  file = {fd, sized ? static_cast<long long>(info.st_size) : -1};
  return true;
}

int platform_read(PlatformFile& file, unsigned char* buffer, int size) {
  if (file.unread == 0) return 0;
  for (;;) {
    auto n = read(file.handle, buffer, static_cast<unsigned>(size));
    if (n > 0 && file.unread > 0) file.unread = n < file.unread ? file.unread - n : 0;
    if (n >= 0) return static_cast<int>(n);
    if (errno != EINTR) return 0;  // a read error ends the stream like the end of the file
  }
}

void platform_close(PlatformFile& file) {
  close(file.handle);
  file = {PLATFORM_NO_FILE, -1};
}
