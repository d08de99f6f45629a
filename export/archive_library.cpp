#include "export/archive_library.h"

#include <dlfcn.h>

#include <cstring>

namespace vorahead_export {

namespace {

// The library's name as the system's loader knows it (its soname), set by the build.
constexpr const char* LIBRARY_NAME = VORAHEAD_ARCHIVE_LIBRARY;

struct Loaded {
  ArchiveLibrary functions{};
  std::string error;
  bool ok = false;
};

// A symbol's address as a pointer of the function's type; where it is missing, `error` (if
// still empty) names it and the pointer stays null.
template <class Function>
void find(void* handle, const char* name, Function& function, std::string& error) {
  void* const address = dlsym(handle, name);
  if (address == nullptr) {
    if (error.empty()) error = std::string(LIBRARY_NAME) + ": no " + name;
    return;
  }
  static_assert(sizeof function == sizeof address, "a function pointer as wide as dlsym's");
  std::memcpy(&function, &address, sizeof function);
}

Loaded load() {
  Loaded l;
  // The library stays loaded for the rest of the run.
  void* const handle = dlopen(LIBRARY_NAME, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* const why = dlerror();
    l.error = why != nullptr ? why : LIBRARY_NAME;
    return l;
  }
#define VORAHEAD_ARCHIVE_FIND(name) find(handle, #name, l.functions.name, l.error);
  VORAHEAD_ARCHIVE_FUNCTIONS(VORAHEAD_ARCHIVE_FIND)
#undef VORAHEAD_ARCHIVE_FIND
  l.ok = l.error.empty();
  return l;
}

}  // namespace

const ArchiveLibrary* archive_library(std::string* error) {
  static const Loaded loaded = load();
  if (!loaded.ok && error != nullptr) *error = loaded.error;
  return loaded.ok ? &loaded.functions : nullptr;
}

}  // namespace vorahead_export
