// A small native window with one text field that has the focus, for the
// tests on a Wayland desktop: it prints "active" and "inactive" as it gains
// and loses the focus, "text:<content>" whenever the field changes and
// "clipboard:<text>" whenever its clipboard changes, one line each.
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTextStream>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTextStream out(stdout);
    auto say = [&out](const QString &line) {
        out << line << '\n';
        out.flush();
    };
    QLineEdit field;
    field.setWindowTitle(QStringLiteral("Campo de teste"));
    field.setAccessibleName(QStringLiteral("Campo de teste"));
    QObject::connect(&field, &QLineEdit::textChanged, [&](const QString &text) { say(QStringLiteral("text:") + text); });
    QObject::connect(&app, &QGuiApplication::applicationStateChanged, [&](Qt::ApplicationState state) {
        say(state == Qt::ApplicationActive ? QStringLiteral("active") : QStringLiteral("inactive"));
    });
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged,
                     [&] { say(QStringLiteral("clipboard:") + QGuiApplication::clipboard()->text()); });
    field.resize(480, 48);
    field.show();
    field.setFocus();
    say(QStringLiteral("platform:") + QGuiApplication::platformName());
    return app.exec();
}
