#pragma once
#include "Model/Book.h"
#include "Model/Shelf.h"

#include <QMetaType>
#include <QVariant>

// Pages are navigated with the model object itself: a book for the reading page, a shelf
// for the shelf page. The frame carries them in a QVariant.
Q_DECLARE_METATYPE(Quillbeck::Vellix::Model::BookPtr)
Q_DECLARE_METATYPE(Quillbeck::Vellix::Model::ShelfPtr)

namespace Quillbeck::Vellix::App::Common {

inline Model::BookPtr BookParameter(const QVariant& parameter)
{
    return parameter.canConvert<Model::BookPtr>() ? parameter.value<Model::BookPtr>() : nullptr;
}

inline Model::ShelfPtr ShelfParameter(const QVariant& parameter)
{
    return parameter.canConvert<Model::ShelfPtr>() ? parameter.value<Model::ShelfPtr>() : nullptr;
}

} // namespace Quillbeck::Vellix::App::Common
