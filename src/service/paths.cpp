/*
 * Turns path text into an absolute form and creates parent folders, working on the characters
 * alone except for getcwd and mkdir.
 */
#include "service/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string_view>

namespace tq::service {

std::string absolute_lexical(const char *given) {
  std::string joined;
  if (*given != '/') {
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) == nullptr) return "";
    joined = cwd;
    joined += '/';
  }
  joined += given;
  std::string out;
  std::string_view rest = joined;
  // Each pass takes one part up to the next slash: "/a/b/../c" grows to "/a/b", is cut at its last
  // slash to "/a", then ends as "/a/c".
  while (!rest.empty()) {
    const std::size_t slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      out.erase(out.empty() ? 0 : out.rfind('/'));  // ".." above the root stays at the root
      continue;
    }
    out += '/';
    out += part;
  }
  return out.empty() ? "/" : out;
}

void make_parent_folders(const char *path) {
  const std::string_view text = path;
  const std::size_t last = text.rfind('/');
  if (last == std::string_view::npos) return;
  // Starting at 1 skips a leading slash, so "/a/b/c" makes "/a", then "/a/b", parents first.
  for (std::size_t i = 1; i <= last; ++i)
    if (i == last || text[i] == '/') mkdir(std::string(text.substr(0, i)).c_str(), 0777);  // existing: fine
}

}  // namespace tq::service
