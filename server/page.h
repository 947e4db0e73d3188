#pragma once
// The board's web page: the top 100 as a plain table, readable on a phone, no script.

#include <string>
#include <vector>

#include "server/store.h"

namespace board {

/// Text made safe inside HTML elements and attribute values.
std::string escapeHtml(const std::string& text);

std::string topPage(const std::vector<Entry>& entries);

}  // namespace board
