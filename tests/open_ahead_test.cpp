// The listing's open-ahead thread: files come back in the order of their names, each either
// open with its first read or already read into a store by the thread, and a listing that
// falls behind has the thread read files for it.
#include "tool/open_ahead.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/test_files.h"

namespace {

void read_both(HeaderStore& store, const OpenedFile& file) {
  header_read_open_file(store, *file.file, file.first, file.first_length, READ_BOTH);
}

std::string title_of(const HeaderStore& store) {
  char value[VALUE_TEXT_MAX + 1];
  header_store_get_value(&store, 0, VALUE_TEXT_MAX, value);
  return value;
}

TEST(OpenAhead, FilesComeBackInOrderReadByEitherThread) {
  // Files of one directive each; every fourth name cannot be opened. Some are longer than the
  // thread's first read, with their directive after it, so that the rest must be read.
  constexpr int kCount = 60;
  std::vector<std::unique_ptr<TempFile>> files;
  std::vector<std::string> names;
  for (int i = 0; i < kCount; ++i) {
    if (i % 4 == 3) {
      names.push_back("no/such/file-" + std::to_string(i));
      continue;
    }
    const std::string padding(i % 3 == 0 ? 40000 : 10, ' ');
    files.push_back(
        std::make_unique<TempFile>(padding + "*Title 'File " + std::to_string(i) + "'"));
    names.push_back(files.back()->path());
  }
  std::vector<char*> argv;
  for (std::string& name : names) argv.push_back(&name[0]);

  ASSERT_TRUE(open_ahead_start(kCount, argv.data(), read_both));
  // A listing that has not taken its first file yet is as far behind as it can be: the thread
  // fills its ring, reading most of those files itself.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  HeaderStore store;
  int read_ahead = 0;
  for (int i = 0; i < kCount; ++i) {
    const OpenedFile* const opened = open_ahead_next();
    if (i % 4 == 3) {
      EXPECT_EQ(opened, nullptr) << "name " << i;
    } else if (opened == nullptr) {
      ADD_FAILURE() << "name " << i << " was not opened";
    } else if (opened->store != nullptr) {
      EXPECT_EQ(opened->file, nullptr) << "name " << i;
      EXPECT_EQ(title_of(*opened->store), "File " + std::to_string(i));
      ++read_ahead;
    } else {
      read_both(store, *opened);
      EXPECT_EQ(title_of(store), "File " + std::to_string(i));
    }
    open_ahead_release();
  }
  open_ahead_finish();
  EXPECT_GT(read_ahead, 0);
}

}  // namespace
