// vorahead-export on Windows: names are the system's UTF-16 names, held as UTF-8 in the rest of
// the program; files through the C runtime's wide calls, folders through FindFirstFileW, the
// conversion through MultiByteToWideChar, threads and locks from the Win32 API (the MinGW
// runtime built with Win32 threads has no std::thread).
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <cwchar>

#include "platform/export_seam.h"

#include <shellapi.h>

namespace vorahead_export {

namespace {

// UTF-16 from the UTF-8 the program holds; names come from the system, so they convert.
std::wstring wide(const std::string& utf8) {
  if (utf8.empty()) return std::wstring();
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring text(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &text[0], n);
  return text;
}

// UTF-8 from the system's UTF-16; a lone surrogate becomes U+FFFD.
std::string narrow(const wchar_t* text, int length) {
  if (length == 0) return std::string();
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, length, &bytes[0], n, nullptr, nullptr);
  return bytes;
}

// The UTF-8 arguments live as long as the program.
std::vector<std::string> argument_text;
std::vector<char*> argument_pointers;

}  // namespace

void platform_export_start(int& argc, char**& argv) {
  int count = 0;
  wchar_t** wide_argv = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide_argv != nullptr) {
    argument_text.clear();
    for (int i = 0; i < count; ++i) {
      argument_text.push_back(narrow(wide_argv[i], static_cast<int>(std::wcslen(wide_argv[i]))));
    }
    LocalFree(wide_argv);
    argument_pointers.clear();
    for (auto& text : argument_text) argument_pointers.push_back(&text[0]);
    argument_pointers.push_back(nullptr);
    argc = count;
    argv = argument_pointers.data();
  }
  _setmode(0, _O_BINARY);
  _setmode(1, _O_BINARY);
  _setmode(2, _O_BINARY);
}

int file_open(const std::string& name, int& error) {
  // Opening a folder fails here with EACCES; it is reported as what it is.
  const DWORD attributes = GetFileAttributesW(wide(name).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    error = EISDIR;
    return NO_FILE;
  }
  const int fd = _wopen(wide(name).c_str(), _O_RDONLY | _O_BINARY);
  if (fd < 0) {
    error = errno;
    return NO_FILE;
  }
  return fd;
}

int file_standard_input() { return 0; }

long file_read(int file, unsigned char* buffer, std::size_t size, int& error) {
  const int n = _read(file, buffer, static_cast<unsigned>(size));
  if (n < 0) {
    error = errno;
    return -1;
  }
  return n;
}

long long file_seek(int file, long long offset, int whence) {
  return _lseeki64(file, offset, whence);
}

void file_close(int file) { _close(file); }

std::string error_message(int error) {
  char text[256];
  if (strerror_s(text, sizeof text, error) != 0) return "Unknown error " + std::to_string(error);
  return text;
}

bool path_is_directory(const std::string& name) {
  const DWORD attributes = GetFileAttributesW(wide(name).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool list_directory(const std::string& name, std::vector<DirectoryEntry>& entries, int& error) {
  entries.clear();
  std::string pattern = name;
  if (!pattern.empty() && !is_path_separator(pattern.back())) pattern += '\\';
  pattern += '*';
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(wide(pattern).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND) return true;  // a folder with nothing in it
    error = code == ERROR_ACCESS_DENIED ? EACCES : ENOENT;
    return false;
  }
  do {
    const wchar_t* base = found.cFileName;
    if (std::wcscmp(base, L".") == 0 || std::wcscmp(base, L"..") == 0) continue;
    const DWORD a = found.dwFileAttributes;
    EntryKind kind = EntryKind::FILE;
    if ((a & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      // A folder that is a reparse point is a link or a junction: not followed.
      kind = (a & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? EntryKind::LINK_TO_DIRECTORY
                                                     : EntryKind::DIRECTORY;
    } else if ((a & FILE_ATTRIBUTE_DEVICE) != 0) {
      kind = EntryKind::OTHER;
    }
    entries.push_back({narrow(base, static_cast<int>(std::wcslen(base))), kind});
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return true;
}

char path_separator() { return '\\'; }
bool is_path_separator(char c) { return c == '\\' || c == '/'; }

namespace {

char folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The C runtime has no fnmatch: the same rules as the POSIX one with FNM_CASEFOLD, for names
// without separators: * any run, ? any one byte, [...] a set with ranges and ! or ^ for "not
// in", a backslash takes the next character as it is.
bool matches(const char* p, const char* s) {
  for (; *p != '\0'; ++p, ++s) {
    switch (*p) {
      case '*':
        while (*p == '*') ++p;
        if (*p == '\0') return true;
        for (; *s != '\0'; ++s) {
          if (matches(p, s)) return true;
        }
        return false;
      case '?':
        if (*s == '\0') return false;
        break;
      case '[': {
        if (*s == '\0') return false;
        const char* q = p + 1;
        const bool negated = *q == '!' || *q == '^';
        if (negated) ++q;
        bool in = false;
        bool first = true;
        for (; *q != '\0' && (first || *q != ']'); ++q, first = false) {
          char low = *q;
          char high = *q;
          if (q[1] == '-' && q[2] != '\0' && q[2] != ']') {
            high = q[2];
            q += 2;
          }
          if (folded(*s) >= folded(low) && folded(*s) <= folded(high)) in = true;
        }
        if (*q != ']') {  // no closing bracket: the '[' is an ordinary character
          if (*s != '[') return false;
          break;
        }
        if (in == negated) return false;
        p = q;
        break;
      }
      case '\\':
        if (p[1] != '\0') ++p;
        if (folded(*p) != folded(*s)) return false;
        break;
      default:
        if (folded(*p) != folded(*s)) return false;
        break;
    }
  }
  return *s == '\0';
}

}  // namespace

bool glob_matches(const std::string& pattern, const std::string& name) {
  return matches(pattern.c_str(), name.c_str());
}

// ---- text

struct Cp932Decoder::State {};

Cp932Decoder::Cp932Decoder() : state_(new State) {}
Cp932Decoder::~Cp932Decoder() = default;

std::size_t Cp932Decoder::decode(const unsigned char* bytes, std::size_t length,
                                 std::string& utf8) {
  constexpr UINT CODE_PAGE = 932;
  if (length == 0) return 0;
  const auto* in = reinterpret_cast<const char*>(bytes);
  // The system fails the whole call at a character it does not convert, and does not say where.
  const int n = MultiByteToWideChar(CODE_PAGE, MB_ERR_INVALID_CHARS, in, static_cast<int>(length),
                                    nullptr, 0);
  if (n <= 0) return 0;
  std::wstring text(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CODE_PAGE, MB_ERR_INVALID_CHARS, in, static_cast<int>(length), &text[0], n);
  utf8 += narrow(text.data(), n);
  return length;
}

// ---- streams

int write_out(const char* bytes, std::size_t length) {
  while (length > 0) {
    const int n = _write(1, bytes, static_cast<unsigned>(length));
    if (n < 0) return errno;
    bytes += n;
    length -= static_cast<std::size_t>(n);
  }
  return 0;
}

void write_err(const char* bytes, std::size_t length) {
  while (length > 0) {
    const int n = _write(2, bytes, static_cast<unsigned>(length));
    if (n <= 0) return;
    bytes += n;
    length -= static_cast<std::size_t>(n);
  }
}

bool stderr_is_terminal() { return _isatty(2) != 0; }
bool stdout_is_terminal() { return _isatty(1) != 0; }

// ---- threads

int processor_count() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwNumberOfProcessors > 0 ? static_cast<int>(info.dwNumberOfProcessors) : 1;
}

struct WorkerLock::State {
  SRWLOCK lock = SRWLOCK_INIT;
};
WorkerLock::WorkerLock() : state_(new State) {}
WorkerLock::~WorkerLock() = default;
void WorkerLock::lock() { AcquireSRWLockExclusive(&state_->lock); }
void WorkerLock::unlock() { ReleaseSRWLockExclusive(&state_->lock); }

struct WorkerSignal::State {
  CONDITION_VARIABLE condition = CONDITION_VARIABLE_INIT;
};
WorkerSignal::WorkerSignal() : state_(new State) {}
WorkerSignal::~WorkerSignal() = default;

void WorkerSignal::wait(WorkerLock& lock, int milliseconds) {
  SleepConditionVariableSRW(&state_->condition, &lock.state_->lock,
                            static_cast<DWORD>(milliseconds), 0);
}

void WorkerSignal::notify_one() { WakeConditionVariable(&state_->condition); }
void WorkerSignal::notify_all() { WakeAllConditionVariable(&state_->condition); }

namespace {
struct ThreadStart {
  void (*body)(void*);
  void* context;
};
DWORD WINAPI thread_main(void* start) {
  const auto* s = static_cast<ThreadStart*>(start);
  s->body(s->context);
  return 0;
}
}  // namespace

struct WorkerThreads::State {
  ThreadStart start{};
  std::vector<HANDLE> threads;
};
WorkerThreads::WorkerThreads() : state_(new State) {}
WorkerThreads::~WorkerThreads() { join(); }

int WorkerThreads::start(int count, void (*body)(void*), void* context) {
  state_->start = {body, context};
  for (int i = 0; i < count; ++i) {
    HANDLE thread = CreateThread(nullptr, 0, thread_main, &state_->start, 0, nullptr);
    if (thread != nullptr) state_->threads.push_back(thread);
  }
  return static_cast<int>(state_->threads.size());
}

void WorkerThreads::join() {
  for (HANDLE thread : state_->threads) {
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
  }
  state_->threads.clear();
}

}  // namespace vorahead_export
