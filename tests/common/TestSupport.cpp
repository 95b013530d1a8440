/*
 * Lets tests wait for event-driven work and find sample files on disk.
 */
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

namespace VellixTest {

bool SpinUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit)
{
    QElapsedTimer timer;
    timer.start();
    while (!pred()) {
        // Checked after pred() has failed, so a condition that already holds succeeds even with a
        // limit of zero.
        if (timer.elapsed() > limit.count())
            return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

QString SharedFixture(const QString& relative)
{
    const QString path = QStringLiteral(VELLIX_SHARED_FIXTURES) + QLatin1Char('/') + relative;
    return QFileInfo::exists(path) ? QDir::cleanPath(path) : QString();
}

} // namespace VellixTest
