// File access through DOS: open (3Dh), read (3Fh), close (3Eh).
#include "platform/file.h"

#include "platform/dos/dos.h"

namespace {

void close_handle(unsigned handle) {
  DosCall close{dos_function(DOS_CLOSE), handle, 0, 0};
  dos_call(close);
}

}  // namespace

bool platform_open(const char* name, PlatformFile& file) {
  // DOS refuses to open a directory, but a redirector or emulator may not: ask first.
  DosCall attributes{dos_function(DOS_ATTRIBUTES, 0), 0, 0, dos_offset(name)};
  if (dos_call(attributes) && (attributes.cx & DOS_ATTRIBUTE_DIRECTORY)) return false;

  DosCall open{dos_function(DOS_OPEN, 0), 0, 0, dos_offset(name)};  // read only
  if (!dos_call(open)) return false;
  const unsigned handle = open.ax;
  // A device name such as CON or AUX opens too; it is no file to read.
  DosCall info{dos_function(DOS_IOCTL, 0), handle, 0, 0};
  if (!dos_call(info) || (info.dx & DOS_DEVICE_INFO_CHARACTER_DEVICE)) {
    close_handle(handle);
    return false;
  }
  file = {static_cast<int>(handle), -1};  // read until a read returns nothing
  return true;
}

int platform_read(PlatformFile& file, unsigned char* buffer, int size) {
  DosCall read{dos_function(DOS_READ), static_cast<unsigned>(file.handle),
               static_cast<unsigned>(size), dos_offset(buffer)};
  if (!dos_call(read)) return 0;  // a read error ends the stream like the end of the file
  return static_cast<int>(read.ax);
}

void platform_close(PlatformFile& file) {
  close_handle(static_cast<unsigned>(file.handle));
  file = {PLATFORM_NO_FILE, -1};
}
