// The ".dic" document type as the desktop sees it: our MIME package installed
// as a system data folder, then GIO (`gio info`) and Qt's QMimeDatabase asked
// about our dictionaries and about Hunspell's plain-text ones.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "TermFile.h"
#include "TestFiles.h"

namespace {

constexpr const char* kOurs = "application/x-personal-dictionary";
constexpr const char* kText = "text/plain";

class DocumentType : public testing::Test {
protected:
    // The package goes into a data folder of its own, searched before the
    // system's; set before this process's first QMimeDatabase is made.
    static void SetUpTestSuite()
    {
        s_root = new QTemporaryDir;
        const QString mime = s_root->path() + "/system/mime";
        QDir().mkpath(mime + "/packages");
        QFile::copy(MIME_PACKAGE, mime + "/packages/personal-dictionary.xml");
        QProcess update;
        update.start("update-mime-database", {mime});
        s_ready = update.waitForFinished(60000) && update.exitCode() == 0;
        qputenv("XDG_DATA_DIRS", (s_root->path() + "/system:/usr/local/share:/usr/share").toUtf8());
    }
    static void TearDownTestSuite() { delete s_root; }

    void SetUp() override
    {
        if (QStandardPaths::findExecutable("update-mime-database").isEmpty())
            GTEST_SKIP() << "shared-mime-info is not installed";
        ASSERT_TRUE(s_ready);
    }

    static QString path(const char* name) { return s_root->path() + "/" + name; }

    static void writeTerms(const char* name, const std::vector<std::pair<CString, CString>>& terms)
    {
        CMapStringToString map;
        for (const auto& [english, russian] : terms)
            map[english] = russian;
        SaveTermFile(path(name).toStdString(), map);
    }

    static QString gioType(const QString& file)
    {
        QProcess gio;
        gio.start("gio", {"info", "-a", "standard::content-type", file});
        if (!gio.waitForFinished(30000) || gio.exitCode() != 0)
            return "<gio failed: " + QString::fromUtf8(gio.readAllStandardError()) + ">";
        for (const QString& line : QString::fromUtf8(gio.readAllStandardOutput()).split('\n'))
            if (line.trimmed().startsWith("standard::content-type: "))
                return line.trimmed().mid(24);
        return "<no content type>";
    }

    static inline QTemporaryDir* s_root = nullptr;
    static inline bool s_ready = false;
};

TEST_F(DocumentType, GioAndQtTellOurDictionariesFromHunspellWordLists)
{
    writeTerms("two.dic", {{"Apple", "яблоко"}, {"Air", "воздух"}});
    std::vector<std::pair<CString, CString>> many;
    for (int i = 0; i < 700; ++i) // the count no longer has a zero byte
        many.emplace_back("Word" + std::to_string(i), "слово " + std::to_string(i));
    writeTerms("many.dic", many);
    writeTerms("utf16.dic", {{"Naïve ☃", "наивный"}});
    ASSERT_TRUE(test::writeFile(path("words.dic"), "3\nhello/MS\nworld/M\ndictionary\n"));
    ASSERT_TRUE(test::writeFile(path("empty.dic"), ""));

    struct Row {
        QString file;
        const char* gio;
        const char* qt;
    };
    std::vector<Row> rows = {
        {path("two.dic"), kOurs, kOurs},
        {path("many.dic"), kOurs, kOurs},
        {path("utf16.dic"), kOurs, kOurs},
        {path("words.dic"), kText, kText},
        // GIO never sniffs an empty file and calls it text; Qt goes by the
        // higher glob weight. The editor opens it as an empty dictionary.
        {path("empty.dic"), kText, kOurs},
    };
    const QString hunspell = "/usr/share/hunspell/en_US.dic";
    if (QFile::exists(hunspell))
        rows.push_back({hunspell, kText, kText});

    const bool haveGio = !QStandardPaths::findExecutable("gio").isEmpty();
    QMimeDatabase db;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file.toStdString());
        EXPECT_EQ(db.mimeTypeForFile(row.file).name().toStdString(), row.qt);
        if (haveGio) {
            EXPECT_EQ(gioType(row.file).toStdString(), row.gio);
        }
    }
    EXPECT_EQ(db.mimeTypeForName(kOurs).comment().toStdString(), "Personal dictionary");
    EXPECT_FALSE(db.mimeTypeForName(kOurs).inherits(kText));
}

} // namespace
