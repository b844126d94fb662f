#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

// The program itself, run by the command-line tests.
inline const QString binary = QStringLiteral(KARVELO_BINARY_DIR "/karvelo");

struct Run
{
    int status = -1;
    QString out;
    QString err;
};

// Runs the program as a user would from a terminal without a display: no
// DISPLAY, no WAYLAND_DISPLAY and no platform named.
inline Run run(const QStringList &arguments, const QString &wrapper = QString(),
               const QStringList &wrapperarguments = {}, const QStringList &setenvironment = {},
               int timeout = 120000)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QLatin1String(name));
    for (const QString &setting : setenvironment)
        environment.insert(setting.section(QLatin1Char('='), 0, 0),
                           setting.section(QLatin1Char('='), 1));
    // As a desktop session has it; without one Qt warns on standard error.
    static QTemporaryDir runtime;
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    process.setProcessEnvironment(environment);
    if (wrapper.isEmpty())
        process.start(binary, arguments);
    else
        process.start(wrapper, wrapperarguments + QStringList{binary} + arguments);
    Run result;
    if (!process.waitForFinished(timeout)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    result.err = QString::fromLocal8Bit(process.readAllStandardError());
    return result;
}
