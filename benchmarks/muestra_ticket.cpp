// Opens one of the counter's paper and settings dialogs over a sample shop, for a screenshot
// under Xvfb:
//   muestra_ticket ticket|abono|config|impresoras|bascula [puerto]
// With "bascula" and a port, the live test starts on that port at once.
#include "caja/ticket.h"
#include "database/database.h"
#include "qt_ui/caja/bascula_qt.h"
#include "qt_ui/caja/dialogo_config_ticket_qt.h"
#include "qt_ui/caja/dialogo_impresoras_qt.h"
#include "qt_ui/caja/ticket_qt.h"
#include "qt_ui/kit/estilos_qt.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

// Starts from the stock sample sale and overwrites only the fields below, so the rest keep the
// sample's values. The amounts agree with each other: 180 less 10 % (18) is 162, and 100 received
// leaves 62 owing.
Registro sale_de_muestra()
{
    Registro v = VENTA_MUESTRA();
    v["id"] = 1234;
    v["fecha"] = "2026-03-16 10:42:05";
    v["cliente"] = "María José Núñez";
    v["empleado_nombre_completo"] = "Lupita Pérez Gómez";
    v["metodo_pago"] = "Abonos";
    v["recibido"] = 100.0;
    v["total"] = 162.0;
    v["descuento_porcentaje"] = 10;
    v["descuento_monto"] = 18.0;
    v["saldo_pendiente"] = 62.0;
    return v;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString que = args.value(1, QStringLiteral("ticket"));

    // The folder outlives the database, and the database outlives the dialog declared further
    // down, because locals are destroyed in reverse order.
    QTemporaryDir dir;
    Database db(dir.filePath("muestra.db"));
    cargar_apariencia(db);
    db.set_config(QStringLiteral("nombre_quelmora"), QStringLiteral("Papelería La Pluma ✏️"));
    // Read, changed and written back whole, so the other ticket settings stay as they were.
    Registro config = db.get_ticket_config();
    config["campos_extra"] = Registro::parse(R"([{"texto": "RFC PEGL800101AB1", "posicion": "arriba"},
        {"texto": "Síguenos en Facebook 👍 /laplumapapeleria", "posicion": "final"}])");
    db.set_ticket_config(config);
    db.agregar_impresora(QStringLiteral("Mostrador"), QStringLiteral("Termica_80"), true);
    db.agregar_impresora(QStringLiteral("Oficina"), QStringLiteral("HP_LaserJet_Oficina"), false);

    // Held by the base class so that one exec() at the end serves whichever dialog was built.
    std::unique_ptr<QDialog> d;
    if (que == QLatin1String("ticket")) {
        d = std::make_unique<DialogoTicket>(nullptr, db, sale_de_muestra(), DETALLE_MUESTRA());
    } else if (que == QLatin1String("abono")) {
        // The parts add up to the totals: 300 + 62 + 38 = 400 paid, and 200 + 0 + 112.5 = 312.5
        // still owing.
        const Registro c = Registro::parse(R"({"fecha": "2026-03-15 14:30:05", "cliente": "María José Núñez",
            "cobro": "lupita", "metodo_pago": "Efectivo", "partes": [
            {"etiqueta": "Venta #001230", "nota": "", "saldo_antes": 500.0, "aplicado": 300.0, "saldo_despues": 200.0},
            {"etiqueta": "Venta #001234", "nota": "útiles del regreso a clases", "saldo_antes": 62.0, "aplicado": 62.0, "saldo_despues": 0.0},
            {"etiqueta": "Deuda inicial", "nota": "cuaderno de fiado", "saldo_antes": 150.5, "aplicado": 38.0, "saldo_despues": 112.5}],
            "total_abonado": 400.0, "queda": 312.5})");
        d = std::make_unique<DialogoComprobanteAbono>(nullptr, db, c);
    } else if (que == QLatin1String("config")) {
        d = std::make_unique<DialogoConfigTicket>(nullptr, db);
    } else if (que == QLatin1String("impresoras")) {
        d = std::make_unique<DialogoImpresoras>(nullptr, db);
    } else {
        // The plain pointer reaches members that QDialog does not have; ownership passes to `d` on
        // the next line. Any word not matched above also ends here.
        auto *b = new DialogoBascula(nullptr, db);
        d.reset(b);
        if (args.size() > 2) {
            // The box is ticked and the port written before the test starts, so that it runs with
            // both in place.
            b->activa->setChecked(true);
            b->puerto->setEditText(args[2]);
            b->probar();
        }
    }
    // The dialog runs its own event loop, so app.exec() is not needed.
    d->exec();
    return 0;
}
