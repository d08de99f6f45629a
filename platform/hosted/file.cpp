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

namespace {

// The one open file, and how much of it is still to come while it is a regular file whose size
// is known (-1 otherwise). Once that much is read the file has ended, without one more read
// that would return nothing: one call less a file, which counts when thousands of small files
// are listed. A file that grows while it is read is read as it was when opened.
struct OpenFile {
  int fd;
  long long unread;
};

OpenFile open_file = {PLATFORM_NO_FILE, -1};

}  // namespace

int platform_open(const char* name) {
  int fd = open(name, VORAHEAD_OPEN_FLAGS);
  if (fd < 0) return PLATFORM_NO_FILE;
  // Opening a directory can succeed here; it is not a file to read.
  struct stat info;
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    close(fd);
    return PLATFORM_NO_FILE;
  }
  // The system's own files (/proc) call themselves regular with a size of 0: those are read
  // until a read returns nothing, like pipes and devices.
  const bool sized = S_ISREG(info.st_mode) && info.st_size > 0;
  open_file = {fd, sized ? static_cast<long long>(info.st_size) : -1};
  return fd;
}

int platform_read(int file, unsigned char* buffer, int size) {
  if (file == open_file.fd && open_file.unread == 0) return 0;
  for (;;) {
    auto n = read(file, buffer, static_cast<unsigned>(size));
    if (n > 0 && file == open_file.fd && open_file.unread > 0) {
      open_file.unread = n < open_file.unread ? open_file.unread - n : 0;
    }
    if (n >= 0) return static_cast<int>(n);
    if (errno != EINTR) return 0;  // a read error ends the stream like the end of the file
  }
}

void platform_close(int file) {
  if (file == open_file.fd) open_file = {PLATFORM_NO_FILE, -1};
  close(file);
}
