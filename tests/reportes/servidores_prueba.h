#pragma once
// Stand-ins for the outside parts the report output talks to: the SMTP server (a Python script
// on 127.0.0.1, port chosen by the system) and the PDF reader (poppler's pdfinfo).
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <optional>

class SmtpDePrueba
{
public:
    SmtpDePrueba(const QString &modo, const QString &usuario = QStringLiteral("tienda@prueba.mx"),
                 const QString &clave = QStringLiteral("secreta"))
    {
        const QString script = QStringLiteral(DATOS_PRUEBA "/../reportes/smtp_de_prueba.py");
        proceso.start(QStringLiteral("python3"), {script, carpeta.path(), modo, usuario, clave});
        proceso.waitForStarted(5000);
        QElapsedTimer reloj;
        reloj.start();
        while (!QFile::exists(carpeta.filePath(QStringLiteral("puerto"))) && reloj.elapsed() < 15000
               && proceso.state() == QProcess::Running)
            QThread::msleep(20);
        QFile f(carpeta.filePath(QStringLiteral("puerto")));
        if (f.open(QIODevice::ReadOnly))
            puerto = f.readAll().trimmed().toInt();
    }
    ~SmtpDePrueba()
    {
        proceso.kill();
        proceso.waitForFinished(3000);
    }
    QString ca() const { return carpeta.filePath(QStringLiteral("ca.pem")); }
    // The n-th message received, as Python's email parser read it.
    QJsonObject mensaje(int n = 1) const
    {
        QFile f(carpeta.filePath(QStringLiteral("mensaje_%1.json").arg(n)));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(f.readAll()).object();
    }
    QString adjunto(int n = 1) const { return carpeta.filePath(QStringLiteral("adjunto_%1.pdf").arg(n)); }

    QTemporaryDir carpeta;
    QProcess proceso;
    int puerto = 0;
};

// Pages of a PDF as poppler reads it, or nothing when it cannot read it.
inline std::optional<int> paginas_pdf(const QString &ruta, QString *salida = nullptr)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {ruta});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return std::nullopt;
    const QString texto = QString::fromUtf8(p.readAllStandardOutput());
    if (salida)
        *salida = texto;
    for (const QString &l : texto.split(QLatin1Char('\n')))
        if (l.startsWith(QLatin1String("Pages:")))
            return l.mid(6).trimmed().toInt();
    return std::nullopt;
}

inline bool hay_pdfinfo()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty();
}
