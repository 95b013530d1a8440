#include "Platform/DisplayRequest.h"

#include <gtest/gtest.h>

using namespace Quillbeck::Vellix::Platform;

TEST(DisplayRequest, RequestsNestAndWorkWithoutASessionBus)
{
    // Tests run without a session bus: the request is counted, nothing fails.
    DisplayRequest request;
    EXPECT_FALSE(request.IsActive());
    request.RequestActive();
    request.RequestActive();
    request.RequestRelease();
    EXPECT_TRUE(request.IsActive()) << "one request is still held";
    request.RequestRelease();
    EXPECT_FALSE(request.IsActive());
    request.RequestRelease(); // one too many changes nothing
    EXPECT_FALSE(request.IsActive());
}

TEST(DisplayRequest, TestsCanPutADoubleInPlace)
{
    int made = 0;
    DisplayRequest::SetFactoryForTesting([&made] {
        ++made;
        return std::make_unique<MemoryDisplayRequest>();
    });
    auto request = DisplayRequest::Create();
    ASSERT_NE(dynamic_cast<MemoryDisplayRequest*>(request.get()), nullptr);
    EXPECT_EQ(made, 1);
    DisplayRequest::SetFactoryForTesting({});
    EXPECT_EQ(dynamic_cast<MemoryDisplayRequest*>(DisplayRequest::Create().get()), nullptr);
}
