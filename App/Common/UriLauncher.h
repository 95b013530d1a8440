#pragma once
#include <QUrl>

#include <functional>

namespace Quillbeck::Vellix::App::Common {

// Opens web pages and mail addresses with the desktop's handlers (QDesktopServices). Tests
// put a recorder in its place.
class UriLauncher
{
public:
    using Handler = std::function<bool(const QUrl&)>;
    // Only http, https and mailto addresses are opened; anything else answers false.
    static bool Launch(const QUrl& url);
    // A null handler puts the desktop's back.
    static void SetHandler(Handler handler);
    static bool IsAllowed(const QUrl& url);
};

} // namespace Quillbeck::Vellix::App::Common
