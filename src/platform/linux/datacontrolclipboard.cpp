#include "platform/linux/datacontrolclipboard.h"

#include <cstring>
#include <optional>

#include <wayland-client.h>

#include <QLoggingCategory>
#include <QProcess>
#include <QStandardPaths>
#include <QThreadPool>

#include "base/offmainthread.h"

namespace brimtile {

Q_LOGGING_CATEGORY(lcDataControl, "marlo.brimtile.clipboard")

namespace {

constexpr int kProgramTimeoutMs = 5000;
const QString kTextType = QStringLiteral("text/plain;charset=utf-8");

void noteGlobal(void *data, wl_registry *, uint32_t, const char *interface, uint32_t)
{
    if (std::strcmp(interface, "zwlr_data_control_manager_v1") == 0)
        *static_cast<bool *>(data) = true;
}

void noteGlobalRemoved(void *, wl_registry *, uint32_t) {}

const wl_registry_listener kRegistryListener = {noteGlobal, noteGlobalRemoved};

// Runs program to its end; its standard output, or nothing when it could
// not start, did not end in time or ended with a failure.
std::optional<QByteArray> runToEnd(const QString &program, const QStringList &arguments, const QByteArray &input,
                                   bool readOutput)
{
    QProcess process;
    if (!readOutput)
        process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForStarted(kProgramTimeoutMs))
        return std::nullopt;
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(kProgramTimeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        qCWarning(lcDataControl).noquote() << program << "did not end in time";
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qCWarning(lcDataControl).noquote() << program << "failed with status" << process.exitCode();
        return std::nullopt;
    }
    return readOutput ? process.readAllStandardOutput() : QByteArray();
}

} // namespace

DataControlClipboard::DataControlClipboard(QObject *parent)
    : QObject(parent)
    , m_worker(std::make_unique<QThreadPool>())
{
    // One copy at a time, in the order asked: the last tap's text stays.
    m_worker->setMaxThreadCount(1);
}

DataControlClipboard::~DataControlClipboard()
{
    // Copies that have not started are dropped; the one running ends within
    // the programs' time limit.
    m_worker->clear();
    m_worker->waitForDone();
}

bool DataControlClipboard::setText(const QString &text)
{
    return m_focused.setText(text);
}

void DataControlClipboard::setTextFromBackground(const QString &text, Done done)
{
    runOffMainThread(*m_worker, this, [utf8 = text.toUtf8()] { return copy(utf8); },
                     std::move(done));
}

bool DataControlClipboard::compositorOffersDataControl()
{
    wl_display *display = wl_display_connect(nullptr);
    if (!display)
        return false;
    bool offered = false;
    wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, &offered);
    const bool answered = wl_display_roundtrip(display) >= 0;
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return answered && offered;
}

Clipboard::Outcome DataControlClipboard::copy(const QByteArray &utf8)
{
    if (!compositorOffersDataControl())
        return Outcome::NotOnThisDesktop;
    const QString copier = QStandardPaths::findExecutable(QStringLiteral("wl-copy"));
    const QString paster = QStandardPaths::findExecutable(QStringLiteral("wl-paste"));
    if (copier.isEmpty() || paster.isEmpty())
        return Outcome::MissingProgram;
    if (!runToEnd(copier, {QStringLiteral("--type"), kTextType}, utf8, false))
        return Outcome::Failed;
    const auto readBack = runToEnd(paster, {QStringLiteral("--no-newline"), QStringLiteral("--type"), kTextType}, {}, true);
    if (!readBack || *readBack != utf8) {
        qCWarning(lcDataControl) << "the clipboard did not hold the copied text afterwards";
        return Outcome::Failed;
    }
    return Outcome::Copied;
}

} // namespace brimtile
