#pragma once
// The median of a benchmark's samples (the upper one of an even count).

#include <algorithm>
#include <vector>

inline double median(std::vector<double> values)
{
    std::nth_element(values.begin(), values.begin() + long(values.size() / 2), values.end());
    return values[values.size() / 2];
}
