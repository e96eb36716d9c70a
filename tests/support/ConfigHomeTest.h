#pragma once

// A fixture whose XDG_CONFIG_HOME is a fresh folder of its own for each test,
// pointed back at the run's temporary one afterwards.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "TestEnvironment.h"
#include "TestFiles.h"

namespace test {

class ConfigHomeTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        qputenv("XDG_CONFIG_HOME", m_home.path().toUtf8());
    }
    void TearDown() override { qputenv("XDG_CONFIG_HOME", test::configHome().toUtf8()); }

    QString settingsPath() const { return m_home.path() + "/personal-dictionary/registry.reg"; }

    void writeFile(const QString& path, const std::string& text) { ASSERT_TRUE(test::writeFile(path, text)); }
    static std::string readFile(const QString& path) { return test::readFile(path); }

    QTemporaryDir m_home;
};

} // namespace test
