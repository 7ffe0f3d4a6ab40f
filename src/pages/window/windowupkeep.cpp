#include "windowupkeep.h"

#include <malloc.h>
#include <sys/mman.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include "base/clock.h"

namespace brimtile {

DropWhenHidden::DropWhenHidden(Clock *clock, std::chrono::milliseconds delay, const QObject *guard,
                               std::function<void()> drop)
    : m_clock(clock)
    , m_delay(delay)
    , m_guard(guard)
    , m_drop(std::move(drop))
{
}

void DropWhenHidden::hidden()
{
    if (!m_clock)
        return;
    m_clock->schedule(m_delay, m_guard, [this, change = ++m_changes] {
        if (change == m_changes)
            m_drop();
    });
}

void returnFreedMemory()
{
    ::malloc_trim(0);
    dropCleanFilePages(isLibraryOrProgram);
}

bool isLibraryOrProgram(const QString &path)
{
    static const QString program = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    return path.endsWith(QLatin1String(".so")) || path.contains(QLatin1String(".so.")) || path == program;
}

int dropCleanFilePages(const std::function<bool(const QString &path)> &which)
{
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly | QIODevice::Text))
        return 0;
    struct Mapping {
        quintptr start = 0;
        quintptr end = 0;
        bool candidate = false;
        bool changed = true;
    };
    QList<Mapping> clean;
    Mapping current;
    const auto close = [&] {
        if (current.candidate && !current.changed)
            clean.append(current);
        current = Mapping();
    };
    // A mapping's header: "start-end perms offset device inode path", then
    // lines "Field: value kB".
    // Read whole: a file of /proc tells no size, so it seems at its end
    // before the first read.
    const QList<QByteArray> lines = smaps.readAll().split('\n');
    for (const QByteArray &whole : lines) {
        const QByteArray line = whole.trimmed();
        const int colon = line.indexOf(':');
        const int dash = line.indexOf('-');
        if (dash > 0 && (colon < 0 || dash < colon)) {
            close();
            // The path is what follows the fifth field.
            QList<QByteArray> fields;
            int at = 0;
            while (fields.size() < 5 && at < line.size()) {
                while (at < line.size() && line[at] == ' ')
                    ++at;
                const int from = at;
                while (at < line.size() && line[at] != ' ')
                    ++at;
                fields.append(line.mid(from, at - from));
            }
            const QString path = QString::fromUtf8(line.mid(at).trimmed());
            const QList<QByteArray> range = fields.value(0).split('-');
            const QByteArray perms = fields.value(1);
            bool startOk = false;
            bool endOk = false;
            current.start = range.value(0).toULongLong(&startOk, 16);
            current.end = range.value(1).toULongLong(&endOk, 16);
            current.candidate = startOk && endOk && current.end > current.start && perms.size() >= 4
                                && perms[0] == 'r' && perms[1] != 'w' && path.startsWith(QLatin1Char('/'))
                                && !path.endsWith(QLatin1String(" (deleted)")) && which(path);
        } else if (line.startsWith("Anonymous:")) {
            // Pages this process changed (copied on write) would be lost.
            current.changed = line.mid(10).trimmed().split(' ').value(0).toLongLong() != 0;
        }
    }
    close();
    int dropped = 0;
    for (const Mapping &mapping : clean) {
        if (::madvise(reinterpret_cast<void *>(mapping.start), mapping.end - mapping.start, MADV_DONTNEED) == 0)
            ++dropped;
    }
    return dropped;
}

} // namespace brimtile
