#pragma once

// What the programs under test write on their standard error, line by line.
// A program that is well reports nothing there; a line the test did not
// expect is a fault of the program, even when the test's own checks pass.
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

namespace e2e {

class ErrorOutput {
public:
    // Collects p's standard error from now on; name says whose it is.
    void watch(QProcess* p, const QString& name);
    // A line matching pattern (a regular expression) is expected.
    void allow(const QString& pattern);
    // What p wrote so far (reading it here keeps it for the final check).
    QString of(QProcess* p);
    // Every line written so far that no pattern allows, as "name: line".
    QStringList unexpected();
    // Each program's whole error output, for a failure's message; empty when none wrote any.
    std::string report();
    // Prints what was written and fails the running test on each unexpected line.
    void check();

private:
    struct Watched {
        QPointer<QProcess> process;
        QString name;
        QByteArray text;
    };
    void collect();

    QObject m_context; // ends the reading with this object
    std::vector<Watched> m_watched;
    QStringList m_allowed;
};

} // namespace e2e
