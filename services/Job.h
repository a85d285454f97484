#pragma once

// One job: a work function run on a worker thread with the job's user value,
// then a completion function called with the job, still on that worker.

#include <cstdint>

class CJob {
public:
    using WorkFunction = std::int32_t (*)(std::intptr_t userValue);
    using CompletionFunction = void (*)(CJob* job);

    virtual ~CJob() = default;

    WorkFunction work = defaultWork;
    std::intptr_t userValue = 0;
    std::int32_t result = 0;
    CompletionFunction completion = defaultCompletion;

    static std::int32_t defaultWork(std::intptr_t) { return 0; }
    static void defaultCompletion(CJob*) {}
};
