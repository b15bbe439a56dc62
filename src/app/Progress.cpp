/*
 * Keeps the one sink that long operations report to and settles what stands in when there is none.
 * Win() returns the current sink, asks the factory for one when none is set, and falls back to a
 * shared silent object. A closing window takes itself out through Closed(), so the next Win() asks
 * the factory again.
 */
#include "app/Progress.h"

#include <QCoreApplication>

namespace {

// Stands in while no window layer is there: keeps the bar's numbers, drops the lines.
class SilentSink : public ProgressSink {
public:
    void SetActivityLog(const QString&) override {
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
    }
    void SetMaximum(qint64 maximum) override { m_max = maximum; }
    void SetValue(qint64 value) override { m_value = value; }
    qint64 Maximum() const override { return m_max; }
    qint64 Value() const override { return m_value; }
    void SetTitle(const QString&) override {}
    void SetCloseEnabled(bool enabled) override { m_close = enabled; }
    bool CloseEnabled() const override { return m_close; }
    void Close() override {
        // The silent sink lives on after its Close(), so it returns to its starting numbers here
        // and the next operation does not inherit the last one's.
        m_max = 100;
        m_value = 0;
        m_close = false;
    }

private:
    qint64 m_max = 100;
    qint64 m_value = 0;
    bool m_close = false;
};

ProgressSink* g_current = nullptr;
Progress::Factory g_factory;

std::function<bool()>& operationRunning() {
    static std::function<bool()> query; // set by the radio layer during its start
    return query;
}

SilentSink& silent() {
    static SilentSink s;
    return s;
}

} // namespace

namespace Progress {

ProgressSink& Win() {
    if (!g_current && g_factory)
        g_current = g_factory();
    return g_current ? *g_current : silent();
}

bool IsOpen() {
    return g_current != nullptr;
}

void SetFactory(Factory factory) {
    g_factory = std::move(factory);
}

void SetCurrent(ProgressSink* sink) {
    g_current = sink;
}

void Closed(ProgressSink* sink) {
    // A late call from an older window must not drop a newer one that has become current since.
    if (g_current == sink)
        g_current = nullptr;
}

void SetOperationRunningQuery(std::function<bool()> query) {
    operationRunning() = std::move(query);
}

bool OperationRunning() {
    const std::function<bool()>& query = operationRunning();
    return query && query();
}

} // namespace Progress
