// The private per-run folder through which the page plays the chosen media: a folder only this
// user can enter (0700), holding one link per exposed file under a random name, removed at exit.
// The page gets a file:// address inside it and nothing else; the content security policy admits
// this folder only.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "core/result.h"

namespace lintora::inline media {

inline constexpr const char* kMediaFolderServiceName = "media-folder";

class MediaFolder {
 public:
  // Creates lintora-media-<pid>-XXXXXX in `parent`, after removing such folders of ended runs.
  static Result<std::unique_ptr<MediaFolder>> open(const std::string& parent);
  ~MediaFolder();

  const std::string& folder() const { return folder_; }
  // The folder as a file:// address ending in "/": what the policy's media-src names.
  std::string folder_uri() const;

  // Links `path` (absolute) into the folder under a new random name with the file's own
  // extension and answers its file:// address. Earlier links stay until the program ends.
  Result<std::string> expose(const std::string& path);

  // Removes the folder and its links (at exit).
  void discard();

 private:
  explicit MediaFolder(std::string folder) : folder_(std::move(folder)) {}
  std::string folder_;
  std::mutex mutex_;
};

// The extension kept on a link: known media extensions only, lower case, or none.
std::string media_extension_of(const std::string& path);

}  // namespace lintora::inline media
