#pragma once

#include <chrono>
#include <functional>

#include <QByteArray>
#include <QString>

namespace brimtile::test {

// The folder of the test sources, for fixtures: testsDir() + "/feeds/data/…".
QString testsDir();

// Runs the Qt event loop until pred() holds or timeout passes; returns pred().
bool waitUntil(const std::function<bool()> &pred, std::chrono::milliseconds timeout = std::chrono::seconds(5));

// Runs the Qt event loop for the given time.
void spin(std::chrono::milliseconds duration);

QByteArray readFile(const QString &path);
void writeFile(const QString &path, const QByteArray &bytes);

} // namespace brimtile::test
