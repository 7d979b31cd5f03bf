/*
 * Finds a Python 3 that can import cryptography, runs the given script with one JSON request on
 * standard input and parses its standard output as the answer. An empty optional means no such
 * interpreter, a failed start, a wait that ran out or a nonzero exit code, while output that is
 * not JSON throws.
 */
#pragma once
// Runs the independent Python side of the LAN tests (Debian's python3 with its cryptography
// package) on one JSON request and gives its JSON answer.

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

inline QString python_con_cryptography()
{
    for (const QString &candidato : {QStringLiteral("/usr/bin/python3"),
                                     QStandardPaths::findExecutable(QStringLiteral("python3"))}) {
        if (candidato.isEmpty() || !QFile::exists(candidato))
            continue;
        QProcess p;
        p.start(candidato, {QStringLiteral("-c"), QStringLiteral("import cryptography.fernet")});
        if (p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
            return candidato;
    }
    return {};
}

inline std::optional<nlohmann::json> preguntar_a_python(const QString &guion,
                                                       const nlohmann::json &pedido)
{
    const QString python = python_con_cryptography();
    if (python.isEmpty())
        return std::nullopt;
    QProcess p;
    p.start(python, {guion});
    if (!p.waitForStarted(10000))
        return std::nullopt;
    const std::string texto = pedido.dump();
    p.write(texto.data(), qint64(texto.size()));
    // Closing the channel gives the script its end of input; one that reads to the end would
    // otherwise wait until the 30 seconds below ran out.
    p.closeWriteChannel();
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return std::nullopt;
    const QByteArray salida = p.readAllStandardOutput();
    return nlohmann::json::parse(salida.constBegin(), salida.constEnd());
}
