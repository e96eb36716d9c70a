#pragma once

// The editor under an X session of its own with a window manager, in the
// test's XDG folders (see tests/support). Every editor started here is
// watched: an error line the test did not allow fails it.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <vector>

#include "ErrorOutput.h"
#include "glancio-XSession.h"

namespace e2e {

class EditorTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The per-user setup program: settings (the values the test wrote stay)
    // and the starter dictionary.
    void runSetup();
    // Starts the editor with args, in env (the session's by default).
    QProcess* startEditor(const QStringList& args = {}, const QProcessEnvironment& env = {});
    // The id of a window whose title matches titleRegex, once there is one;
    // empty when none came.
    QString waitForWindow(const QString& titleRegex, std::chrono::milliseconds deadline = 30s);

    XSession x;
    QProcess* editor = nullptr; // the one started last
    ErrorOutput errors;

private:
    std::vector<QProcess*> m_editors;
};

} // namespace e2e
