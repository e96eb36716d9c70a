#pragma once

// A program of the system under its own X session with the accessibility bus
// on, on a dictionary and settings made for the test.
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>

#include "ErrorOutput.h"
#include "accessibility-AtSpiBus.h"

namespace e2e {

class AccessibilityTest : public testing::Test {
protected:
    using Terms = std::map<std::string, std::string>; // UTF-8 term -> translation

    void SetUp() override;
    void TearDown() override;

    // Writes the dictionary file and a settings file naming it as the
    // document both programs open.
    void writeDictionary(const Terms& terms);
    QProcess* start(const QString& program);
    // The tree of the program started last, once match holds for it.
    bool waitForTree(const std::function<bool(const AccessibleNode&)>& match,
                     std::chrono::milliseconds deadline = 15s);

    XSession x;
    std::unique_ptr<AtSpiBus> bus;
    QTemporaryDir home;
    QString application;
    QProcess* program = nullptr;
    AccessibleNode root;
    // The programs' standard error; a line no test allows fails the test.
    ErrorOutput errors;
};

// Helpers over a tree.
QStringList namesOf(const std::vector<AccessibleNode>& nodes);
QStringList namesWith(const std::vector<AccessibleNode>& nodes, const QString& state);

} // namespace e2e
