/*
 * Replaces the printing commands with shell scripts for as long as the object lives. Test and
 * script talk through files named after the command in one folder: the test leaves the answer
 * there, the script reads it on each run and leaves what it received. Answers stay in force until
 * they are scripted again, while each run overwrites the previous record. Since the environment
 * belongs to the whole process, code that starts these commands must run between construction and
 * destruction.
 */
#pragma once
// Fake `lp` and `lpstat` first on PATH: each records its arguments and its locale variables, and
// answers with what the test scripted (output, error output, exit code, a sleep). The temporary
// folder of the process points into the fixture too, so a file left behind is seen.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class CupsFalso
{
public:
    CupsFalso()
    {
        bin = carpeta.filePath(QStringLiteral("bin"));
        temporal = carpeta.filePath(QStringLiteral("tmp"));
        QDir().mkpath(bin);
        QDir().mkpath(temporal);
        for (const char *nombre : {"lp", "lpstat"})
            escribir_guion(QString::fromLatin1(nombre));
        path_antes = qgetenv("PATH");
        tmpdir_antes = qgetenv("TMPDIR");
        // The old PATH stays behind the fake folder because the scripts themselves need dirname,
        // cat, cp and sleep from the system.
        qputenv("PATH", (bin + QLatin1Char(':')).toLocal8Bit() + path_antes);
        qputenv("TMPDIR", temporal.toLocal8Bit());
    }
    ~CupsFalso()
    {
        qputenv("PATH", path_antes);
        // qgetenv gives an empty value for an unset variable, so empty is restored as unset.
        if (tmpdir_antes.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", tmpdir_antes);
    }

    // What the command `orden` answers next: standard output, error output, exit code, seconds
    // of sleep before answering.
    void guion(const QString &orden, const QByteArray &salida, const QByteArray &error = {},
               int codigo = 0, int dormir = 0)
    {
        // All four files are rewritten on each call, so an argument left out returns to its
        // default: no error text, code 0, no sleep.
        poner(orden + QStringLiteral(".out"), salida);
        poner(orden + QStringLiteral(".err"), error);
        poner(orden + QStringLiteral(".rc"), QByteArray::number(codigo));
        poner(orden + QStringLiteral(".sleep"), QByteArray::number(dormir));
    }
    QStringList argumentos(const QString &orden) const
    {
        QString t = leer(orden + QStringLiteral(".args"));
        // The script ends each argument with a newline. Dropping just the last one turns
        // "-d\nCaja\n" into two entries instead of three; a run without arguments and a missing
        // file both give an empty list.
        if (t.endsWith(QLatin1Char('\n')))
            t.chop(1);
        return t.isEmpty() ? QStringList() : t.split(QLatin1Char('\n'));
    }
    // "LC_ALL|LANG" as the command saw them.
    QString locale_visto(const QString &orden) const
    {
        return leer(orden + QStringLiteral(".env")).trimmed();
    }
    // A missing file reads as a null string, so a command that never ran looks empty. The copy of
    // a printed file is read under the suffix ".archivo".
    QString leer(const QString &nombre) const
    {
        QFile f(QDir(bin).filePath(nombre));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    QStringList restos_temporales() const
    {
        return QDir(temporal).entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden);
    }
    // Later lookups go on to the rest of PATH, where a command of the same name may exist.
    void quitar(const QString &orden) { QFile::remove(QDir(bin).filePath(orden)); }

    QTemporaryDir carpeta;
    QString bin, temporal;

private:
    void poner(const QString &nombre, const QByteArray &datos)
    {
        QFile f(QDir(bin).filePath(nombre));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(datos);
    }
    void escribir_guion(const QString &orden)
    {
        // The last argument, when it names a file, is copied so its contents outlive the caller's
        // own file. Output and error are written before the sleep. As exec replaces the shell, a
        // signal reaches the sleep directly, and a sleep that finishes ends with its own code, not
        // the one in ".rc".
        const QByteArray texto = QByteArray("#!/bin/sh\n"
                                            "d=$(dirname \"$0\")\n"
                                            "o=") + orden.toLatin1() + QByteArray("\n"
                                            "printf '%s\\n' \"$@\" > \"$d/$o.args\"\n"
                                            "echo \"$LC_ALL|$LANG\" > \"$d/$o.env\"\n"
                                            "for a; do ultimo=$a; done\n"
                                            "[ -n \"$ultimo\" ] && [ -f \"$ultimo\" ] && cp \"$ultimo\" \"$d/$o.archivo\"\n"
                                            "[ -f \"$d/$o.out\" ] && cat \"$d/$o.out\"\n"
                                            "[ -f \"$d/$o.err\" ] && cat \"$d/$o.err\" >&2\n"
                                            "s=$(cat \"$d/$o.sleep\" 2>/dev/null || echo 0)\n"
                                            "[ \"$s\" != 0 ] && exec sleep \"$s\"\n"
                                            "exit $(cat \"$d/$o.rc\" 2>/dev/null || echo 0)\n");
        QFile f(QDir(bin).filePath(orden));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(texto);
        f.close();
        // Without the execute bits the command could not be started through PATH.
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                         | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    }
    QByteArray path_antes, tmpdir_antes;
};
