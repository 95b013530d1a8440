/*
 * Hashes a string with Qt's MD5; even empty text gives 32 hexadecimal characters.
 */
#include "Platform/Cryptography.h"

#include <QCryptographicHash>

namespace Quillbeck::Vellix::Platform {

QString Cryptography::ComputeMD5(const QString& str)
{
    return QString::fromLatin1(QCryptographicHash::hash(str.toUtf8(), QCryptographicHash::Md5).toHex());
}

} // namespace Quillbeck::Vellix::Platform
