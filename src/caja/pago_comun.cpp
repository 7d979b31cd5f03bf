/*
 * Decides what a payment method requires and words the totals, the change and the confirmation.
 * The method's exact name drives it all: a_credito and pide_monto classify it, and the labels and
 * preparar_cobro follow from that. preparar_cobro returns a Cobro holding either an error that
 * stops the sale or a confirmation text, possibly with a question about a missing advance. The
 * functions keep no state and show no windows.
 */
#include "caja/pago_comun.h"

#include "database/utilidades.h"
#include "nucleo/numeros.h"

#include <algorithm>

namespace pago_comun {

bool a_credito(const QString &metodo)
{
    return metodo == QLatin1String("Abonos") || metodo == QLatin1String("Apartado");
}

bool pide_monto(const QString &metodo)
{
    return metodo == QLatin1String("Efectivo") || a_credito(metodo);
}

LineasTotal lineas_total(const caja_comun::Totales &t, double descuento_porcentaje)
{
    // Savings of up to half a cent count as none. With a list price of 100, a total of 90 and a
    // discount above 0, the saving of 10 is credited to the customer's discount; with 0 it is
    // called a promotion.
    if (t.ahorro > 0.005) {
        const QString total = QStringLiteral("Total: %1  →  %2")
                                  .arg(formato_dinero(t.subtotal_lista), formato_dinero(t.total));
        if (descuento_porcentaje > 0)
            return {total, QStringLiteral("Descuento cliente (%1): ahorras %2")
                               .arg(utilidades::_formato_descuento(descuento_porcentaje),
                                    formato_dinero(t.ahorro))};
        return {total, QStringLiteral("Promoción aplicada: ahorras %1").arg(formato_dinero(t.ahorro))};
    }
    return {QStringLiteral("Total a pagar: %1").arg(formato_dinero(t.total)), QString()};
}

QString linea_cambio(double recibido, double total, bool credito)
{
    // Rounded before the sign is tested, so a leftover such as -0.001 reads as no change and not
    // as a missing 0.00. Receiving 50 for 80 gives -30, shown as a positive 30 still owed or
    // missing.
    const double d = redondear2(recibido - total);
    if (d < 0)
        return (credito ? QStringLiteral("Saldo pendiente: %1") : QStringLiteral("Falta: %1"))
            .arg(formato_dinero(-d));
    return QStringLiteral("Cambio a entregar: %1").arg(formato_dinero(d));
}

QString etiqueta_cliente(const QString &metodo)
{
    return a_credito(metodo) ? QStringLiteral("Cliente (obligatorio para Abonos/Apartado)")
                             : QStringLiteral("Cliente (opcional)");
}

QString etiqueta_monto(const QString &metodo)
{
    if (metodo == QLatin1String("Apartado"))
        return QStringLiteral("Monto del apartado *");
    if (metodo == QLatin1String("Abonos"))
        return QStringLiteral("Monto que abona ahora *");
    return QStringLiteral("Monto con el que paga *");
}

Cobro preparar_cobro(const QString &metodo, const QString &cliente, bool registrado,
                     double campo, double total)
{
    Cobro c;
    const bool credito = a_credito(metodo);
    // Stored before the checks, so a refusal still carries the typed amount while the change stays
    // 0 and the confirmation empty.
    c.recibido = campo;
    if (credito && !registrado) {
        c.error = caja_comun::Aviso{
            QStringLiteral("Falta el cliente"),
            QStringLiteral("Para Abonos o Apartado hay que elegir un cliente registrado; «%1» no "
                           "es nadie a quien cobrarle.\n\nDalo de alta con «+ Nuevo» si todavía "
                           "no está.")
                .arg(cliente.trimmed().isEmpty() ? QStringLiteral("Cliente Mostrador")
                                                 : cliente.trimmed())};
        return c;
    }
    // This is a question, not a refusal: the function goes on and fills in the confirmation too,
    // for use if the cashier accepts.
    if (credito && campo <= 0.001)
        c.sin_anticipo = caja_comun::Aviso{
            QStringLiteral("Sin anticipo"),
            QStringLiteral("¿No se registra ningún abono?\n\nLa venta va a quedar completa en la "
                           "cuenta de %1, por %2, sin nada pagado.")
                .arg(cliente.trimmed(), formato_dinero(total))};
    // The 0.001 margin keeps floating-point noise from refusing an exact payment.
    if (metodo == QLatin1String("Efectivo") && campo < total - 0.001) {
        c.error = caja_comun::Aviso{QStringLiteral("Falta dinero"),
                                    QStringLiteral("Con %1 no alcanza para pagar %2.")
                                        .arg(formato_dinero(campo), formato_dinero(total))};
        return c;
    }
    // Methods that ask no amount count as paid in full, so the field is ignored and the change
    // comes out as 0.
    if (!pide_monto(metodo))
        c.recibido = total;
    c.cambio = redondear2(c.recibido - total);
    QString cola;
    // On credit a negative change is the debt: 200 received for 500 gives -300, shown as 300 owed.
    // The maximum keeps an advance above the total from showing a negative debt.
    if (credito)
        cola = QStringLiteral("\nAbona ahora: %1\nQueda debiendo: %2\nA nombre de: %3")
                   .arg(formato_dinero(c.recibido), formato_dinero(std::max(0.0, -c.cambio)),
                        cliente.trimmed());
    else if (metodo == QLatin1String("Efectivo") && c.cambio > 0)
        cola = QStringLiteral("\nCambio: %1").arg(formato_dinero(c.cambio));
    // All three values go in with one call, so a "%1" typed in a customer's name is not taken for
    // a placeholder.
    c.confirmacion = QStringLiteral("Total a pagar: %1\nMétodo de pago: %2%3")
                         .arg(formato_dinero(total), metodo, cola);
    return c;
}

QString cola_cobro_aprobado()
{
    return QStringLiteral("\n\n⚠ El cobro con terminal YA se había aprobado antes de este error — "
                          "el cliente ya pagó aunque la venta no se guardó. Verifícalo con tu "
                          "proveedor antes de volver a cobrar.");
}

} // namespace pago_comun
