// Writes the seed corpus of the feeds fuzzer: the feeds and the change log that the loopback
// tests serve, each behind the byte that picks its reader.
// Usage: seeds_Feeds <folder>
#include "Model/Notifications/FeedFixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

using namespace VellixTest;

namespace {

int g_count = 0;

// Puts one selector byte before the body. The fuzzer takes that byte modulo 3 and strips it, so 0
// reaches the notifications reader, 1 the warnings reader and 2 the change log. The counter is
// raised before use, so names run from seed-1.
void Write(const QString& folder, char reader, const QByteArray& body)
{
    QFile file(QDir(folder).filePath(QStringLiteral("seed-%1").arg(++g_count)));
    if (file.open(QIODevice::WriteOnly))
        file.write(QByteArray(1, reader) + body);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: seeds_Feeds <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    QJsonObject ended = NotificationEntry(QUuid::createUuid(), false, {Item("old")});
    // Ten seconds before now, in whole seconds since the epoch, so this entry's end already lies
    // in the past when the seed is written.
    ended["endTime"] = double(QDateTime::currentSecsSinceEpoch() - 10);
    Write(folder, 0,
          Feed({NotificationEntry(QUuid::createUuid(), true, {Item("page 1", "New"), Item("page 2")}), ended,
                NotificationEntry(QUuid::createUuid(), false, {Item("phone only")}, ThisVersion(), "UWP-Phone"),
                NotificationEntry(QUuid::createUuid(), false,
                                  {Item("Try it", {}, "https://example.org/news", "https://example.org/a.png")})}));
    // Not JSON at all, unlike the other seeds.
    Write(folder, 0, "<html>maintenance</html>");
    Write(folder, 1, Feed({WarningEntry(QUuid::createUuid(), "<p>One</p>"),
                           WarningEntry(QUuid::createUuid(), "<b>Two</b>", "1.0.0", "UWP-Desktop")}));
    // A feed built from an empty list, the smallest body in the feed's own shape.
    Write(folder, 1, Feed({}));
    Write(folder, 2, R"({"release":[{"version":"3.2","notes":"Faster shelves","date":"x"},{"version":"3.1","notes":"Sync"}]})");
    // The second version is the number 3 where the first is a string, so the list mixes a
    // well-formed release with one of another type.
    Write(folder, 2, R"({"release":[{"version":"2","notes":"ok"},{"version":3,"notes":"bad"}]})");
    std::printf("%d seeds\n", g_count);
    return 0;
}
