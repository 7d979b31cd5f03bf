/*
 * Runs the CUPS commands lpstat and lp as child processes, the first to list printer names and the
 * second to print an image saved to a temporary PNG. Both functions block, with the wait applied
 * once to the start and once to the finish, so a call can last about twice its limit. A failed
 * detection leaves its reason in one shared text that motivo_de_no_detectar returns, while
 * printing carries its reason in the result.
 */
#include "caja/impresora.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryFile>

namespace {

// The reason of the last failed detection; written and read on the interface thread only.
QString &motivo()
{
    static QString m;
    return m;
}

// CUPS translates its messages under the shop's Spanish locale; we read the C ones.
QProcessEnvironment entorno_c()
{
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    // LC_ALL overrides the other locale variables, so setting LANG alone would not be enough.
    e.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    e.insert(QStringLiteral("LANG"), QStringLiteral("C"));
    return e;
}

} // namespace

QString motivo_de_no_detectar() { return motivo(); }

QStringList detectar_impresoras_sistema(int espera_ms)
{
    // Cleared before anything can fail, so an empty list with an empty reason means that there are
    // no printers.
    motivo().clear();
    QProcess p;
    p.setProcessEnvironment(entorno_c());
    p.start(QStringLiteral("lpstat"), {QStringLiteral("-p")});
    if (!p.waitForStarted(espera_ms)) {
        motivo() = QStringLiteral("No se pudo consultar el sistema de impresión (%1).")
                       .arg(p.errorString());
        return {};
    }
    if (!p.waitForFinished(espera_ms)) {
        // A killed process still has to be waited for, so that it is gone before the QProcess is
        // destroyed.
        p.kill();
        p.waitForFinished(1000);
        motivo() = QStringLiteral("No se pudo consultar el sistema de impresión (lpstat no "
                                  "contestó en %1 segundos).")
                       .arg(espera_ms / 1000.0);
        return {};
    }
    // The exit status does not count: with no printer lpstat says so and ends non-zero.
    QStringList nombres;
    const QString salida = QString::fromLocal8Bit(p.readAllStandardOutput());
    static const QRegularExpression blancos(QStringLiteral("\\s+"));
    for (const QString &linea : salida.split(QLatin1Char('\n'))) {
        const QStringList palabras = linea.split(blancos, Qt::SkipEmptyParts);
        // A line such as "printer Caja is idle." yields "Caja"; lines that start with another
        // word, such as status details, are skipped. The match relies on the C locale set above.
        if (palabras.size() >= 2 && palabras[0] == QLatin1String("printer"))
            nombres.append(palabras[1]);
    }
    return nombres;
}

Resultado<bool> imprimir_imagen(const QImage &imagen, const QString &nombre_impresora,
                                int espera_ms)
{
    const auto fallo = [](const QString &m) { return Resultado<bool>::fallo(m); };
    // Removed when it goes out of scope, whatever happens below.
    QTemporaryFile archivo(QDir::temp().filePath(QStringLiteral("velostra_XXXXXX.png")));
    if (!archivo.open())
        return fallo(QStringLiteral("Error al imprimir: %1").arg(archivo.errorString()));
    // The flush matters because lp opens the file by name and would miss bytes still held in the
    // buffer.
    if (imagen.isNull() || !imagen.save(&archivo, "PNG") || !archivo.flush())
        return fallo(QStringLiteral("Error al imprimir: no se pudo guardar la imagen en %1")
                         .arg(archivo.fileName()));
    // Closing keeps the file on disk; it is removed when the object is destroyed, which happens
    // after the wait for lp.
    archivo.close();

    QStringList argumentos;
    if (!nombre_impresora.isEmpty())
        argumentos << QStringLiteral("-d") << nombre_impresora;
    // A receipt printer gets the image scaled to its printable width.
    argumentos << QStringLiteral("-o") << QStringLiteral("fit-to-page") << archivo.fileName();

    QProcess p;
    p.setProcessEnvironment(entorno_c());
    p.start(QStringLiteral("lp"), argumentos);
    if (!p.waitForStarted(espera_ms)) {
        // A command that cannot be launched gets its own sentence; other start problems show the
        // process's error text.
        if (p.error() == QProcess::FailedToStart)
            return fallo(QStringLiteral(
                "Este sistema no tiene un comando de impresión de imágenes disponible."));
        return fallo(QStringLiteral("Error al imprimir: %1").arg(p.errorString()));
    }
    if (!p.waitForFinished(espera_ms)) {
        p.kill();
        p.waitForFinished(1000);
        return fallo(QStringLiteral("La impresora tardó demasiado en responder."));
    }
    // A crash counts as a failure whatever the exit code. The message comes from the error output,
    // then the standard output, then a fixed sentence, whichever has text first.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        QString m = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
        if (m.isEmpty())
            m = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
        if (m.isEmpty())
            m = QStringLiteral("No se pudo enviar a la impresora seleccionada.");
        return fallo(m);
    }
    // Success means that lp accepted the job, not that the paper has come out.
    return Resultado<bool>::exito(true, QString::fromUtf8(IMPRESION_ENVIADA));
}
