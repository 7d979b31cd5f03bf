// Entry of the program: reads the command line and opens the shop's database.
#include "database/database.h"
#include "rutas.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QString ruta = rutas::DB_PATH();
    const QStringList argumentos = app.arguments().mid(1);
    for (const QString &a : argumentos) {
        if (!a.startsWith(QLatin1Char('-'))) {
            ruta = a;
            break;
        }
    }
    try {
        Database db(ruta);
        db.close();
    } catch (const std::exception &e) {
        QTextStream(stderr) << "No se pudo abrir la base de datos: " << QString::fromUtf8(e.what()) << "\n";
        return 1;
    }
    return 0;
}
