/*
 * Picks the backend from the address prefix alone, so a mistyped PostgreSQL scheme is taken as a
 * SQLite file path.
 */
#include "server/open_store.h"

#include <stdexcept>

#include "server/postgresql_store.h"
#include "server/sqlite_store.h"

namespace board {

std::unique_ptr<Store> openStore(const std::string& where) {
    if (where.rfind("postgresql://", 0) == 0 || where.rfind("postgres://", 0) == 0)
        return std::make_unique<PostgresqlStore>(where);
    return std::make_unique<SqliteStore>(where);
}

}  // namespace board
