// File access for the header module: open a named file for reading in binary mode, take the
// next block of its bytes, close it. The module applies the text rules itself, so every
// platform gives the same bytes.
#ifndef VORAHEAD_PLATFORM_FILE_H
#define VORAHEAD_PLATFORM_FILE_H

// How many bytes the module asks for at a time; it keeps the block on its own stack.
#ifdef VORAHEAD_PLATFORM_READ_BLOCK
constexpr int PLATFORM_READ_BLOCK = VORAHEAD_PLATFORM_READ_BLOCK;
#else
constexpr int PLATFORM_READ_BLOCK = 64 * 1024;
#endif

// A file handle; PLATFORM_NO_FILE when the open failed.
constexpr int PLATFORM_NO_FILE = -1;

// Opens the file for reading. A directory, or anything else that is not a readable file,
// gives PLATFORM_NO_FILE.
int platform_open(const char* name);
// Reads up to `size` bytes; returns how many, 0 at the end of the file or on a read error.
int platform_read(int file, unsigned char* buffer, int size);
void platform_close(int file);

#endif
