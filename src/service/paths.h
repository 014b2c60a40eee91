// Path text as the tool needs it, without the weight of std::filesystem.
#pragma once

#include <string>

namespace tq::service {

// `given` made absolute against the working folder, with ".", ".." and repeated slashes resolved
// as text (links are not followed); "" when the working folder cannot be read.
std::string absolute_lexical(const char *given);

// Creates the folders above `path` that are missing, as mkdir -p does; failures are left to the
// caller's next step to meet.
void make_parent_folders(const char *path);

}  // namespace tq::service
