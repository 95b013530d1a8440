#pragma once
#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

namespace Quillbeck::Framework::Utils {

// A stable merge sort driven by a three-way comparison (negative: a before b). Unlike
// std::sort it stays well-defined when the comparison is not a strict weak order (natural
// name comparison treats "007" and "7" as equal, which breaks transitivity): every step
// only moves elements between the range and a buffer, so any answers give a permutation.
template <typename RandomIt, typename Compare>
void StableSort(RandomIt first, RandomIt last, Compare compare)
{
    using T = typename std::iterator_traits<RandomIt>::value_type;
    const auto n = static_cast<std::size_t>(std::distance(first, last));
    if (n < 2)
        return;

    // Short runs by insertion sort: an element moves left only past elements it compares
    // strictly before, which keeps equal elements in order.
    constexpr std::size_t kRun = 16;
    for (std::size_t start = 0; start < n; start += kRun) {
        const std::size_t end = std::min(start + kRun, n);
        for (std::size_t i = start + 1; i < end; ++i) {
            T value = std::move(first[i]);
            std::size_t j = i;
            while (j > start && compare(value, first[j - 1]) < 0) {
                first[j] = std::move(first[j - 1]);
                --j;
            }
            first[j] = std::move(value);
        }
    }
    if (n <= kRun)
        return;

    std::vector<T> buffer;
    buffer.reserve(n);
    for (std::size_t width = kRun; width < n; width *= 2) {
        for (std::size_t left = 0; left + width < n; left += 2 * width) {
            const std::size_t mid = left + width;
            const std::size_t right = std::min(left + 2 * width, n);
            // Already in order across the seam: nothing to merge.
            if (compare(first[mid], first[mid - 1]) >= 0)
                continue;
            buffer.clear();
            for (std::size_t i = left; i < mid; ++i)
                buffer.push_back(std::move(first[i]));
            std::size_t a = 0, b = mid, out = left;
            const std::size_t aEnd = buffer.size();
            while (a < aEnd && b < right) {
                // Take from the right only when it is strictly before: stability.
                if (compare(first[b], buffer[a]) < 0)
                    first[out++] = std::move(first[b++]);
                else
                    first[out++] = std::move(buffer[a++]);
            }
            while (a < aEnd)
                first[out++] = std::move(buffer[a++]);
        }
    }
}

template <typename Container, typename Compare>
void StableSort(Container& container, Compare compare)
{
    StableSort(std::begin(container), std::end(container), std::move(compare));
}

} // namespace Quillbeck::Framework::Utils
