#pragma once
// What the two systems' halves of the file layer (files_posix.cpp, files_windows.cpp)
// share; files.cpp holds it.

#include <string>

namespace engine::files::shared {

/// Eight random letters and digits, for the name of a temporary file no other process picks.
std::string randomSuffix();

/// `what` and the C library's text for `error` in brackets.
std::string because(const std::string& what, int error);

}  // namespace engine::files::shared
