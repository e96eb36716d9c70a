// A window of another program that the user types into: it takes the
// keyboard focus when shown and prints its whole text on standard output,
// one line per change, so that a test sees where keystrokes went.
#include <QApplication>
#include <QLineEdit>
#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLineEdit field;
    field.setWindowTitle(QStringLiteral("typing window"));
    field.setGeometry(60, 60, 300, 40);
    QObject::connect(&field, &QLineEdit::textChanged, [](const QString& text) {
        std::printf("%s\n", text.toUtf8().constData());
        std::fflush(stdout);
    });
    field.show();
    return app.exec();
}
