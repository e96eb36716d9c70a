/*
 * Sorts slices of a vector in parallel, then merges neighbouring runs pairwise until one run is
 * left.
 */
#pragma once

// A sort of parts merged pairwise, for one big step (a list filled with a
// million items), on the cores that core/ParallelWork.h splits work over.
#include <algorithm>
#include <cstddef>
#include <iterator>
#include <vector>

#include "core/ParallelWork.h"

namespace parallel {

template <typename T, typename Less>
void sort(std::vector<T>& v, Less less)
{
    const unsigned parts = partsFor(v.size());
    forParts(v.size(), parts, [&](std::size_t b, std::size_t e, unsigned) { std::sort(v.begin() + b, v.begin() + e, less); });
    std::vector<std::size_t> bounds;
    // The merges need these cuts to match the slices forParts sorted. 10 elements in 4 parts give
    // 0, 2, 5, 7, 10, and after one round 0, 5, 10.
    for (unsigned p = 0; p <= parts; ++p)
        bounds.push_back(v.size() * p / parts);
    std::vector<T> merged(v.size());
    while (bounds.size() > 2) {
        const std::size_t runs = bounds.size() - 1;
        onThreads(unsigned((runs + 1) / 2), [&](unsigned pair) {
            const std::size_t r = 2 * std::size_t(pair);
            const std::size_t b = bounds[r];
            // With an odd number of runs the last pair gets m == e, so the merge only moves the
            // lone run across to merged.
            const std::size_t m = bounds[std::min(r + 1, runs)];
            const std::size_t e = bounds[std::min(r + 2, runs)];
            std::merge(std::make_move_iterator(v.begin() + b), std::make_move_iterator(v.begin() + m),
                       std::make_move_iterator(v.begin() + m), std::make_move_iterator(v.begin() + e),
                       merged.begin() + b, less);
        });
        std::vector<std::size_t> next;
        for (std::size_t r = 0; r < runs; r += 2)
            next.push_back(bounds[r]);
        next.push_back(v.size());
        bounds = std::move(next);
        // The merged result becomes the input of the next round, and the old storage its target.
        v.swap(merged);
    }
}

} // namespace parallel
