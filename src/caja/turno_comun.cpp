/*
 * Turns a shift's cash count into the rows and sentences that explain it: the breakdown of the
 * expected amount, the sales not paid in cash, the gap between counted and expected, and the
 * question before closing with a gap. The functions keep no state between calls. Amounts come from
 * the count record `corte`, while the sales totals and the opener's full name are asked of the
 * database. `nota_no_efectivo` words what `ventas_del_turno` returns.
 */
#include "caja/turno_comun.h"

#include "database/database.h"
#include "nucleo/numeros.h"
#include "nucleo/paleta.h"

#include <cmath>

namespace turno_comun {

QString texto_monto_inicial(double monto)
{
    return texto_corto(monto, true);
}

QList<RenglonCorte> desglose(const Registro &corte)
{
    struct Componente
    {
        const char *clave;
        const char *etiqueta;
        bool siempre;
    };
    // The count adds these up (outflows subtracted) into the expected amount.
    static const Componente componentes[] = {
        {"monto_apertura", "Abrió con", true},
        {"ventas_efectivo", "+ Ventas en efectivo", true},
        {"anticipos_efectivo", "+ Efectivo que dejaron las ventas a crédito", false},
        {"entradas_caja", "+ Entradas de caja", false},
        {"salidas_caja", "− Salidas de caja", false},
        {"pagos_servicio_total", "+ Pagos de servicios (con comisión)", false},
        {"recargas_total", "+ Recargas (con comisión)", false},
        {"abonos_efectivo", "+ Abonos en efectivo a cuentas", false},
    };
    QList<RenglonCorte> filas;
    for (const Componente &c : componentes) {
        // An absent key drops its row, even one marked `siempre`; that flag just keeps rows whose
        // amount is zero.
        if (!corte.contains(c.clave))
            continue;
        const double monto = numero_de(corte, c.clave);
        if (!c.siempre && std::abs(monto) < 0.005)
            continue;
        // The label carries the sign, so an outflow of 200 shows as "− Salidas de caja" with 200,
        // whichever sign the record holds.
        filas.append({QString::fromUtf8(c.etiqueta), std::abs(monto), false});
    }
    // Read from the record, not summed from the rows above: a new component in the table does not
    // change this amount.
    filas.append({QStringLiteral("Debería haber en caja"), numero_de(corte, "monto_esperado"), true});
    return filas;
}

// With a total of 1000, 600 in cash sales and 100 in cash advances, `no_efectivo` is 300.
VentasDelTurno ventas_del_turno(Database &db, const Registro &corte)
{
    VentasDelTurno r;
    const Fila fila = db.resumen_ventas_entre(texto_de(corte, "fecha_apertura"),
                                              texto_de(corte, "fecha_hasta"));
    r.totales = fila.numero(QStringLiteral("total"), 0.0);
    r.con_credito = fila.entero(QStringLiteral("a_credito")) > 0;
    // Cash that credit sales left as their advance did enter the drawer (it has its own row in
    // the breakdown): only the rest stayed outside.
    r.no_efectivo = redondear2(r.totales - numero_de(corte, "ventas_efectivo") -
                               numero_de(corte, "anticipos_efectivo"));
    return r;
}

QString nota_no_efectivo(const VentasDelTurno &ventas)
{
    const QString como = ventas.con_credito
                             ? QStringLiteral("con tarjeta, transferencia o a crédito")
                             : QStringLiteral("con tarjeta o transferencia");
    return QStringLiteral("De eso, %1 se cobró %2 y no entra al cajón.")
        .arg(formato_dinero(ventas.no_efectivo), como);
}

LineaDiferencia linea_diferencia(double contado, double esperado)
{
    const double d = diferencia(contado, esperado);
    // Under half a cent counts as exact, which absorbs floating-point residue.
    if (std::abs(d) < 0.005)
        return {QStringLiteral("Cuadra exacto."), QString(EXITO)};
    if (d < 0)
        return {QStringLiteral("Faltan %1").arg(formato_dinero(-d)), QString(PELIGRO)};
    return {QStringLiteral("Sobran %1").arg(formato_dinero(d)), QString(COLOR_PRIMARIO)};
}

// Falls back from full name to user name, and to an empty string when the shift has no user;
// `pregunta_no_cuadra` words an empty name as "quien abrió".
QString quien_abrio(Database &db, const Fila &turno)
{
    const QString usuario = turno.texto(QStringLiteral("empleado_usuario")).trimmed();
    if (usuario.isEmpty())
        return QString();
    const std::optional<QString> nombre = db.nombre_completo_de(usuario);
    return nombre && !nombre->trimmed().isEmpty() ? nombre->trimmed() : usuario;
}

QString pregunta_no_cuadra(double contado, double esperado, const QString &quien_abrio)
{
    const double d = diferencia(contado, esperado);
    // Expects a real gap: a zero difference would read as "Sobran".
    const bool faltan = d < 0;
    const QString quien =
        quien_abrio.trimmed().isEmpty() ? QStringLiteral("quien abrió") : quien_abrio;
    // One `arg` call fills all four places in a single pass, so a "%1" inside a name stays as
    // typed.
    return QStringLiteral("%1 %2 respecto a lo que debería haber.\n\nSi cierras el turno así, la "
                          "diferencia queda registrada como %3 a nombre de %4 y aparece en el "
                          "balance. El turno no se puede reabrir para corregirla.\n\n¿Seguro que "
                          "quieres cerrarlo?")
        .arg(faltan ? QStringLiteral("Faltan") : QStringLiteral("Sobran"),
             formato_dinero(std::abs(d)),
             faltan ? QStringLiteral("faltante") : QStringLiteral("sobrante"), quien);
}

} // namespace turno_comun
