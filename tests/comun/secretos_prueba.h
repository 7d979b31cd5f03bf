#pragma once
// A configuration folder of the test's own for the protected secrets, restored afterwards.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

class CarpetaDeSecretos
{
public:
    CarpetaDeSecretos() : antes_(qgetenv("XDG_CONFIG_HOME")) { usar(casa_.filePath("config")); }
    ~CarpetaDeSecretos()
    {
        if (antes_.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", antes_);
    }
    static void usar(const QString &carpeta) { qputenv("XDG_CONFIG_HOME", QFile::encodeName(carpeta)); }
    // The configuration folder becomes a plain file: no key can be read or created.
    void romper()
    {
        QFile estorbo(casa_.filePath("estorbo"));
        estorbo.open(QIODevice::WriteOnly);
        estorbo.close();
        usar(estorbo.fileName());
    }

private:
    QTemporaryDir casa_;
    QByteArray antes_;
};
