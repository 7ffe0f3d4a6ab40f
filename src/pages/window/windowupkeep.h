#pragma once

#include <chrono>
#include <functional>

#include <QString>
#include <QtGlobal>

class QObject;

namespace brimtile {

class Clock;

// Drops a window some time after it was hidden: hidden() starts the wait
// (again), shown() ends it, and drop runs once the window has stayed hidden
// for the whole delay. Without a clock nothing is ever dropped.
class DropWhenHidden {
public:
    // clock (not owned) and guard must outlive the waits; drop runs on the
    // main thread, never after guard is gone.
    DropWhenHidden(Clock *clock, std::chrono::milliseconds delay, const QObject *guard, std::function<void()> drop);

    void hidden();
    void shown() { ++m_changes; }

private:
    Clock *m_clock;
    std::chrono::milliseconds m_delay;
    const QObject *m_guard;
    std::function<void()> m_drop;
    // Counts shows and hides, so that a wait begun before the last one does
    // nothing.
    quint64 m_changes = 0;
};

// Gives back to the system what a dropped window leaves: the memory that
// the heap keeps, and the pages of the program and its libraries that the
// window read (dropClean(isLibraryOrProgram)).
void returnFreedMemory();

// Takes out of this process the pages it has read from the files that
// which accepts (by path), where they are mapped read-only and unchanged:
// they stay in the kernel's page cache and come back from it at the next
// read, but no longer count as this process's resident memory. Mappings
// that may be written, or hold a page changed in this process, are left
// alone. Returns how many mappings were given up.
int dropCleanFilePages(const std::function<bool(const QString &path)> &which);

// Whether path is the running program or a shared library: files mapped for
// the life of the process, never unmapped under our feet.
bool isLibraryOrProgram(const QString &path);

} // namespace brimtile
