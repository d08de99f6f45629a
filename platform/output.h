// The driver's two streams. Both are text: "\n" becomes the platform's line end. Write errors
// are ignored.
#ifndef VORAHEAD_PLATFORM_OUTPUT_H
#define VORAHEAD_PLATFORM_OUTPUT_H

// Readies the streams, before the first write.
void platform_start();
void platform_write_out(const char* bytes, int length);
void platform_write_err(const char* bytes, int length);
// Pushes out whatever is buffered, before the program ends.
void platform_flush();

#endif
