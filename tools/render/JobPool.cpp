/*
 * Runs one job per index on a set number of threads, at least one and never more than the job
 * count. The threads start in the constructor and claim indices through the shared atomic counter
 * until it passes jobCount.
 */
#include "JobPool.h"

#include <algorithm>

JobPool::JobPool (int workers, int count, std::function<void (int)> jobToRun)
    : job (std::move (jobToRun)), jobCount (count)
{
    const auto threadCount = std::clamp (workers, 1, std::max (1, jobCount));
    threads.reserve ((size_t) threadCount);
    for (int i = 0; i < threadCount; ++i)
        threads.emplace_back ([this] { work(); });
}

JobPool::~JobPool()
{
    for (auto& thread : threads)
        thread.join();
}

void JobPool::work()
{
    for (int index = next++; index < jobCount; index = next++)
        job (index);
}
