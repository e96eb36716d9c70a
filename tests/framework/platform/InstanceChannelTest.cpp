// One holder per name: the lock, the requests it answers, what is left when
// it dies, and folders that are not the user's alone.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

#include "platform/InstanceChannel.h"

namespace {

using platform::InstanceChannel;
using Lock = InstanceChannel::Lock;

class InstanceChannelTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        m_runtime = m_root.filePath(QStringLiteral("runtime"));
        ASSERT_TRUE(QDir().mkpath(m_runtime));
        ASSERT_EQ(::chmod(QFile::encodeName(m_runtime).constData(), 0700), 0);
        m_savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime));
    }
    void TearDown() override
    {
        for (QProcess* p : m_holders) {
            p->kill();
            p->waitForFinished();
            EXPECT_EQ(p->readAllStandardError(), "") << "the holder wrote an error";
            delete p;
        }
        qputenv("XDG_RUNTIME_DIR", m_savedRuntime);
    }

    // A holder of name in another process, listening once this returns.
    QProcess* startHolder(const QString& name)
    {
        auto* p = new QProcess;
        m_holders.push_back(p);
        p->start(QStringLiteral(CHANNEL_HOLDER), {name});
        EXPECT_TRUE(QTest::qWaitFor([p] { return p->canReadLine() || p->state() == QProcess::NotRunning; }, 10000));
        EXPECT_EQ(p->readLine(), "ready\n") << p->readAllStandardError().toStdString();
        return p;
    }

    QTemporaryDir m_root;
    QString m_runtime;
    QByteArray m_savedRuntime;
    std::vector<QProcess*> m_holders;
};

TEST_F(InstanceChannelTest, TheFirstHolderAnswersAndTheNameIsFreedWhenItDies)
{
    QProcess* holder = startHolder(QStringLiteral("spy-:7"));
    InstanceChannel second(QStringLiteral("spy-:7"));
    ASSERT_EQ(second.lock(), Lock::HeldElsewhere);
    EXPECT_EQ(second.ask("show"), QByteArray("got:show"));
    // A request is one capped line: a newline cannot smuggle in a second one.
    EXPECT_EQ(second.ask("show\nshutdown"), QByteArray("got:show shutdown"));
    const QByteArray huge(100000, 'x');
    const std::optional<QByteArray> capped = second.ask(huge);
    ASSERT_TRUE(capped);
    EXPECT_EQ(capped->size(), InstanceChannel::MaxLineBytes);

    InstanceChannel otherName(QStringLiteral("spy-:8"));
    EXPECT_EQ(otherName.lock(), Lock::Held) << "another display is another name";

    // Killed outright, the holder leaves its socket file behind; the lock goes.
    holder->kill();
    ASSERT_TRUE(holder->waitForFinished());
    EXPECT_FALSE(second.ask("show", 1000)) << "nobody answers for a dead holder";
    ASSERT_EQ(second.lock(), Lock::Held);
    ASSERT_TRUE(second.listen([](const QByteArray&) { return QByteArray("new"); })) << qPrintable(second.errorString());
    QLocalSocket client;
    client.connectToServer(m_runtime + QStringLiteral("/personal-dictionary/spy-:7.socket"));
    ASSERT_TRUE(client.waitForConnected(2000)) << "the new holder listens where the dead one did";
    client.write("who\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.canReadLine(); }, 5000));
    EXPECT_EQ(client.readLine(), "new\n");
}

TEST_F(InstanceChannelTest, AStalledHolderIsGivenUpAndASilentClientBlocksNobody)
{
    startHolder(QStringLiteral("editor"));
    // Connected but silent: the holder must go on serving others.
    QLocalSocket silent;
    silent.connectToServer(m_runtime + QStringLiteral("/personal-dictionary/editor.socket"));
    ASSERT_TRUE(silent.waitForConnected(2000));
    InstanceChannel asking(QStringLiteral("editor"));
    EXPECT_EQ(asking.ask("raise"), QByteArray("got:raise"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return silent.state() == QLocalSocket::UnconnectedState; }, 10000))
        << "the silent client is dropped";

    EXPECT_EQ(asking.ask("stall", 1000), std::nullopt);
    EXPECT_EQ(asking.ask("raise", 500), std::nullopt) << "a holder that stopped answering is given up";
}

TEST_F(InstanceChannelTest, OnlyAFolderOfTheUsersOwnIsUsed)
{
    const QString mine = m_runtime + QStringLiteral("/personal-dictionary");
    QString error;
    EXPECT_EQ(InstanceChannel::privateFolder(&error), mine);
    struct stat st{};
    ASSERT_EQ(::stat(QFile::encodeName(mine).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Opened to others after the fact: refused, not repaired.
    ASSERT_EQ(::chmod(QFile::encodeName(mine).constData(), 0755), 0);
    InstanceChannel exposed(QStringLiteral("spy"));
    EXPECT_EQ(exposed.lock(), Lock::Unavailable);
    EXPECT_TRUE(exposed.errorString().contains(mine)) << qPrintable(exposed.errorString());

    // A link in its place, even to a private folder.
    ASSERT_TRUE(QDir(mine).removeRecursively());
    const QString elsewhere = m_root.filePath(QStringLiteral("elsewhere"));
    ASSERT_EQ(::mkdir(QFile::encodeName(elsewhere).constData(), 0700), 0);
    ASSERT_TRUE(QFile::link(elsewhere, mine));
    EXPECT_EQ(InstanceChannel(QStringLiteral("spy")).lock(), Lock::Unavailable);

    // A runtime folder open to others, or none at all: the user's own folder
    // under the temporary folder is used instead.
    const QString fallback = QDir::tempPath() + QStringLiteral("/personal-dictionary-%1").arg(::getuid());
    ASSERT_EQ(::chmod(QFile::encodeName(m_runtime).constData(), 0755), 0);
    EXPECT_EQ(InstanceChannel::privateFolder(&error), fallback);
    qunsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(InstanceChannel::privateFolder(&error), fallback);
}

} // namespace
