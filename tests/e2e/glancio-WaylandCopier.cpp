// A native Wayland program for the spy's Wayland tests: a focused window
// that copies the word given to it when a key is typed into it: "c" copies
// it as plain text, "s" as a password manager does, marked secret.
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QWidget>
#include <cstdio>

namespace {

class Copier : public QWidget {
public:
    explicit Copier(QString word) : m_word(std::move(word))
    {
        setWindowTitle(QStringLiteral("wayland-copier"));
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->text() != QLatin1String("c") && event->text() != QLatin1String("s"))
            return;
        auto* data = new QMimeData;
        data->setText(m_word);
        if (event->text() == QLatin1String("s"))
            data->setData(QStringLiteral("x-kde-passwordManagerHint"), "secret");
        QGuiApplication::clipboard()->setMimeData(data);
        std::printf("copied\n");
        std::fflush(stdout);
    }

private:
    QString m_word;
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "wayland");
    QApplication app(argc, argv);
    if (argc != 2)
        return 2;
    Copier window(QString::fromLocal8Bit(argv[1]));
    window.resize(320, 120);
    window.show();
    return QApplication::exec();
}
