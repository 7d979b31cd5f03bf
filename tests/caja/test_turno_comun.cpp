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
