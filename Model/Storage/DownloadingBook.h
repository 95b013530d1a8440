#pragma once
#include "Model/Book.h"

#include <QUuid>

#include <cstdint>

namespace Quillbeck::Vellix::Model::Storage {

// A background transfer in progress.
struct DownloadingBook
{
    // Identity of the background transfer.
    QUuid Id;
    BookPtr Book;
    // Percent.
    int32_t Progress = 0;
};

} // namespace Quillbeck::Vellix::Model::Storage
