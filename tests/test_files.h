// Helpers for tests that run the real readers on small files.
#ifndef VORAHEAD_TESTS_TEST_FILES_H
#define VORAHEAD_TESTS_TEST_FILES_H

#include <array>
#include <ostream>
#include <string>

#include "header/header.h"
#include "header/reader.h"

// The tests reach into the module: its readers with a feed mode, its tracker and search.
using namespace vorahead;  // NOLINT(google-build-using-namespace)

struct Field {
  int mark;
  std::string value;
  bool operator==(const Field& o) const { return mark == o.mark && value == o.value; }
};
using Fields = std::array<Field, FIELD_COUNT>;

// Shift-JIS pieces tests build their input from.
namespace sjis {
inline const std::string kFullWidthColon = "\x81\x46";
inline const std::string kFullWidthSpace = "\x81\x40";
inline const std::string kTitle = "\x8B\xC8\x96\xBC";                    // 曲名
inline const std::string kGenre = "\x83\x57\x83\x83\x83\x93\x83\x8B";    // ジャンル
inline const std::string kComposer = "\x8D\xEC\x8B\xC8";                 // 作曲
inline const std::string kComposedYear = "\x8D\xEC\x8B\xC8\x94\x4E";     // 作曲年
inline const std::string kComment = "\x83\x52\x83\x81\x83\x93\x83\x67";  // コメント
inline const std::string kKana = "\x82\xA0";                             // あ
inline const std::string kVoraVersion =  // Ｖｏｒａバージョン
    "\x82\x75\x82\x8F\x82\x92\x82\x81\x83\x6F\x81\x5B\x83\x57\x83\x87\x83\x93";
}  // namespace sjis

// A file in the test's temporary folder holding exactly `bytes`; removed by the destructor.
class TempFile {
 public:
  explicit TempFile(const std::string& bytes);
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const char* path() const { return path_.c_str(); }

 private:
  std::string path_;
};

// The store as header_get_value hands it out.
Fields stored_fields();
// Runs one reader on a file holding `bytes` and returns the store; the read must succeed.
Fields read_bytes(const std::string& bytes, ReadKind kind, FeedMode mode = FEED_SKIPPING);
// The expected store: every field empty except those given.
Fields fields_with(std::initializer_list<std::pair<int, Field>> set);

std::ostream& operator<<(std::ostream& os, const Field& f);
// Printable form of a byte string, with bytes outside ASCII as \xHH.
std::string escaped(const std::string& bytes);

#endif
