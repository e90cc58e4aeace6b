// The level tools' worker processes: answers come back whole and in order, however they are
// spread over the workers, and a job that fails says so instead of vanishing.

#include <gtest/gtest.h>

#include <stdexcept>

#include "app/towerhero-levels/Workers.h"

namespace {

TEST(Workers, AnswersComeBackWholeAndInOrderAndAFailedJobSaysWhy) {
    // Multi-line answers, some bigger than a pipe holds, an empty one, and a job that throws.
    auto job = [](int i) -> std::string {
        if (i == 3)
            throw std::runtime_error("no such level");
        if (i == 5)
            return "";
        return std::to_string(i) + "\n" +
               std::string(static_cast<size_t>(40000 * (i % 3)), static_cast<char>('a' + i));
    };
    for (int jobs : {1, 3}) {
        const auto answers = ModelTools::InParallel(7, jobs, job);
        ASSERT_EQ(answers.size(), 7u) << jobs;
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(answers[static_cast<size_t>(i)], i == 3 ? "error: no such level" : job(i))
                << jobs << " workers, job " << i;
    }
}

}  // namespace
