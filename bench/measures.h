// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// What the timing benches share: the stub's stamps, the 20-item schedule they run and how far
// each launch was from its ideal moment, and the rows of the table they print.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

namespace bench {

using Ns = long long;

// The stub's clock: it writes this moment, in ns, when it runs.
inline Ns nowNs()
{
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<Ns>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// The stamps the stub wrote into the file, one a line, in time order.
inline std::vector<Ns> readStamps(const std::string &path)
{
    std::vector<Ns> stamps;
    std::ifstream in(path);
    Ns stamp = 0;
    while (in >> stamp)
        stamps.push_back(stamp);
    std::sort(stamps.begin(), stamps.end());
    return stamps;
}

// Delays of 1 s, with zeros (1 s after the launch before) and runs of equal delays (timed from
// the tick before) among them. The first item, 10 ms after the start, marks the start-up.
inline const std::vector<int> scheduleDelays
    = { 0, 1, 1, 1, 0, 1, 1, 0, 0, 2, 2, 1, 1, 1, 0, 1, 2, 1, 1, 1 };

// An item launched on request ("start the next item now"): its index and the moment asked.
struct Hurry
{
    int item = -1; // none
    Ns at = 0;
};

// Each launch's error against its ideal moment, in ms: an item whose wait is a new period starts
// its countdown at the launch before; one whose delay gives the period the timer already has is
// timed from the tick before, the ideal one. The first item is the start-up's and is left out. A
// hurried item's ideal is the moment it was asked for, and the item after it counts its own
// delay from the hurried launch.
inline std::vector<double> scheduleErrors(const std::vector<Ns> &stamps, Hurry hurry = {})
{
    std::vector<double> errors;
    auto periodMs = [](int delay, Ns zero) { return delay > 0 ? Ns(delay) * 1000 : zero; };
    Ns previousPeriod = periodMs(scheduleDelays[0], 10);
    Ns previousIdeal = stamps[0];
    for (size_t k = 1; k < scheduleDelays.size() && k < stamps.size(); ++k) {
        const int delay = scheduleDelays[k];
        const Ns period = periodMs(delay, 1000);
        const bool hurried = int(k) == hurry.item;
        const bool afterHurry = hurry.item >= 0 && int(k) == hurry.item + 1;
        const bool repeats = delay > 0 && period == previousPeriod && !afterHurry;
        const Ns ideal
            = hurried ? hurry.at : (repeats ? previousIdeal : stamps[k - 1]) + period * 1000000;
        errors.push_back(static_cast<double>(stamps[k] - ideal) / 1e6);
        previousIdeal = ideal;
        previousPeriod = period;
    }
    return errors;
}

inline double median(std::vector<double> values)
{
    if (values.empty())
        return NAN;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

inline double maximum(const std::vector<double> &values)
{
    return values.empty() ? NAN : *std::max_element(values.begin(), values.end());
}

inline std::vector<double> absolute(std::vector<double> values)
{
    for (double &value : values)
        value = std::fabs(value);
    return values;
}

inline std::string fixed(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

inline std::string ratioText(double measured, double reference)
{
    return reference > 0 ? fixed(measured / reference, 2) + "×" : "–";
}

// A row of the table: figure, measured, reference, ratio, goal.
inline void row(const std::string &figure, const std::string &measured,
    const std::string &reference, const std::string &ratio, const std::string &goal)
{
    std::printf("| %s | %s | %s | %s | %s |\n", figure.c_str(), measured.c_str(), reference.c_str(),
        ratio.c_str(), goal.c_str());
    std::fflush(stdout);
}

// The errors, each with one decimal, parted by blanks.
inline std::string eachError(const std::vector<double> &errors)
{
    std::string each;
    for (double error : errors)
        each += (each.empty() ? "" : " ") + fixed(error, 1);
    return each;
}

} // namespace bench
