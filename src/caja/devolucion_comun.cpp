/*
 * Words a return for the cashier from an already computed CalculoDevolucion: the question before
 * recording it and the line under the list. Both split the refund into the part that lowers the
 * customer's debt and the part paid in cash, and treat amounts up to half a cent as zero.
 */
#include "caja/devolucion_comun.h"

#include "nucleo/numeros.h"

namespace devolucion_comun {

QString pregunta_confirmar(int renglones, qint64 venta_id, const CalculoDevolucion &r)
{
    // The sale number is padded to six digits, so 42 shows as #000042; longer numbers are not cut.
    const QString inicio = QStringLiteral("Se van a devolver %1 producto(s) de la venta #%2.\n\n")
                               .arg(renglones)
                               .arg(venta_id, 6, 10, QLatin1Char('0'));
    QString cuerpo;
    // With 300 against the debt and 50 in cash both parts are named, and %2 fills two places. With
    // 300 and 0 the next branch says no cash leaves the till; with nothing against the debt the
    // last one shows the whole refund.
    if (r.al_saldo > 0.005 && r.en_efectivo > 0.005)
        cuerpo = QStringLiteral("Se descuentan %1 de lo que debe el cliente y se reembolsan %2 en "
                                "efectivo; se repone el stock y queda registrada una SALIDA DE "
                                "CAJA por %2.")
                     .arg(formato_dinero(r.al_saldo), formato_dinero(r.en_efectivo));
    else if (r.al_saldo > 0.005)
        cuerpo = QStringLiteral("Se descuentan %1 de lo que debe el cliente y se repone el stock; "
                                "no sale dinero de la caja.")
                     .arg(formato_dinero(r.al_saldo));
    else
        cuerpo = QStringLiteral("Se reembolsan %1, se repone el stock y queda registrada una "
                                "SALIDA DE CAJA por ese monto.")
                     .arg(formato_dinero(r.reembolso));
    return inicio + cuerpo + QStringLiteral("\n\n¿Continuar?");
}

QString linea_reembolso(const CalculoDevolucion &r)
{
    QString texto = QStringLiteral("A REEMBOLSAR: %1").arg(formato_dinero(r.reembolso));
    if (r.al_saldo > 0.005)
        texto += QStringLiteral("  (%1 bajan lo que debe; %2 en efectivo)")
                     .arg(formato_dinero(r.al_saldo), formato_dinero(r.en_efectivo));
    return texto;
}

} // namespace devolucion_comun
