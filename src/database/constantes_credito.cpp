/*
 * Turns a customer's payment into whole cents and spreads it over the open accounts in date order.
 * Balances become integers before they are added or compared, so the parts sum exactly to the
 * payment. All refusals come before the first account is filled.
 */
#include "database/constantes_credito.h"

#include "nucleo/errores.h"
#include "nucleo/numeros.h"

#include <algorithm>
#include <cmath>

QString fecha_para_ordenar(const QString &fecha)
{
    QString k = fecha.trimmed().left(19);
    // Gives a bare day the same shape as a full timestamp, so "2024-05-01" equals "2024-05-01
    // 00:00:00" and precedes later hours that day.
    if (k.size() == 10)
        k += QStringLiteral(" 00:00:00");
    return k.isNull() ? QString(QLatin1String("")) : k;
}

qint64 _centavos_del_abono(const QVariant &monto)
{
    const std::optional<double> n = a_numero(monto);
    // NaN and infinity must stop here, as neither can be converted to an integer.
    if (!n || !std::isfinite(*n))
        throw ErrorValidacion(QStringLiteral("El monto del abono no es un número."));
    // The product is rounded as a double first, then to the nearest integer with ties to even:
    // 150.005 → 15000, 0.005 → 0.
    double centavos = std::nearbyint(*n * 100.0);
    // Far beyond any balance; kept inside the range of an integer so the tests that follow
    // (nothing owed, more than is owed) refuse it with their own sentence.
    constexpr double tope = 9007199254740992.0; // 2^53
    centavos = std::clamp(centavos, -tope, tope);
    const qint64 c = static_cast<qint64>(centavos);
    if (c <= 0)
        throw ErrorValidacion(QStringLiteral("El monto del abono debe ser mayor a cero."));
    return c;
}

namespace {

struct Participante
{
    // Points into the caller's list, which must outlive this record.
    const Registro *cuenta;
    QString clave_fecha;
    int clase; // 0 prior debt, 1 anything else
    qint64 id;
    qint64 centavos;
};

} // namespace

QList<Registro> repartir_al_total(const QList<Registro> &cuentas, const QVariant &monto)
{
    const qint64 pago = _centavos_del_abono(monto);

    std::vector<Participante> abiertas;
    for (const Registro &c : cuentas) {
        const double saldo = numero_de(c, "saldo", 0.0);
        // Written as a negation so that a NaN balance is skipped too, along with settled accounts
        // and leftovers of half a cent or less.
        if (!(saldo > 0.005))
            continue;
        abiertas.push_back({&c,
                            fecha_para_ordenar(texto_de(c, "fecha", QString(), OtroValor::SuJson)),
                            texto_de(c, "tipo") == QLatin1String("deuda") ? 0 : 1,
                            entero_de(c, "id", 0), a_centavos(saldo)});
    }
    std::stable_sort(abiertas.begin(), abiertas.end(),
                     [](const Participante &a, const Participante &b) {
                         if (a.clave_fecha != b.clave_fecha)
                             return a.clave_fecha < b.clave_fecha;
                         if (a.clase != b.clase)
                             return a.clase < b.clase;
                         return a.id < b.id;
                     });

    qint64 debe = 0;
    for (const Participante &p : abiertas)
        debe += p.centavos;
    if (debe <= 0)
        throw ErrorValidacion(QStringLiteral("Ese cliente ya no debe nada."));
    // Paying exactly what is owed is allowed, and this limit guarantees that the loop below places
    // the whole payment.
    if (pago > debe)
        throw ErrorValidacion(QStringLiteral("No puede ser mayor a lo que debe (%1).")
                                  .arg(formato_dinero(double(debe) / 100.0)));

    QList<Registro> reparto;
    qint64 resta = pago;
    for (const Participante &p : abiertas) {
        if (resta <= 0)
            break;
        // With 150.00 paid on balances of 100.00 and 80.00, the first takes 10000 cents, the
        // second 5000, and the loop ends.
        const qint64 toca = std::min(resta, p.centavos);
        if (toca <= 0)
            continue;
        // The copy keeps `saldo` as it was before the payment.
        Registro copia = *p.cuenta;
        copia["aplicado"] = double(toca) / 100.0;
        reparto.append(std::move(copia));
        resta -= toca;
    }
    return reparto;
}
