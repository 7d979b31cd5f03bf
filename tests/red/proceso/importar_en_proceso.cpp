// A process of its own that imports one collections tray: opens the shop file, reads the tray's
// data from a JSON file and imports it. The import tests kill it at random moments.
//   importar_en_proceso <shop file> <tray JSON file>
#include "database/database.h"
#include "red/importar_bandeja.h"

#include <QFile>
#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "uso: %s <base de datos> <bandeja.json>\n", argv[0]);
        return 2;
    }
    QFile archivo(QString::fromLocal8Bit(argv[2]));
    if (!archivo.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "no se pudo leer %s\n", argv[2]);
        return 2;
    }
    try {
        const nlohmann::json datos = nlohmann::json::parse(archivo.readAll().toStdString());
        Database db(QString::fromLocal8Bit(argv[1]));
        // Says it is running, so the test knows the import has begun.
        std::fputs("importando\n", stdout);
        std::fflush(stdout);
        sincronizacion::importar_bandeja(db, datos, QStringLiteral("cobranza"));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
