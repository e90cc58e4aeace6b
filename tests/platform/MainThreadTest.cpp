/*
 * Posts three jobs from a worker thread and runs them later on the test's own thread, where
 * Dispatch counts the throwing job too; join comes first, so seen is touched by one thread at a
 * time.
 */
#include "platform/MainThread.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

#include "tests/common/LogCapture.h"

TEST(MainThread, RunsPostedWorkInOrderOnDispatchAndLogsFailures) {
    ScopedLogCapture log;
    MainThread::Clear();
    std::vector<int> seen;
    std::thread worker([&] {
        MainThread::Post([&] { seen.push_back(1); });
        MainThread::Post([] { throw std::runtime_error("boom"); });
        MainThread::Post([&] { seen.push_back(2); });
    });
    worker.join();
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(MainThread::Dispatch(), 3);
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    EXPECT_TRUE(log->Contains(LogType::Error, "boom"));
    EXPECT_EQ(MainThread::Dispatch(), 0);
}
