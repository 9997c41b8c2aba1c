#pragma once
// Progress and cancel of report outputs. The engine knows no windows: the
// program plugs in its progress window with the "Abbruch" button; without
// one an output runs to its end.

#include <QString>

#include <functional>

namespace kh::report {

struct OutputProgress
{
    // An output starts; caption names it in the window.
    std::function<void(const QString& caption)> begin;
    // After each page (pages so far) and now and then while records are read;
    // answers true when the user asked to stop.
    std::function<bool(int pages)> step;
    // The output ended, whichever way.
    std::function<void()> end;
};

// The service every output uses; empty until the program installs one.
OutputProgress& outputProgress();

// One output under the progress service: begins it and ends it on every way
// out. An output inside another (the pages of a print painted into its
// archive copy) belongs to the outer one and does not begin anew.
class OutputRun
{
public:
    explicit OutputRun(const QString& caption);
    ~OutputRun();
    OutputRun(const OutputRun&) = delete;
    OutputRun& operator=(const OutputRun&) = delete;

    // Reports the pages so far; throws ReportCancelled when the user asked to stop.
    void step(int pages);
};

} // namespace kh::report
