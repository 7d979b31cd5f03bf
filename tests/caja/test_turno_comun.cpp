#include "comun/comun_ventas.h"

#include "caja/turno_comun.h"

namespace {
class DesgloseDelCorte : public ConTienda
{
};
} // namespace

// The shift-close breakdown gives the cash kept from the shift's credit sales a line of its own,
// so the expected amount is explained line by line.
TEST_F(DesgloseDelCorte, ElDesgloseDelCorteMuestraLosPagosInicialesACredito)
{
    const qint64 cuaderno = producto("Cuaderno", 10.0);
    const qint64 v = variante(cuaderno, 100);
    const qint64 rosa = cliente("Rosa Méndez Ruiz");
    const qint64 turno = db->abrir_turno("ana", 100.0);
    db->registrar_venta({renglon(v, cuaderno, "Cuaderno", 3, 10)}, "Efectivo", "", 30.0, "ana");
    db->registrar_venta({renglon(v, cuaderno, "Cuaderno", 30, 10)}, "Abonos", "", 350.0, "ana", 0,
                        rosa);
    const QList<turno_comun::RenglonCorte> filas =
        turno_comun::desglose(db->calcular_corte_caja(turno));
    QStringList etiquetas;
    for (const auto &f : filas)
        etiquetas << f.etiqueta + " " + texto_fijo(f.monto, 2);
    EXPECT_EQ(etiquetas, (QStringList{"Abrió con 100.00", "+ Ventas en efectivo 30.00",
                                      "+ Efectivo que dejaron las ventas a crédito 300.00",
                                      "Debería haber en caja 430.00"}));
}

// What the shift sold: the cash that credit sales left did enter the drawer; a sales table that
// cannot be read is a failure, never a shift that sold nothing.
TEST_F(DesgloseDelCorte, LoVendidoFueraDelCajonYUnaLecturaFallida)
{
    const qint64 cuaderno = producto("Cuaderno", 10.0);
    const qint64 v = variante(cuaderno, 100);
    const qint64 rosa = cliente("Rosa Méndez Ruiz");
    const qint64 turno = db->abrir_turno("ana", 100.0);
    db->registrar_venta({renglon(v, cuaderno, "Cuaderno", 3, 10)}, "Efectivo", "", 30.0, "ana");
    db->registrar_venta({renglon(v, cuaderno, "Cuaderno", 30, 10)}, "Abonos", "", 120.5, "ana", 0,
                        rosa);
    const Registro corte = db->calcular_corte_caja(turno);
    const turno_comun::VentasDelTurno ventas = turno_comun::ventas_del_turno(*db, corte);
    EXPECT_DOUBLE_EQ(ventas.totales, 330.0);
    EXPECT_TRUE(ventas.con_credito);
    EXPECT_DOUBLE_EQ(ventas.no_efectivo, 179.5); // 330 − 30 in cash − 120.50 left as advance
    db->conn->ejecutar_script("ALTER TABLE ventas RENAME TO ventas_apartadas");
    EXPECT_THROW(turno_comun::ventas_del_turno(*db, corte), std::exception);
}

// The closing question names who opened the shift as the staff list shows them: the full name,
// the user name once the account is gone, "quien abrió" when the shift has no user.
TEST_F(DesgloseDelCorte, LaPreguntaDeLaCajaQueNoCuadraNombraAQuienAbrio)
{
    db->crear_empleado("maria", "secreta1", "  María Fernanda López  ");
    struct Caso
    {
        const char *usuario;
        const char *nombrado;
    };
    const Caso casos[] = {
        {"maria", "a nombre de María Fernanda López y"},
        {"ya_no_esta", "a nombre de ya_no_esta y"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.usuario);
        const qint64 id = db->abrir_turno(QString::fromUtf8(c.usuario), 100.0);
        const QString quien = turno_comun::quien_abrio(*db, *db->turno_abierto());
        const QString pregunta = turno_comun::pregunta_no_cuadra(90.0, 100.0, quien);
        EXPECT_TRUE(pregunta.startsWith("Faltan $10.00 respecto")) << pregunta.toStdString();
        EXPECT_TRUE(pregunta.contains(QString::fromUtf8(c.nombrado))) << pregunta.toStdString();
        db->cerrar_turno(id, 100.0);
    }
    EXPECT_TRUE(turno_comun::pregunta_no_cuadra(110.0, 100.0, QString())
                    .contains("como sobrante a nombre de quien abrió y"));
}
