#pragma once

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

// Runs `job(index)` for every index below `jobCount` on `workers` threads, each
// taking the next index when it is free. The destructor waits for all of them.
class JobPool
{
public:
    JobPool (int workers, int jobCount, std::function<void (int)> job);
    ~JobPool();
    JobPool (const JobPool&) = delete;
    JobPool& operator= (const JobPool&) = delete;

private:
    void work();

    std::function<void (int)> job;
    int jobCount;
    std::atomic<int> next { 0 };
    std::vector<std::thread> threads;
};
