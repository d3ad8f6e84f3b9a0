#pragma once

#include "BenchProcess.h"

#include <QString>

#include <functional>
#include <vector>

// Runs the tools of one comparison in alternating rounds (A B C A B C …), so that a change in
// the machine's load falls on all of them alike; the first round of each tool only warms up
// and is discarded. In the cold mode the page cache is dropped before every run.
class BenchRounds {
public:
    struct Spread {
        double min = 0, median = 0, max = 0;
    };

    struct Tool {
        QString label;
        std::function<BenchProcess::Usage()> run;
    };

    struct Result {
        bool ok = true;            // every kept round ended cleanly
        QByteArray output;         // of the first kept round
        std::vector<double> walls; // per kept round
        Spread wall, cpu, rssMiB;
    };

    // False (with the reason printed by the caller) unless this process may drop the page
    // cache, which takes root.
    static bool canDropCaches();
    static std::vector<Result> run(const std::vector<Tool>& tools, int rounds, bool cold);

    // Round by round the lower wall time of two results, as one result: the better of two
    // settings of one tool.
    static Result bestOf(const Result& a, const Result& b);
    // The spread of a's wall time over b's, round by round.
    static Spread ratio(const Result& a, const Result& b);

    static Spread spreadOf(std::vector<double> values);
    // "LABEL 0.512 s [0.498 .. 0.540] (cpu 0.301 s, peak 60.1 MiB)": the median wall time with
    // its minimum and maximum, and the medians of processor time and peak memory.
    static QString describe(const QString& label, const Result& result);
    // "NAME=0.512 [0.498 .. 0.540]"
    static QString describeRatio(const QString& name, const Spread& ratio);

private:
    static bool dropCaches();
};
