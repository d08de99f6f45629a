// The platform side of vorahead-export: its arguments, files and folders by name, the
// conversion from code page 932, the glob match of --include, the standard streams and the
// worker threads. platform/hosted/export_seam.cpp serves POSIX systems and
// platform/windows/export_seam.cpp serves Windows; the rest of the program is the same on both.
//
// Names are byte strings: on POSIX the bytes of the file system, on Windows UTF-8 made from the
// system's UTF-16 names (and turned back into them to open a file).
#ifndef VORAHEAD_PLATFORM_EXPORT_SEAM_H
#define VORAHEAD_PLATFORM_EXPORT_SEAM_H

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace vorahead_export {

// Readies the process before anything else: the arguments as names (on Windows, UTF-8 from the
// UTF-16 command line), the standard streams in binary mode so that every platform writes the
// same bytes, and no signal when a pipe's reader has gone (a write then fails with EPIPE).
void platform_export_start(int& argc, char**& argv);

// ---- files and folders
constexpr int NO_FILE = -1;
// Opens a file for reading in binary mode; NO_FILE and the errno value in `error` if it cannot
// be opened. A directory may open; reading it then fails with EISDIR.
int file_open(const std::string& name, int& error);
// The standard input, in binary mode.
int file_standard_input();
// Reads up to `size` bytes: how many, 0 at the end, -1 on an error (its errno value in `error`).
long file_read(int file, unsigned char* buffer, std::size_t size, int& error);
// Moves the read position as lseek does; the new position, or -1 where the file cannot seek.
long long file_seek(int file, long long offset, int whence);
void file_close(int file);
// The system's message for an errno value; safe on any thread.
std::string error_message(int error);
// Whether the name, links followed, is a directory.
bool path_is_directory(const std::string& name);

// What a folder entry is, as a walk sees it.
enum class EntryKind {
  FILE,               // a regular file, a link to one, or a link that leads nowhere
  DIRECTORY,          // a directory itself, never a link to one
  LINK_TO_DIRECTORY,  // not followed
  OTHER               // FIFOs, sockets, devices: never opened
};
struct DirectoryEntry {
  std::string name;
  EntryKind kind;
};
// The entries of a folder, without "." and "..", in no particular order; false and the errno
// value in `error` when it cannot be read.
bool list_directory(const std::string& name, std::vector<DirectoryEntry>& entries, int& error);
// The separator a walk puts between a folder's name and an entry's.
char path_separator();
bool is_path_separator(char c);

// Whether `name` matches the shell pattern (* ? [...]), letters compared without case.
bool glob_matches(const std::string& pattern, const std::string& name);

// ---- text
// Converts code page 932 to UTF-8 through the system's conversion. One per thread: it holds the
// conversion's state.
class Cp932Decoder {
 public:
  Cp932Decoder();
  ~Cp932Decoder();
  Cp932Decoder(const Cp932Decoder&) = delete;
  Cp932Decoder& operator=(const Cp932Decoder&) = delete;
  // Appends to `utf8` the UTF-8 of the bytes as far as the system converts them, and returns
  // how many bytes that was: `length` when it converted all of them. Where the system does not
  // say where it stopped (Windows), it is all of them or none, and 0 appended.
  std::size_t decode(const unsigned char* bytes, std::size_t length, std::string& utf8);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// ---- streams
// Writes all the bytes to standard output: 0, or the errno value of the failed write (EPIPE
// when the reader of a pipe has gone).
int write_out(const char* bytes, std::size_t length);
// Writes to standard error; failures are ignored.
void write_err(const char* bytes, std::size_t length);
bool stderr_is_terminal();
bool stdout_is_terminal();

// ---- threads
int processor_count();

class WorkerLock {
 public:
  WorkerLock();
  ~WorkerLock();
  WorkerLock(const WorkerLock&) = delete;
  WorkerLock& operator=(const WorkerLock&) = delete;
  void lock();
  void unlock();

 private:
  friend class WorkerSignal;
  struct State;
  std::unique_ptr<State> state_;
};

// A condition variable: wait() gives up the lock while it waits, and holds it again on return.
class WorkerSignal {
 public:
  WorkerSignal();
  ~WorkerSignal();
  WorkerSignal(const WorkerSignal&) = delete;
  WorkerSignal& operator=(const WorkerSignal&) = delete;
  // Returns when notified, or after about `milliseconds` (spurious wake-ups happen too).
  void wait(WorkerLock& lock, int milliseconds);
  void notify_one();
  void notify_all();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Runs `body(context)` on `count` new threads; start() returns how many it could start, and
// join() waits for all of them.
class WorkerThreads {
 public:
  WorkerThreads();
  ~WorkerThreads();
  WorkerThreads(const WorkerThreads&) = delete;
  WorkerThreads& operator=(const WorkerThreads&) = delete;
  int start(int count, void (*body)(void*), void* context);
  void join();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace vorahead_export

#endif
