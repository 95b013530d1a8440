#include "Model/Parsers/CbzParser.h"

#include "Framework/Utils/Exceptions.h"
#include "Model/Parsers/ParserSupport.h"

namespace Quillbeck::Vellix::Model::Parsers {

using namespace Quillbeck::Framework::Utils;

struct CbzParser::State
{
    ParserLifetime lifetime;
    QStringList pages;
    bool isSolid = false;
    bool fallback = false;
};

CbzParser::CbzParser() : _state(std::make_shared<State>()) {}

CbzParser::~CbzParser()
{
    _state->lifetime.MarkDisposed();
}

QCoro::Task<void> CbzParser::Open(QString)
{
    throw NotSupportedException("archive reading is not available yet");
    co_return;
}

int CbzParser::GetPageCount() const
{
    return int(_state->pages.size());
}

QCoro::Task<PageInfoPtr> CbzParser::GetPage(PageRequest)
{
    throw NotSupportedException("archive reading is not available yet");
    co_return PageInfoPtr();
}

QCoro::Task<PageInfoPtr> CbzParser::GetThumbnail(QString)
{
    throw NotSupportedException("archive reading is not available yet");
    co_return PageInfoPtr();
}

void CbzParser::Dispose()
{
    _state->lifetime.MarkDisposed();
    _state->pages.clear();
}

bool CbzParser::IsSolidArchive() const
{
    return _state->isSolid;
}

bool CbzParser::UsesFallbackLibrary() const
{
    return _state->fallback;
}

QStringList CbzParser::PageNames() const
{
    return _state->pages;
}

} // namespace Quillbeck::Vellix::Model::Parsers
