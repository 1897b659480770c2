#pragma once
// The per-user private folder that stands in for the system's temporary-files
// path. A shared fixed folder would let another user plant links there and
// have our clean-up delete their targets, so the folder must be ours alone.

#include <string>

namespace qs::platform {

// $TMPDIR (or /tmp) + "/quillstone-<uid>/", created with mode 0700. Throws
// Error when it is a link, belongs to someone else or is open to others.
std::string PrivateTempFolder();

// A fresh folder of our own inside PrivateTempFolder(), named `prefix` and a
// unique ending, removed with everything in it however its owner ends.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& prefix);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // The folder, ending in "/".
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace qs::platform
