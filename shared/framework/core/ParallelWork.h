#pragma once

// Work split over the machine's cores for one big step (a file of a million
// terms read, a list of them filled): parts on threads of their own, the
// calling thread taking the first. A failure in any part is rethrown once
// all have ended, so no thread outlives the step.
#include <algorithm>
#include <cstddef>
#include <exception>
#include <thread>
#include <vector>

namespace parallel {

// work(part) for every part in [0, parts).
template <typename Work>
void onThreads(unsigned parts, Work work)
{
    std::vector<std::exception_ptr> failed(parts);
    auto run = [&](unsigned part) {
        try {
            work(part);
        } catch (...) {
            failed[part] = std::current_exception();
        }
    };
    std::vector<std::thread> helpers;
    try {
        helpers.reserve(parts > 0 ? parts - 1 : 0);
        for (unsigned part = 1; part < parts; ++part)
            helpers.emplace_back(run, part);
    } catch (...) {
        for (std::thread& helper : helpers)
            helper.join();
        throw;
    }
    if (parts > 0)
        run(0);
    for (std::thread& helper : helpers)
        helper.join();
    for (const std::exception_ptr& failure : failed)
        if (failure)
            std::rethrow_exception(failure);
}

// work(begin, end, part) for each of parts even parts of [0, n).
template <typename Work>
void forParts(std::size_t n, unsigned parts, Work work)
{
    onThreads(parts, [&](unsigned part) { work(n * part / parts, n * (part + 1) / parts, part); });
}

// One part per 16,384 items, up to one per core (16 at most).
inline unsigned partsFor(std::size_t n)
{
    constexpr std::size_t kMinPart = 16384;
    const unsigned cores = std::clamp(std::thread::hardware_concurrency(), 1u, 16u);
    return static_cast<unsigned>(std::clamp<std::size_t>(n / kMinPart, 1, cores));
}

} // namespace parallel
