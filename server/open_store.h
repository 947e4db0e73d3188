#pragma once
// The store a --db value names: postgresql://... or a SQLite file.

#include <memory>
#include <string>

#include "server/store.h"

namespace board {

/// Throws std::runtime_error with the reason when it cannot be opened.
std::unique_ptr<Store> openStore(const std::string& where);

}  // namespace board
