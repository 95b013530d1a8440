#pragma once
#include "Framework/Utils/Exceptions.h"

#include <string>

namespace Quillbeck::Vellix::Model::Storage {

// A failure of the books database, with what went wrong in terms a caller can act on.
struct DatabaseException : Framework::Utils::IOException
{
    enum class Kind {
        // The file exists but is not a SQLite database (or is damaged); it is left as it is.
        NotADatabase,
        // Another connection held the file longer than the busy time-out.
        Busy,
        // The database has no books table yet.
        MissingTable,
        // A row asked for by its id is not there.
        NotFound,
        Other,
    };

    DatabaseException(Kind kind, int sqliteCode, const std::string& message)
        : IOException(message), ErrorKind(kind), SqliteCode(sqliteCode)
    {
    }

    Kind ErrorKind;
    int SqliteCode;
};

} // namespace Quillbeck::Vellix::Model::Storage
