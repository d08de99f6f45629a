// The archive reader built to load a library that is not there, as on a system without
// libarchive: the load fails and says which library, and a file is never read as an archive
// then, nor taken for a data file silently.
#include "export/archive_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

class NoCallSink : public vorahead_export::MemberSink {
 public:
  bool member_start(const vorahead_export::MemberName& /*name*/) override {
    ADD_FAILURE() << "a member from a reader with no library";
    return false;
  }
  void member_data(const unsigned char* /*bytes*/, size_t /*length*/) override {
    ADD_FAILURE() << "data from a reader with no library";
  }
  void member_end(vorahead_export::MemberEnd /*end*/, const std::string& /*error*/) override {
    ADD_FAILURE() << "a member end from a reader with no library";
  }
};

TEST(MissingArchiveLibrary, LoadFailsNamingTheLibrary) {
  std::string error;
  EXPECT_FALSE(vorahead_export::archive_reader_load(error));
  EXPECT_NE(error.find("cannot load libarchive"), std::string::npos) << error;
  EXPECT_NE(error.find(VORAHEAD_ARCHIVE_LIBRARY), std::string::npos) << error;
  // Asked again, the same answer.
  std::string again;
  EXPECT_FALSE(vorahead_export::archive_reader_load(again));
  EXPECT_EQ(again, error);
}

TEST(MissingArchiveLibrary, ReadingGivesBrokenWithTheReason) {
  // An archive that the reader with the library reads.
  const std::filesystem::path path =
      std::filesystem::path(VORAHEAD_SOURCE_DIR) / "tests" / "data" / "archives" / "utf8_name.tar";
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << path;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  bool more_called = false;
  const vorahead_export::ReadMore more = [&more_called](unsigned char*, size_t, std::string&) {
    more_called = true;
    return 0L;
  };
  NoCallSink sink;
  std::string error;
  const auto* first = reinterpret_cast<const unsigned char*>(bytes.data());
  EXPECT_EQ(vorahead_export::read_archive(first, bytes.size(), more, sink, error),
            vorahead_export::ArchiveOutcome::BROKEN);
  EXPECT_NE(error.find(VORAHEAD_ARCHIVE_LIBRARY), std::string::npos) << error;
  EXPECT_FALSE(more_called);
}

}  // namespace
