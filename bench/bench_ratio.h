// A console reporter that keeps each benchmark's time per iteration, so a benchmark program
// can print its ratios after the run. With repetitions the median stands for the benchmark
// (it is reported even with --benchmark_report_aggregates_only); without, its one run.
#pragma once
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

class ratio_reporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> ns; // by name (arguments included), nanoseconds

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs) {
            const std::string name =
                r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args);
            if (r.run_type == Run::RT_Iteration && r.iterations > 0 && !medians.count(name))
                ns[name] = r.real_accumulated_time / double(r.iterations) * 1e9;
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
                // Aggregates carry the time per iteration in the run's own unit.
                ns[name] =
                    r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit) * 1e9;
                medians[name] = true;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Time of a over time of b, or a negative number when either is missing.
    double ratio(const std::string &a, const std::string &b) const
    {
        auto x = ns.find(a), y = ns.find(b);
        if (x == ns.end() || y == ns.end() || y->second <= 0) return -1;
        return x->second / y->second;
    }

private:
    std::map<std::string, bool> medians;
};

// One line a script can pick up: "ratio NAME VALUE goal GOAL (met|MISSED)".
inline void print_ratio(const char *name, double value, double goal)
{
    if (value < 0) {
        std::printf("ratio %s missing goal %.2f (not measured)\n", name, goal);
        return;
    }
    std::printf("ratio %s %.3f goal %.2f (%s)\n", name, value, goal,
                value <= goal ? "met" : "MISSED");
}
