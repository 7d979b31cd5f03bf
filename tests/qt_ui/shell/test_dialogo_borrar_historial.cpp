/*
 * Exercises the dialog that erases the movement history, against a real shop database in a test
 * folder. The fixture builds one sale and one initial debt and records the counts and stock that a
 * correct erase must keep or restore. Each test then builds the dialog, types into its
 * confirmation field and, where an erase is tried, queues the modal answers before clicking the
 * button. The results are read from the database, the backup folder and the texts of the modals
 * seen. What the dialog knows about open shifts dates from its construction, so whether a shift
 * opens before or after that point decides which check is reached.
 */
#include "qt_ui/comun/guion_de_modales.h"
#include "qt_ui/comun/tienda_ui.h"

#include "qt_ui/shell/dialogo_borrar_historial_qt.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Plain std::string lets a failed comparison print readable text instead of a QString's raw form.
std::string s(const QString &t)
{
    return t.toStdString();
}

// Tables the erase must leave untouched. Their order fixes the order of the counts in catalogo()
// and catalogo_antes, so the two lists compare position by position.
const QStringList CATALOGO = {"productos", "variantes", "clientes",  "proveedores",
                              "servicios", "paquetes",  "empleados", "promociones"};

// Shop with a known history: a debt of 120 and a sale of two pieces whose stock was already taken
// off. The sale is written with raw SQL so that its date, variant and quantity are fixed, which
// also means the fixture has to lower the stock itself.
class ConHistorialUi : public ConTiendaUi
{
protected:
    void SetUp() override
    {
        ConTiendaUi::SetUp();
        con_tienda();
        // The debt hangs from an existing customer, so con_tienda() has to run first or the list
        // would have no first row.
        const qint64 cliente = db->listar_clientes().first().entero("id");
        db->registrar_deuda_inicial(cliente, 120.0, QString(), "Libreta", "admin");
        // A sale of two pieces of a counted sample variant, its stock lowered by hand.
        const Fila v = db->conn
                           ->consultar("SELECT id, stock FROM variantes WHERE "
                                       "controla_stock = 1 AND stock >= 2 ORDER BY id")
                           .first();
        // The variant must control stock and hold at least two pieces, or taking two off would
        // leave nothing meaningful to give back.
        variante = v.entero("id");
        // The value after the sale, not before it: a variant that held 10 gives stock_antes = 8,
        // and an erase that restores stock must bring it to 10.
        stock_antes = v.numero("stock") - 2;
        db->conn->ejecutar("INSERT INTO ventas (fecha, total, costo_total, metodo_pago) "
                           "VALUES ('2026-02-01 10:00:00', 20, 10, 'Efectivo')");
        // Read before the detail row is inserted, because that insert would replace the last id
        // with its own.
        const qint64 venta = db->conn->ultimo_id();
        db->conn->ejecutar("INSERT INTO venta_detalle (venta_id, variante_id, nombre_producto, "
                           "cantidad, precio_unitario, costo_unitario, subtotal) "
                           "VALUES (?, ?, 'x', 2, 10, 5, 20)",
                           {venta, variante});
        // Matches the quantity of 2 in the detail row. If the two differed, the erase could not
        // return the stock to its starting value.
        db->conn->ejecutar("UPDATE variantes SET stock = stock - 2 WHERE id = ?", {variante});
        db->conn->commit();
        // Taken once the shop data is complete, so a later difference can only come from what the
        // test does.
        for (const QString &t : CATALOGO)
            catalogo_antes << contar(t);
    }

    QList<qint64> catalogo()
    {
        QList<qint64> r;
        for (const QString &t : CATALOGO)
            r << contar(t);
        return r;
    }
    // Adds up the per-table counts of contar_historial(), whatever tables it reports, so the sum
    // covers the same tables as the dialog's own total.
    qint64 total_historial()
    {
        qint64 total = 0;
        const Registro conteo = db->contar_historial();
        for (const auto &[tabla, n] : conteo.items())
            total += n.get<qint64>();
        return total;
    }
    // Asks the database each time, so it sees what the dialog wrote and not a value kept by the
    // test.
    double stock()
    {
        return db->conn->escalar("SELECT stock FROM variantes WHERE id = ?", {variante}).toDouble();
    }
    // A folder that does not exist gives an empty list, so "no backup was made" can be checked
    // without creating the folder.
    QStringList respaldos(const QString &carpeta_)
    {
        return QDir(carpeta_).entryList({"*.db"}, QDir::Files);
    }

    // Variant sold in SetUp(), the one whose stock the tests follow.
    qint64 variante = 0;
    double stock_antes = 0;
    QList<qint64> catalogo_antes;
    // Supplies the user name that ends up in the audit row of the erase.
    EmpleadoGetter admin = [] { return QStringLiteral("admin"); };
};

} // namespace

TEST(BorrarHistorial, TextoDelConteo)
{
    // Tables that are present but at zero must read the same as no history, so the text depends on
    // the sum and not on the record having keys.
    Registro vacio = Registro::object();
    for (const char *t : {"ventas", "auditoria", "cfdis"})
        vacio[t] = 0;
    EXPECT_EQ(s(texto_del_conteo(vacio)),
              "No hay ningún movimiento registrado: el sistema ya está en cero.");

    // Filled in a different order from the expected text, with one table at zero. The total is 3 +
    // 1 + 1234 = 1238, and the numbers are right-aligned in one column.
    Registro c = Registro::object();
    c["auditoria"] = 1234;
    c["ventas"] = 3;
    c["devolucion_detalle"] = 1;
    c["cfdis"] = 0;
    // The order is the labels' order, not the record's; empty tables are left out.
    const QString esperado = QStringLiteral("Ventas                          3\n"
                                            "Renglones de devolución         1\n"
                                            "Registros de auditoría       1234\n"
                                            "                           ——————\n"
                                            "TOTAL                        1238");
    EXPECT_EQ(s(texto_del_conteo(c)), s(esperado));
}

TEST_F(ConHistorialUi, ElBotonPideLaPalabraAlgoQueBorrarYNingunTurno)
{
    DialogoBorrarHistorial d(nullptr, *db, admin, sub("respaldos"));
    EXPECT_TRUE(d.grupo_avisos->isHidden());
    EXPECT_TRUE(d.restaurar_stock->isChecked());
    // The total closes the text, so comparing the end avoids depending on the rows above it.
    EXPECT_TRUE(d.conteo->text().endsWith(QString::number(total_historial())));
    // Outer spaces and letter case are ignored, while the word itself must match whole: \"borra\"
    // is too short, \"BORRARLO\" too long, and inner spaces are not removed.
    const std::pair<const char *, bool> casos[] = {
        {"", false},       {"borra", false}, {"borrar", true},    {"borrar ", true},
        {" Borrar", true}, {"BORRAR", true}, {"BORRARLO", false}, {"B O R R A R", false},
    };
    for (const auto &[texto, habilitado] : casos) {
        d.confirmacion->setText(QString::fromUtf8(texto));
        EXPECT_EQ(d.boton_borrar->isEnabled(), habilitado) << texto;
    }

    // An open shift: the warning, and the word alone no longer enables anything.
    db->abrir_turno("admin", 100.0);
    // A second dialog is needed because the first was built while no shift was open.
    DialogoBorrarHistorial con_turno(nullptr, *db, admin, sub("respaldos"));
    con_turno.confirmacion->setText("BORRAR");
    EXPECT_FALSE(con_turno.boton_borrar->isEnabled());
    EXPECT_FALSE(con_turno.grupo_avisos->isHidden());
    EXPECT_EQ(s(con_turno.avisos->text()),
              "· Hay un turno de caja abierto. Ciérralo antes de borrar.");
}

// Uses the plain shop fixture, without the sale and the debt, so the right word alone must not
// enable the button. The employee getter is left empty because no erase is reached.
TEST_F(ConTiendaUi, SinHistorialNoHayNadaQueBorrar)
{
    DialogoBorrarHistorial d(nullptr, *db, {}, sub("respaldos"));
    EXPECT_EQ(s(d.conteo->text()),
              "No hay ningún movimiento registrado: el sistema ya está en cero.");
    d.confirmacion->setText("BORRAR");
    EXPECT_FALSE(d.boton_borrar->isEnabled());
}

TEST_F(ConHistorialUi, AvisoDeFacturasTimbradas)
{
    // The newest sale is the one made in SetUp(), so both invoices hang from a row that exists.
    const qint64 venta = db->conn->escalar("SELECT MAX(id) FROM ventas").toLongLong();
    db->registrar_cfdi(venta, "timbrada", "XAXX010101000", "Público", 20);
    // An invoice that ended in error must not be counted: two are registered and the warning
    // speaks of 1.
    db->registrar_cfdi(venta, "error", "XAXX010101000", "Público", 20);
    DialogoBorrarHistorial d(nullptr, *db, admin, sub("respaldos"));
    EXPECT_FALSE(d.grupo_avisos->isHidden());
    EXPECT_TRUE(d.avisos->text().startsWith("· Hay 1 factura(s) timbrada(s). Borrarlas aquí NO "
                                            "las cancela ante el SAT"));
    // Stamped invoices warn but do not block, unlike an open shift.
    d.confirmacion->setText("BORRAR");
    EXPECT_TRUE(d.boton_borrar->isEnabled());
}

TEST_F(ConHistorialUi, BorrarHaceElRespaldoYDejaCatalogoYPersonas)
{
    // Read before the click, since the confirmation quotes this number and afterwards the rows are
    // gone.
    const qint64 total = total_historial();
    const QString carpeta_respaldos = sub("respaldos");
    DialogoBorrarHistorial d(nullptr, *db, admin, carpeta_respaldos);
    d.confirmacion->setText("borrar");

    // Answers are queued before the click because the modals open while the click is being
    // handled: yes to the last confirmation, then OK to the closing notice.
    GuionDeModales guion({GuionDeModales::si(), GuionDeModales::aceptar()});
    d.boton_borrar->click();
    // Stops the test here if a modal is missing, because the lines below index both.
    ASSERT_EQ(guion.vistos().size(), 2);
    EXPECT_EQ(s(guion.vistos()[0].titulo), "Última confirmación");
    EXPECT_EQ(s(guion.vistos()[0].texto),
              s(QString("Se van a borrar %1 registro(s) de movimiento.\n\nEsto no se puede "
                        "deshacer. ¿Continuar?")
                    .arg(total)));
    EXPECT_EQ(s(guion.vistos()[1].titulo), "Historial borrado");
    EXPECT_TRUE(d.borrado);
    EXPECT_EQ(d.result(), QDialog::Accepted);

    // The copy first, outside the rotation of the automatic backups, holding the history.
    const QStringList copias = respaldos(carpeta_respaldos);
    // Exactly one copy, so copias[0] can be compared with the path shown to the user.
    ASSERT_EQ(copias.size(), 1);
    EXPECT_TRUE(copias[0].startsWith("antes_de_borrar_historial_"));
    EXPECT_EQ(s(guion.vistos()[1].texto),
              s("El sistema quedó en cero.\n\nSe guardó un respaldo previo en:\n" +
                QDir(carpeta_respaldos).filePath(copias[0])));
    {
        // Opens the backup as a database of its own. The block closes that connection before the
        // checks on the live file go on.
        Conexion copia(QDir(carpeta_respaldos).filePath(copias[0]));
        EXPECT_EQ(copia.escalar("SELECT COUNT(*) FROM ventas").toLongLong(), 1);
        EXPECT_EQ(copia.escalar("SELECT COUNT(*) FROM deudas_iniciales").toLongLong(), 1);
        EXPECT_EQ(copia.escalar("SELECT COUNT(*) FROM turnos_caja").toLongLong(), 1);
    }

    // Only the erase's own audit row is left; catalogue and people stay; stock is given back.
    EXPECT_EQ(total_historial(), 1);
    EXPECT_EQ(s(db->listar_auditoria().first().texto("accion")), "BORRAR_HISTORIAL");
    EXPECT_EQ(s(db->listar_auditoria().first().texto("empleado_usuario")), "admin");
    EXPECT_EQ(catalogo(), catalogo_antes);
    // stock_antes already has the two sold pieces taken off, so adding 2 gives the stock from
    // before the sale.
    EXPECT_DOUBLE_EQ(stock(), stock_antes + 2);
}

TEST_F(ConHistorialUi, SinMarcarElStockQuedaComoEsta)
{
    DialogoBorrarHistorial d(nullptr, *db, admin, sub("respaldos"));
    // With the box cleared the history is still erased, but the two sold pieces stay off the
    // stock.
    d.restaurar_stock->setChecked(false);
    d.confirmacion->setText("BORRAR");
    GuionDeModales guion({GuionDeModales::si(), GuionDeModales::aceptar()});
    d.boton_borrar->click();
    EXPECT_TRUE(d.borrado);
    EXPECT_DOUBLE_EQ(stock(), stock_antes);
}

// Three ways for the erase to stop after the button was enabled: the user declines, the backup
// fails, or a shift opens in the meantime. Each must leave the history count as it was.
TEST_F(ConHistorialUi, LoQueDetieneElBorrado)
{
    const qint64 total = total_historial();
    // A regular file where the backups folder would go: the copy cannot be written.
    {
        // The second case asks for a folder below this file, and no folder can be created under a
        // regular file.
        QFile f(sub("estorbo"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    struct Caso
    {
        const char *nombre;
        QString carpeta;
        bool abrir_turno_despues;
        QList<GuionDeModales::Paso> pasos;
        QStringList titulos;
        // Beginning of the last modal's text. Left blank where only the titles matter, and then
        // the comparison is skipped.
        QString texto;
        // Backups expected in the folder afterwards.
        int respaldos;
    };
    // The last case expects one backup although nothing is erased: the copy is written first and
    // the open shift is found only afterwards. The cases share one database, so the one that opens
    // a shift comes last and cannot disturb the others.
    const Caso casos[] = {
        {"no a la última confirmación",
         sub("r1"),
         false,
         {GuionDeModales::no()},
         {"Última confirmación"},
         QString(),
         0},
        {"sin respaldo no se borra",
         sub("estorbo") + "/respaldos",
         false,
         {GuionDeModales::si(), GuionDeModales::aceptar()},
         {"Última confirmación", "No se pudo respaldar"},
         "No se pudo guardar el respaldo previo, así que no se borró nada:\n",
         0},
        {"un turno abierto mientras tanto",
         sub("r3"),
         true,
         {GuionDeModales::si(), GuionDeModales::aceptar()},
         {"Última confirmación", "No se pudo borrar"},
         "Hay un turno de caja abierto. Ciérralo antes de borrar el historial.",
         1},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        DialogoBorrarHistorial d(nullptr, *db, admin, c.carpeta);
        d.confirmacion->setText("BORRAR");
        // Opened after the dialog was built and the word typed, so the button is already enabled
        // and the refusal has to come from the erase itself.
        if (c.abrir_turno_despues)
            db->abrir_turno("admin", 100.0);
        // Measured after the shift is opened, because the shift itself counts as history.
        const qint64 antes = total_historial();
        GuionDeModales guion(c.pasos);
        d.boton_borrar->click();
        QStringList titulos;
        for (const ModalVisto &v : guion.vistos())
            titulos << v.titulo;
        EXPECT_EQ(titulos, c.titulos);
        if (!c.texto.isEmpty()) {
            EXPECT_TRUE(guion.vistos().last().texto.startsWith(c.texto))
                << s(guion.vistos().last().texto);
        }
        EXPECT_FALSE(d.borrado);
        EXPECT_EQ(total_historial(), antes);
        EXPECT_EQ(respaldos(c.carpeta).size(), c.respaldos);
    }
    EXPECT_EQ(total_historial(), total + 1); // the shift opened by the last case
    EXPECT_EQ(catalogo(), catalogo_antes);
}
