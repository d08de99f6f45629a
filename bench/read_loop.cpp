// The floor for reading many named files: for each name, open, fstat, read to the end, close,
// and nothing else. It reads as the tool does (64 KiB at a time, stopping once the size fstat
// gave is read) and prints nothing, so its time is that of the system calls alone.
//   vorahead_read_loop FILE...
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int BLOCK = 64 * 1024;

}  // namespace

int main(int argc, char** argv) {
  static unsigned char block[BLOCK];
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    const int fd = open(argv[i], O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      status = 1;
      continue;
    }
    struct stat info;
    if (fstat(fd, &info) == 0) {
      // A regular file ends once its size is read; anything else at an empty read.
      off_t unread = S_ISREG(info.st_mode) && info.st_size > 0 ? info.st_size : -1;
      while (unread != 0) {
        const ssize_t n = read(fd, block, BLOCK);
        if (n <= 0) break;
        if (unread > 0) unread = n < unread ? unread - n : 0;
      }
    }
    close(fd);
  }
  return status;
}
