// A shop file ready for the program's own start: an administrator "lupita" (password "clave1")
// with the cash shift open, so the program goes from the login straight to the main window. It
// prints the phone server's pairing key, which a phone reads from the pairing code.
//   tienda_preparada <shop file>
#include "database/database.h"
#include "red/servidor_movil.h"

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "uso: %s <base de datos>\n", argv[0]);
        return 2;
    }
    try {
        Database db(QString::fromLocal8Bit(argv[1]));
        if (!db.hay_empleados())
            db.crear_empleado(QStringLiteral("lupita"), QStringLiteral("clave1"),
                              QStringLiteral("Lupita Pérez Gómez"), true);
        if (!db.turno_abierto())
            db.abrir_turno(QStringLiteral("lupita"), 500.0);
        std::puts(servidor_movil::clave_de_vinculacion(db).toUtf8().constData());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
