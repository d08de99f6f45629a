// The walk of -r: a folder's entries sorted by their bytes, each subfolder's files at its place
// in that order, depth first. Links to folders are not followed; FIFOs, sockets and devices
// are passed over unopened. Only the folders on the way down are held, one listing each.
#ifndef VORAHEAD_EXPORT_WALK_H
#define VORAHEAD_EXPORT_WALK_H

#include <string>
#include <vector>

#include "export/file_reader.h"
#include "platform/export_seam.h"

namespace vorahead_export {

class Walk {
 public:
  explicit Walk(const Settings& settings);
  // Starts the walk of the folder `root`.
  void start(const std::string& root);
  // The walk's next job; false when the walk is over.
  bool next(Job& job);

 private:
  struct Folder {
    std::string path;
    std::vector<DirectoryEntry> entries;
    std::size_t next;
  };
  // Lists the folder and puts it on top; a job for the folder itself when it cannot be listed.
  bool enter(const std::string& path, Job& job);

  const Settings& settings_;
  std::vector<Folder> folders_;
  // The root, until the first call of next() lists it.
  std::string root_;
  bool root_pending_ = false;
};

}  // namespace vorahead_export

#endif
