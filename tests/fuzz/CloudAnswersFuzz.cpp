// Feeds arbitrary bytes to the readers of the cloud services' answers: the three listings,
// an item's metadata and a token endpoint's answer. Every input must end in a value or a
// CloudRequestException, never a crash or another failure, and what is read must hold.
#include "Model/Storage/Cloud/CloudConnector.h"
#include "Model/Storage/Cloud/CloudErrors.h"
#include "Model/Storage/Cloud/CloudHttp.h"
#include "Model/Storage/Cloud/OAuthReplyHandler.h"
#include "Model/Storage/Dropbox/DropboxConnector.h"
#include "Model/Storage/GoogleDrive/GoogleDriveConnector.h"
#include "Model/Storage/OneDrive/OneDriveConnector.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace Quillbeck::Vellix::Model::Storage;

namespace {

// Every entry was read whole: an identifier, and a name where the service gives one.
void Check(const RemoteFolderPage& page)
{
    for (const RemoteItemData& entry : page.Entries)
        if (entry.Path.isNull())
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the reader, so one corpus covers them all.
    HttpAnswer answer;
    answer.Status = 200;
    answer.Body = QByteArray(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    try {
        switch (data[0] % 5) {
        case 0:
            Check(OneDriveConnector::ParseFolderPage(answer.Json()));
            break;
        case 1:
            Check(DropboxConnector::ParseFolderPage(answer.Json()));
            break;
        case 2:
            Check(GoogleDriveConnector::ParseFolderPage(answer.Json()));
            break;
        case 3: {
            const QJsonObject metadata = answer.Json();
            OneDriveConnector::IsFolder(metadata);
            if (CloudConnector::JsonSize(metadata, "size") < 0)
                std::abort();
            break;
        }
        default:
            for (const int status : {200, 400, 401}) {
                const auto judged = OAuthReplyHandler::Judge(status, answer.Body);
                if (judged.Succeeded
                    && (status != 200 || judged.Tokens.value(QStringLiteral("access_token")).toString().isEmpty()))
                    std::abort();
                if (!judged.Succeeded && judged.Error.isEmpty())
                    std::abort();
            }
            break;
        }
    } catch (const CloudRequestException&) {
    }
    return 0;
}
