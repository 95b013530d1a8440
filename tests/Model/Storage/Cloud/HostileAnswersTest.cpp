// What the services send is read as outside input: sizes that cannot be meant, listings and
// token answers of the wrong shape end in a clear failure, never in a wrong value.
#include "Model/Storage/Cloud/CloudConnector.h"
#include "Model/Storage/Cloud/CloudErrors.h"
#include "Model/Storage/Cloud/OAuthReplyHandler.h"
#include "Model/Storage/Dropbox/DropboxConnector.h"
#include "Model/Storage/GoogleDrive/GoogleDriveConnector.h"
#include "Model/Storage/OneDrive/OneDriveConnector.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

using namespace Quillbeck::Vellix::Model::Storage;

// Text that is not a JSON object, an array for instance, gives an empty object here, so a typing
// slip in a case would look like a missing member.
QJsonObject Object(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

TEST(HostileAnswers, ASizeIsAWholeNumberOfBytesOrAFailure)
{
    // Sizes are accepted as a number or as decimal text, since Google Drive sends them as text.
    // 5000000000 does not fit 32 bits. Fractions, negative values, units, null and a missing
    // member are refused, not rounded or read as 0.
    const struct
    {
        const char* json;
        int64_t size; // -1: refused
    } cases[] = {
        {R"({"size":5000000000})", 5000000000LL},
        {R"({"size":"5000000000"})", 5000000000LL},
        {R"({"size":0})", 0},
        {R"({"size":-1})", -1},
        {R"({"size":"-42"})", -1},
        {R"({"size":1.5})", -1},
        {R"({"size":1e300})", -1},
        {R"({"size":"12 MB"})", -1},
        {R"({"size":null})", -1},
        {R"({})", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        if (c.size < 0)
            EXPECT_THROW(CloudConnector::JsonSize(Object(c.json), "size"), CloudRequestException);
        else
            EXPECT_EQ(CloudConnector::JsonSize(Object(c.json), "size"), c.size);
    }
}

TEST(HostileAnswers, ListingsOfTheWrongShapeFail)
{
    using Parse = RemoteFolderPage (*)(const QJsonObject&);
    // The parsers are called directly, without server or sign-in. One bad entry fails the page,
    // because leaving it out would make a book seem deleted. An id of 3 is not turned into text,
    // and "has_more" without a cursor fails since the rest could not be fetched.
    const struct
    {
        const char* service;
        Parse parse;
        const char* json;
    } cases[] = {
        {"OneDrive", OneDriveConnector::ParseFolderPage, R"({"value":{"id":"x"}})"},
        {"OneDrive", OneDriveConnector::ParseFolderPage, R"({"value":[{"name":"no id"}]})"},
        {"OneDrive", OneDriveConnector::ParseFolderPage, R"({"value":[7]})"},
        {"Dropbox", DropboxConnector::ParseFolderPage, R"({"entries":[{".tag":"file"}]})"},
        {"Dropbox", DropboxConnector::ParseFolderPage, R"({"entries":[],"has_more":true})"},
        {"Google Drive", GoogleDriveConnector::ParseFolderPage, R"({"files":[{"id":3,"name":"x"}]})"},
        {"Google Drive", GoogleDriveConnector::ParseFolderPage, R"({"files":"none"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.service) + " " + c.json);
        EXPECT_THROW(c.parse(Object(c.json)), CloudRequestException);
    }
}

TEST(HostileAnswers, OnlyASuccessWithATextAccessTokenGivesTokens)
{
    // Tokens need both a success status and a non-empty text "access_token"; the 400 fails
    // although it carries one. The error is the service's own code when the body has one,
    // otherwise "HTTP " and the status, even for a 200.
    const struct
    {
        int status;
        const char* body;
        bool succeeded;
        const char* error;
    } cases[] = {
        {200, R"({"access_token":"at","refresh_token":"rt"})", true, ""},
        {200, R"({"access_token":12345})", false, "HTTP 200"},
        {200, R"({"access_token":""})", false, "HTTP 200"},
        {200, R"(["access_token"])", false, "HTTP 200"},
        {400, R"({"access_token":"at","error":"invalid_grant"})", false, "invalid_grant"},
        {302, "", false, "HTTP 302"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const auto judged = OAuthReplyHandler::Judge(c.status, QByteArray(c.body));
        EXPECT_EQ(judged.Succeeded, c.succeeded);
        EXPECT_EQ(judged.Error, QString::fromLatin1(c.error));
    }
}

} // namespace
