// File access for the header module: open a named file for reading in binary mode, take the
// next block of its bytes, close it. The module applies the text rules itself, so every
// platform gives the same bytes.
//
// Each read keeps its open file in a PlatformFile of its own, so reads on different threads
// share nothing.
#ifndef VORAHEAD_PLATFORM_FILE_H
#define VORAHEAD_PLATFORM_FILE_H

// How many bytes the module asks for at a time; it keeps the block on its own stack.
#ifdef VORAHEAD_PLATFORM_READ_BLOCK
constexpr int PLATFORM_READ_BLOCK = VORAHEAD_PLATFORM_READ_BLOCK;
#else
constexpr int PLATFORM_READ_BLOCK = 64 * 1024;
#endif

// A file handle that is no open file.
constexpr int PLATFORM_NO_FILE = -1;

struct PlatformFile {
  int handle;
  // How much is still to come of a regular file whose size is known, -1 otherwise. Once that
  // much is read the file has ended, without one more read that would return nothing.
  long long unread;
};

// Opens the file for reading; false if it cannot be opened. A directory, or anything else that
// is not a readable file, cannot.
bool platform_open(const char* name, PlatformFile& file);
// Reads up to `size` bytes; returns how many, 0 at the end of the file or on a read error.
int platform_read(PlatformFile& file, unsigned char* buffer, int size);
void platform_close(PlatformFile& file);

#endif
