#pragma once

// Work split over the machine's cores for one big step (a list filled with
// a million items): a loop over [0, n) in parts, and a sort of parts merged
// pairwise. Small inputs run on the calling thread.
#include <algorithm>
#include <cstddef>
#include <thread>
#include <vector>

namespace parallel {

inline unsigned partsFor(std::size_t n)
{
    constexpr std::size_t kMinPart = 16384;
    const unsigned cores = std::clamp(std::thread::hardware_concurrency(), 1u, 16u);
    return static_cast<unsigned>(std::clamp<std::size_t>(n / kMinPart, 1, cores));
}

// work(begin, end, part) for each part of [0, n), part in [0, parts).
template <typename Work>
void forParts(std::size_t n, unsigned parts, Work work)
{
    if (parts <= 1) {
        work(std::size_t{0}, n, 0u);
        return;
    }
    std::vector<std::thread> threads;
    threads.reserve(parts - 1);
    for (unsigned p = 1; p < parts; ++p)
        threads.emplace_back([&, p] { work(n * p / parts, n * (p + 1) / parts, p); });
    work(0, n / parts, 0u);
    for (std::thread& t : threads)
        t.join();
}

template <typename T, typename Less>
void sort(std::vector<T>& v, Less less)
{
    const unsigned parts = partsFor(v.size());
    forParts(v.size(), parts, [&](std::size_t b, std::size_t e, unsigned) { std::sort(v.begin() + b, v.begin() + e, less); });
    std::vector<std::size_t> bounds;
    for (unsigned p = 0; p <= parts; ++p)
        bounds.push_back(v.size() * p / parts);
    std::vector<T> merged(v.size());
    while (bounds.size() > 2) {
        const std::size_t runs = bounds.size() - 1;
        std::vector<std::thread> threads;
        for (std::size_t r = 0; r < runs; r += 2) {
            const std::size_t b = bounds[r];
            const std::size_t m = bounds[std::min(r + 1, runs)];
            const std::size_t e = bounds[std::min(r + 2, runs)];
            threads.emplace_back([&, b, m, e] {
                std::merge(std::make_move_iterator(v.begin() + b), std::make_move_iterator(v.begin() + m),
                           std::make_move_iterator(v.begin() + m), std::make_move_iterator(v.begin() + e),
                           merged.begin() + b, less);
            });
        }
        for (std::thread& t : threads)
            t.join();
        std::vector<std::size_t> next;
        for (std::size_t r = 0; r < runs; r += 2)
            next.push_back(bounds[r]);
        next.push_back(v.size());
        bounds = std::move(next);
        v.swap(merged);
    }
}

} // namespace parallel
