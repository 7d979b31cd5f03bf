/*
 * Turns the store's payment and correction rows into records ready to show, and adds up what is
 * still owed. filas_del_historial gives each payment the balance left after it, then hands the
 * finished records to pendiente_de for the total. del_periodo filters such finished records, so it
 * has to run after that walk, and its result can go through pendiente_de again. The corrections
 * and the file name are worked out apart from that path, and no state is kept between calls.
 */
#include "tienda/historial_abonos_comun.h"

#include "database/database.h"
#include "database/funciones.h"
#include "nucleo/numeros.h"
#include "tienda/cuentas_comun.h"

#include <QHash>
#include <QPair>
#include <QRegularExpression>
#include <QSet>
#include <cmath>

namespace historial_abonos {

namespace {

using Cuenta = QPair<QString, qint64>;

// The id alone does not identify an account, since sale 3 and debt 3 can both exist, so the type
// is part of the key. An empty type counts as a sale.
Cuenta cuenta_de(const Fila &f)
{
    const QString tipo = f.texto(QStringLiteral("tipo"));
    return {tipo.isEmpty() ? QStringLiteral("venta") : tipo, f.entero(QStringLiteral("venta_id"))};
}

// Tests the trimmed text but returns it as it came, outer spaces included.
QString o_guion(const QString &s, const QString &guion = QStringLiteral("-"))
{
    return s.trimmed().isEmpty() ? guion : s;
}

} // namespace

std::pair<QList<Registro>, double> filas_del_historial(const Filas &pagos)
{
    // Filled by position, so each balance stays matched to its payment although the walk runs from
    // the back of the list.
    QList<double> restas(pagos.size());
    QHash<Cuenta, double> restante;
    for (qsizetype i = pagos.size() - 1; i >= 0; --i) {
        const Cuenta c = cuenta_de(pagos[i]);
        // The oldest payment of an account starts it at the full total. With a total of 500 and
        // payments of 200 and then 100, the balances are 300 and 200, and the newest-first list
        // shows 200 above 300.
        if (!restante.contains(c))
            restante.insert(c, pagos[i].numero(QStringLiteral("venta_total")));
        // Rounded at each step so that binary fractions do not pile up over many payments.
        restante[c] = redondear2(restante[c] - pagos[i].numero(QStringLiteral("monto")));
        restas[i] = restante[c];
    }
    QList<Registro> filas;
    for (qsizetype i = 0; i < pagos.size(); ++i) {
        const Fila &p = pagos[i];
        const Cuenta c = cuenta_de(p);
        Registro r = Registro::object();
        r["fecha"] = a_std(p.texto(QStringLiteral("fecha")));
        r["cliente"] = a_std(o_guion(p.texto(QStringLiteral("cliente"))));
        // Debt 12 reads "Deuda #12", while sale 12 is padded to six digits, "#000012".
        r["cuenta"] = a_std(c.first == QLatin1String("deuda")
                                ? QStringLiteral("Deuda #%1").arg(c.second)
                                : QStringLiteral("#%1").arg(c.second, 6, 10, QLatin1Char('0')));
        r["tipo"] = a_std(c.first);
        r["venta_id"] = c.second;
        r["metodo"] = a_std(o_guion(p.texto(QStringLiteral("metodo_pago"))));
        r["metodo_pago"] = r["metodo"];
        r["origen"] = a_std(p.texto(QStringLiteral("origen")));
        r["monto"] = p.numero(QStringLiteral("monto"));
        // The account's full total, not what was owed just before this payment; "resta" carries
        // the running figure.
        r["debe"] = p.numero(QStringLiteral("venta_total"));
        r["venta_total"] = r["debe"];
        r["saldo_pendiente"] = p.numero(QStringLiteral("saldo_pendiente"));
        r["resta"] = restas[i];
        r["registro"] = a_std(o_guion(p.texto(QStringLiteral("empleado_usuario"))));
        // Kept raw, so an empty user stays empty here while "registro" shows a dash.
        r["empleado_usuario"] = a_std(p.texto(QStringLiteral("empleado_usuario")));
        // A missing customer stays null instead of turning into id 0.
        r["cliente_id"] = p.es_nulo(QStringLiteral("cliente_id"))
                              ? Registro()
                              : Registro(p.entero(QStringLiteral("cliente_id")));
        filas << r;
    }
    return {filas, pendiente_de(filas)};
}

// The balance belongs to the account and not to the payment, so only the first row of each account
// counts. Two rows of sale 12 with 150 each and one of debt 3 with 80 give 230, not 380.
double pendiente_de(const QList<Registro> &filas)
{
    QSet<Cuenta> vistas;
    double pendiente = 0.0;
    for (const Registro &f : filas) {
        const Cuenta c{texto_de(f, "tipo"), entero_de(f, "venta_id")};
        if (vistas.contains(c))
            continue;
        vistas.insert(c);
        pendiente = redondear2(pendiente + numero_de(f, "saldo_pendiente"));
    }
    return pendiente;
}

QList<Registro> del_periodo(const QList<Registro> &filas, const QString &desde, const QString &hasta)
{
    QList<Registro> r;
    for (const Registro &f : filas) {
        // Days written as "yyyy-MM-dd" sort correctly as plain text, and cutting off the time
        // keeps a payment made at 18:20 on the last day inside the period.
        const QString dia = texto_de(f, "fecha").left(10);
        if ((!desde.isEmpty() && dia < desde) || (!hasta.isEmpty() && dia > hasta))
            continue;
        r << f;
    }
    return r;
}

QList<Registro> filas_de_correcciones(const Filas &correcciones, const QList<Registro> &cuentas)
{
    QList<Registro> r;
    for (const Fila &c : correcciones) {
        // A removed debt is recognised by both signs together, the marker note and a total of zero
        // within half a cent.
        const bool quitada = c.texto(QStringLiteral("nota_despues")) == Database::NOTA_DE_DEUDA_QUITADA
                             && c.numero(QStringLiteral("monto_despues")) <= 0.005;
        // After a removal the later note holds only the marker, so the earlier one describes the
        // debt. Otherwise the current note is preferred, then the one this correction left.
        QString nota = quitada ? c.texto(QStringLiteral("nota_antes")) : c.texto(QStringLiteral("nota_actual"));
        if (!quitada && nota.isEmpty())
            nota = c.texto(QStringLiteral("nota_despues"));
        const qint64 id = c.entero(QStringLiteral("deuda_id"));
        QString nombre;
        // A debt that is not among the accounts given finds no match and gets its name from the id
        // and note below.
        for (const Registro &cuenta : cuentas)
            if (texto_de(cuenta, "tipo") == QLatin1String("deuda") && entero_de(cuenta, "id") == id)
                nombre = cuentas::_nombre_de_la_cuenta(cuenta);
        if (nombre.isEmpty())
            nombre = nota.isEmpty() ? QStringLiteral("Deuda #%1").arg(id)
                                    : QStringLiteral("Deuda #%1 · %2").arg(id).arg(nota);
        QStringList cambios;
        const double antes = c.numero(QStringLiteral("monto_antes"));
        const double despues = c.numero(QStringLiteral("monto_despues"));
        if (quitada) {
            cambios << QStringLiteral("se quitó (era de %1)").arg(cuentas::_pesos(antes));
        } else {
            // Differences up to half a cent are treated as noise, not as a change of total.
            if (std::abs(antes - despues) > 0.005)
                cambios << QStringLiteral("total %1 → %2").arg(cuentas::_pesos(antes), cuentas::_pesos(despues));
            const QString na = c.texto(QStringLiteral("nota_antes"));
            const QString nd = c.texto(QStringLiteral("nota_despues"));
            // Outer spaces alone are no change. Passing both notes in one arg call keeps a "%2"
            // typed inside the first from being replaced by the second.
            if (na.trimmed() != nd.trimmed())
                cambios << QStringLiteral("de qué viene «%1» → «%2»").arg(na, nd);
            // Only the day is compared, so a change in the time of day is not listed.
            const QString fa = c.texto(QStringLiteral("fecha_antes")).left(10);
            const QString fd = c.texto(QStringLiteral("fecha_despues")).left(10);
            if (fa != fd)
                cambios << QStringLiteral("fecha %1 → %2").arg(fa, fd);
        }
        const QString origen = o_guion(c.texto(QStringLiteral("origen")), QStringLiteral("tienda"));
        const QString usuario = c.texto(QStringLiteral("empleado_usuario"));
        Registro f = Registro::object();
        f["fecha"] = a_std(c.texto(QStringLiteral("fecha")));
        f["deuda"] = a_std(nombre);
        f["cambios"] = a_std(cambios.isEmpty() ? QStringLiteral("—") : cambios.join(QStringLiteral("; ")));
        f["debe"] = a_std(QStringLiteral("%1 → %2").arg(cuentas::_pesos(c.numero(QStringLiteral("saldo_antes"))),
                                                        cuentas::_pesos(c.numero(QStringLiteral("saldo_despues")))));
        f["motivo"] = a_std(o_guion(c.texto(QStringLiteral("motivo")), QStringLiteral("—")));
        // Reads "ana (tienda)" with a user, or just the origin without one.
        f["quien"] = a_std(usuario.isEmpty() ? origen : QStringLiteral("%1 (%2)").arg(usuario, origen));
        r << f;
    }
    return r;
}

QString nombre_del_archivo(const QString &cliente, bool de_un_cliente, const QString &sello)
{
    if (!de_un_cliente)
        return QStringLiteral("historial_pagos_%1.pdf").arg(sello);
    QStringList palabras;
    // Each word keeps only its allowed characters, and a word left with none is dropped so it adds
    // no extra underscore. The words "ana" and "o'neil" give "historial_ana_oneil_" followed by
    // the stamp.
    for (const QString &p : _clave_de_nombre(cliente).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        QString limpia;
        for (const QChar ch : p)
            if ((ch >= QLatin1Char('a') && ch <= QLatin1Char('z')) || (ch >= QLatin1Char('0') && ch <= QLatin1Char('9'))
                || ch == QLatin1Char('_'))
                limpia += ch;
        if (!limpia.isEmpty())
            palabras << limpia;
    }
    return QStringLiteral("historial_%1_%2.pdf").arg(palabras.join(QLatin1Char('_')), sello);
}

} // namespace historial_abonos
