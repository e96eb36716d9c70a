#pragma once

// The whole editor on the offscreen platform for tests of its commands:
// started on a dictionary of the test's data folder, with the file chooser
// answered by chooserAnswer, the links it opens kept in openedUrls, and the
// fakes of the clipboard and lock keys.
#include <QAction>
#include <QDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "DictionaryApp.h"
#include "DictionaryDoc.h"
#include "DictionarySrchView.h"
#include "MainFrame.h"
#include "TermFile.h"
#include "TestEnvironment.h"
#include "platform/dummy/DummyClipboard.h"
#include "platform/dummy/DummyLockKeys.h"
#include "settings-store-fixture.h"
#include "window/FileDialog.h"
#include "window/ResourcePath.h"

namespace test {

using Terms = std::map<std::string, std::string>;

inline QString dataPath(const char* name) { return dataHome() + "/" + name; }

class EditorFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        framework::setResourceRoot(QStringLiteral(":/dictionary"));
        platform::Clipboard::setInstance(&clipboard);
        platform::LockKeys::setInstance(&lockKeys);
        previousChooser = SetFileChooserSink([this](const FileChooserRequest& r) {
            chooserRequests.push_back(r);
            return chooserAnswer;
        });
        previousOpener = SetUrlOpener([this](const QUrl& u, const std::function<void()>&) { openedUrls.push_back(u); });
        char name[] = "dictionary";
        char* argv[] = {name};
        app.SetCommandLine(1, argv);
    }
    void TearDown() override
    {
        if (app.m_pMainWnd) {
            if (doc())
                doc()->SetModifiedFlag(FALSE);
            app.m_pMainWnd->DestroyWindow();
        }
        SetFileChooserSink(std::move(previousChooser));
        SetUrlOpener(std::move(previousOpener));
        platform::Clipboard::setInstance(nullptr);
        platform::LockKeys::setInstance(nullptr);
        QDir(dataHome()).removeRecursively();
        QDir().mkpath(dataHome());
    }

    // Starts the editor on a dictionary holding terms.
    void startWith(const Terms& terms)
    {
        // A file of its own each time: an editor still listening for its file would be asked to raise itself.
        const CString path = (dataHome() + QStringLiteral("/words-%1.dic").arg(++starts)).toStdString();
        CMapStringToString map;
        for (const auto& [k, v] : terms)
            map.SetAt(k, v);
        SaveTermFile(path, map);
        WriteSettings("\"EnglishFontName\"=\"Arial\"\n\"EnglishFontHeight\"=dword:fffffff3\n\"EnglishFontColor\"=dword:00800000\n"
                            "\"DefaultDocument\"=\"" + path + "\"\n");
        RebuildSettingsStore();
        ASSERT_TRUE(app.InitInstance());
    }

    CMainFrame* frame() const { return dynamic_cast<CMainFrame*>(app.m_pMainWnd); }
    CDictionaryDoc* doc() const { return frame() ? dynamic_cast<CDictionaryDoc*>(frame()->GetActiveDocument()) : nullptr; }
    CDictionarySrchView* view() const { return dynamic_cast<CDictionarySrchView*>(frame()->GetActiveView()); }

    Terms terms() const
    {
        Terms t;
        for (auto [k, v] : doc()->m_terms)
            t.emplace(k, v);
        return t;
    }
    std::vector<CString> listed() const
    {
        std::vector<CString> items;
        for (int i = 0; i < view()->m_termList.GetCount(); ++i)
            items.push_back(view()->m_termList.GetTerm(i));
        return items;
    }

    // Runs a File menu command with the chooser answering path.
    void choose(UINT command, const QString& path)
    {
        chooserAnswer = path.toStdString();
        QAction* item = frame()->GetMenu()->FindAction(command);
        ASSERT_NE(item, nullptr);
        item->trigger();
    }

    platform::DummyClipboard clipboard;
    platform::DummyLockKeys lockKeys;
    std::vector<FileChooserRequest> chooserRequests;
    std::optional<CString> chooserAnswer;
    std::vector<QUrl> openedUrls;
    FileChooserSink previousChooser;
    UrlOpener previousOpener;
    CDictionaryApp app;
    int starts = 0;
};

} // namespace test
