/*
 * Gathers what customers owe, groups it by customer and words the payments made against it.
 * cuentas_por_cobrar gives sales and initial debts one record shape, and agrupar_cuentas orders
 * them, labels them D1, V1 and so on, and totals them per customer. The payment preview, the
 * receipt and the reminder then read those records, so labels exist only after grouping. Amounts
 * are rounded to the cent at each sum, and a remainder of up to half a cent counts as paid.
 */
#include "tienda/cuentas_comun.h"

#include "database/constantes_credito.h"
#include "database/database.h"
#include "nucleo/errores.h"
#include "nucleo/numeros.h"
#include "tienda/contacto_cliente.h"

#include <QHash>
#include <QMap>
#include <vector>
#include <algorithm>
#include <cmath>
#include <tuple>

namespace cuentas {

namespace {

// Joins label and detail in _nombre_de_la_cuenta and is also where armar_comprobante splits them
// again, so both must use this same text.
const QString PUNTO_MEDIO = QStringLiteral(" · ");

// A missing customer stays null instead of becoming 0. agrupar_cuentas relies on this to group
// such accounts by name.
Registro id_o_nulo(const Fila &f, const char *columna)
{
    return f.es_nulo(QString::fromLatin1(columna)) ? Registro()
                                                  : Registro(f.entero(QString::fromLatin1(columna)));
}

// Any type other than "deuda" is handled as a sale.
bool es_deuda(const Registro &cuenta) { return texto_de(cuenta, "tipo") == QLatin1String("deuda"); }

// Oldest first; a debt before a sale on the same date key; then by number.
std::tuple<QString, int, qint64> llave_de_orden(const Registro &cuenta)
{
    // Tuples compare from left to right, so the 0 or 1 matters only for equal dates and the number
    // only for equal dates and types.
    return {fecha_para_ordenar(texto_de(cuenta, "fecha")), es_deuda(cuenta) ? 0 : 1,
            entero_de(cuenta, "id")};
}

// Half a cent is the limit: 0.004 reads as settled, while 0.01 is still owed.
QString como_liquida(double saldo_despues)
{
    return saldo_despues <= 0.005 ? QStringLiteral("la liquida")
                                  : QStringLiteral("le quedan %1").arg(_pesos(saldo_despues));
}

} // namespace

QString _pesos(std::optional<double> valor)
{
    return formato_dinero(valor.value_or(0.0), EstiloDinero::MenosTrasPeso);
}

QList<Registro> cuentas_por_cobrar(Database &db)
{
    QList<Registro> r;
    for (const Fila &v : db.listar_ventas_con_saldo_pendiente()) {
        const qint64 id = v.entero(QStringLiteral("id"));
        Registro c = Registro::object();
        // The prefix is needed because sales and debts are numbered separately: "venta:7" and
        // "deuda:7" are different accounts.
        c["clave"] = a_std(QStringLiteral("venta:%1").arg(id));
        c["tipo"] = "venta";
        c["id"] = id;
        c["fecha"] = a_std(v.texto(QStringLiteral("fecha")));
        c["cliente_id"] = id_o_nulo(v, "cliente_id");
        const QString nombre = v.texto(QStringLiteral("cliente_actual"));
        c["cliente"] = a_std(nombre.isEmpty() ? QStringLiteral("-") : nombre);
        c["total"] = v.numero(QStringLiteral("total"));
        c["pagado"] = v.numero(QStringLiteral("recibido"));
        c["saldo"] = v.numero(QStringLiteral("saldo_pendiente"));
        const QString metodo = v.texto(QStringLiteral("metodo_pago"));
        c["origen"] = a_std(metodo.isEmpty() ? QStringLiteral("-") : metodo);
        r << c;
    }
    for (const Fila &d : db.listar_deudas_iniciales()) {
        const qint64 id = d.entero(QStringLiteral("id"));
        const double monto = d.numero(QStringLiteral("monto_original"));
        const double saldo = d.numero(QStringLiteral("saldo_pendiente"));
        Registro c = Registro::object();
        c["clave"] = a_std(QStringLiteral("deuda:%1").arg(id));
        c["tipo"] = "deuda";
        c["id"] = id;
        c["fecha"] = a_std(d.texto(QStringLiteral("fecha")));
        c["cliente_id"] = id_o_nulo(d, "cliente_id");
        const QString nombre = d.texto(QStringLiteral("cliente"));
        c["cliente"] = a_std(nombre.isEmpty() ? QStringLiteral("-") : nombre);
        c["total"] = monto;
        // Debts bring no paid amount, so it is derived: 500.00 with 320.00 pending gives 180.00.
        // Rounding removes the binary residue of the subtraction.
        c["pagado"] = redondear2(monto - saldo);
        c["saldo"] = saldo;
        c["origen"] = a_std(ORIGEN_DEUDA);
        // Only debts carry a note; _nombre_de_la_cuenta shows it where a sale shows its ticket
        // number.
        c["nota"] = a_std(d.texto(QStringLiteral("nota")));
        r << c;
    }
    return r;
}

// Works in three passes: order the accounts, put each into its customer's group while numbering
// and adding it, then order the groups by name. Numbering depends on the first pass, so D1 is a
// customer's oldest debt.
QList<Registro> agrupar_cuentas(const QList<Registro> &cuentas, const QList<Registro> &activos)
{
    // Used only to look up contact data. If an id is repeated, the last record wins.
    QMap<qint64, Registro> por_id;
    for (const Registro &c : activos)
        por_id.insert(entero_de(c, "id"), c);

    // Sort keys worked out once per account, not at every comparison.
    struct Orden
    {
        std::tuple<QString, int, qint64> llave;
        int indice;
    };
    std::vector<Orden> orden;
    orden.reserve(size_t(cuentas.size()));
    for (int i = 0; i < cuentas.size(); ++i)
        orden.push_back({llave_de_orden(cuentas[i]), i});
    std::stable_sort(orden.begin(), orden.end(),
                     [](const Orden &a, const Orden &b) { return a.llave < b.llave; });

    QList<Registro> grupos;
    QList<std::pair<int, int>> cuantas; // debts and sales already in each group
    QHash<QString, int> indice;
    for (const Orden &o : orden) {
        // A copy, because the label is written into it and it is later moved into the group; the
        // caller's list stays untouched.
        Registro c = cuentas[o.indice];
        const bool con_id = !es_nulo_en(c, "cliente_id");
        // The prefixes keep an id from matching a name. Without an id, " Ana " and "ana" both give
        // "nombre:ana" and share a group.
        const QString clave = con_id
                                  ? QStringLiteral("id:%1").arg(entero_de(c, "cliente_id"))
                                  : QStringLiteral("nombre:%1")
                                        .arg(texto_de(c, "cliente").trimmed().toLower());
        auto it = indice.find(clave);
        // The first account met, the customer's oldest, creates the group and gives it its
        // displayed name.
        if (it == indice.end()) {
            Registro g = Registro::object();
            g["clave"] = a_std(clave);
            g["cliente_id"] = con_id ? Registro(entero_de(c, "cliente_id")) : Registro();
            g["cliente"] = a_std(texto_de(c, "cliente"));
            // A customer absent from activos still gets a group, with empty phone and address and
            // "MX" as country.
            const auto activo = con_id ? por_id.find(entero_de(c, "cliente_id")) : por_id.end();
            const bool hay = activo != por_id.end();
            g["telefono"] = a_std(hay ? texto_de(*activo, "telefono") : QString());
            g["direccion"] = a_std(hay ? texto_de(*activo, "direccion") : QString());
            g["telefono_pais"] = a_std(hay ? contacto_cliente::pais_o_mexico(
                                                 texto_de(*activo, "telefono_pais"))
                                           : QStringLiteral("MX"));
            g["cuentas"] = Registro::array();
            g["total"] = 0.0;
            g["pagado"] = 0.0;
            g["saldo"] = 0.0;
            it = indice.insert(clave, int(grupos.size()));
            grupos << std::move(g);
            cuantas << std::pair{0, 0};
        }
        // Taken only after a possible append, since growing grupos could move its elements and
        // leave an earlier reference dangling.
        Registro &g = grupos[*it];
        const bool deuda = es_deuda(c);
        // Debts and sales count separately within a group, so two debts and a sale become D1, D2
        // and V1.
        int &del_tipo = deuda ? cuantas[*it].first : cuantas[*it].second;
        c["etiqueta"] = a_std(QStringLiteral("%1%2")
                                  .arg(deuda ? QStringLiteral("D") : QStringLiteral("V"))
                                  .arg(++del_tipo));
        // Rounding at each step keeps errors from building up: 0.1 + 0.2 is kept as 0.3, not as
        // 0.30000000000000004.
        for (const char *suma : {"total", "pagado", "saldo"})
            g[suma] = redondear2(numero_de(g, suma) + numero_de(c, suma));
        // Must come last, because c is emptied by the move and the sums above still read it.
        g["cuentas"].push_back(std::move(c));
    }
    // From here on the positions in indice no longer match and must not be used. Groups with equal
    // names stay in the order of their oldest account.
    std::stable_sort(grupos.begin(), grupos.end(), [](const Registro &a, const Registro &b) {
        return texto_de(a, "cliente").toLower() < texto_de(b, "cliente").toLower();
    });
    return grupos;
}

QList<Registro> cuentas_por_cliente(Database &db)
{
    // These records only add contact data; which accounts appear is decided by cuentas_por_cobrar.
    QList<Registro> activos;
    for (const Fila &c : db.listar_clientes())
        activos << c.a_registro();
    return agrupar_cuentas(cuentas_por_cobrar(db), activos);
}

QString etiquetas_de(const Registro &grupo)
{
    QStringList r;
    if (grupo.contains("cuentas") && grupo.at("cuentas").is_array())
        for (const Registro &c : grupo.at("cuentas"))
            r << texto_de(c, "etiqueta");
    return r.join(QStringLiteral(", "));
}

QString _nombre_de_la_cuenta(const Registro &cuenta)
{
    QString etiqueta = texto_de(cuenta, "etiqueta");
    if (etiqueta.isEmpty())
        etiqueta = es_deuda(cuenta) ? QStringLiteral("D") : QStringLiteral("V");
    // Sale 42 labelled V1 reads "V1 · Ticket #000042", padded to six digits. A debt with a blank
    // note shows its label alone.
    const QString detalle =
        es_deuda(cuenta) ? texto_de(cuenta, "nota").trimmed()
                         : QStringLiteral("Ticket #%1").arg(entero_de(cuenta, "id"), 6, 10,
                                                            QLatin1Char('0'));
    return detalle.isEmpty() ? etiqueta : etiqueta + PUNTO_MEDIO + detalle;
}

// Previews a payment without recording it. The result holds either the lines or an error text: a
// validation error leaves the list empty and fills the second value, while other exceptions pass
// through.
std::pair<QStringList, std::optional<QString>> desglose_del_abono(const QList<Registro> &cuentas,
                                                                  const QVariant &monto)
{
    QList<Registro> partes;
    try {
        partes = repartir_al_total(cuentas, monto);
    } catch (const ErrorValidacion &e) {
        return {{}, e.mensaje()};
    }
    QStringList lineas;
    for (const Registro &p : partes) {
        const double aplicado = numero_de(p, "aplicado");
        // A balance of 100.00 with 40.00 applied leaves 60.00. The lower bound of 0 keeps a
        // negative remainder out of the text.
        const double queda = std::max(0.0, redondear2(numero_de(p, "saldo") - aplicado));
        lineas << QStringLiteral("%1: %2  (%3)")
                      .arg(_nombre_de_la_cuenta(p), _pesos(aplicado), como_liquida(queda));
    }
    return {lineas, std::nullopt};
}

// Falls back to the user name when no employee matches or the full name is blank. An empty user
// returns at once, without reading the employees.
QString nombre_de_quien_cobra(Database &db, const QString &usuario)
{
    if (usuario.isEmpty())
        return QString();
    for (const Fila &e : db.listar_empleados())
        if (e.texto(QStringLiteral("usuario")) == usuario) {
            const QString nombre = e.texto(QStringLiteral("nombre_completo")).trimmed();
            return nombre.isEmpty() ? usuario : nombre;
        }
    return usuario;
}

Registro armar_comprobante(const Registro &grupo, const QList<Registro> &partes,
                           const QString &metodo_pago, const QString &cobro,
                           std::optional<double> queda)
{
    Registro r = Registro::object();
    // The parts are taken to belong to one payment, so the first one gives the date; with no parts
    // it stays empty.
    r["fecha"] = a_std(partes.isEmpty() ? QString() : texto_de(partes.first(), "fecha"));
    r["cliente"] = a_std(texto_de(grupo, "cliente"));
    r["metodo_pago"] = a_std(metodo_pago);
    r["cobro"] = a_std(cobro);
    Registro lista = Registro::array();
    double total = 0.0;
    for (const Registro &p : partes) {
        Registro cuenta = Registro::object();
        cuenta["tipo"] = p.contains("tipo") ? p.at("tipo") : Registro("");
        cuenta["id"] = entero_de(p, "id");
        if (grupo.contains("cuentas") && grupo.at("cuentas").is_array())
            for (const Registro &c : grupo.at("cuentas"))
                if (texto_de(c, "tipo") == texto_de(p, "tipo")
                    && entero_de(c, "id") == entero_de(p, "id")) {
                    cuenta = c;
                    break;
                }
        const QString nombre = _nombre_de_la_cuenta(cuenta);
        // Splits at the first separator: "V1 · Ticket #000042" becomes label "V1" and note "Ticket
        // #000042". A separator inside a debt's own note therefore stays in the note.
        const int corte = int(nombre.indexOf(PUNTO_MEDIO));
        Registro parte = Registro::object();
        parte["etiqueta"] = a_std(corte < 0 ? nombre : nombre.left(corte));
        parte["nota"] = a_std(corte < 0 ? QString() : nombre.mid(corte + PUNTO_MEDIO.size()));
        parte["saldo_antes"] = numero_de(p, "saldo_antes");
        parte["aplicado"] = numero_de(p, "aplicado");
        parte["saldo_despues"] = numero_de(p, "saldo_despues");
        total = redondear2(total + numero_de(p, "aplicado"));
        lista.push_back(parte);
    }
    r["partes"] = lista;
    r["total_abonado"] = total;
    // The remaining debt comes from the caller and is not worked out from the parts. Without a
    // value it is 0, which texto_del_comprobante words as nothing owed.
    r["queda"] = redondear2(queda.value_or(0.0));
    return r;
}

QString texto_del_comprobante(const Registro &comprobante)
{
    QStringList lineas;
    lineas << QStringLiteral("Se abonaron %1 a %2:")
                  .arg(_pesos(numero_de(comprobante, "total_abonado")),
                       texto_de(comprobante, "cliente"));
    if (comprobante.contains("partes") && comprobante.at("partes").is_array())
        for (const Registro &p : comprobante.at("partes")) {
            const QString nota = texto_de(p, "nota");
            // Rebuilds the name that armar_comprobante split, leaving out the separator when there
            // is no note.
            const QString nombre =
                nota.isEmpty() ? texto_de(p, "etiqueta") : texto_de(p, "etiqueta") + PUNTO_MEDIO + nota;
            lineas << QStringLiteral("• %1: %2  (%3)")
                          .arg(nombre, _pesos(numero_de(p, "aplicado")),
                               como_liquida(numero_de(p, "saldo_despues")));
        }
    lineas << QString();
    const double queda = numero_de(comprobante, "queda");
    lineas << (queda > 0.005 ? QStringLiteral("Sigue debiendo %1.").arg(_pesos(queda))
                             : QStringLiteral("Ya no debe nada."));
    return lineas.join(QLatin1Char('\n'));
}

// Asks for the whole group's balance, not that of one account. There is no link when the phone has
// no digits.
std::optional<QString> enlace_de_recordatorio(const Registro &grupo, const QString &negocio)
{
    const QString nombre = texto_de(grupo, "cliente");
    return contacto_cliente::url_de_whatsapp(
        texto_de(grupo, "telefono"), texto_de(grupo, "telefono_pais", QStringLiteral("MX")),
        contacto_cliente::texto_notificacion(nombre, negocio, numero_de(grupo, "saldo")));
}

std::pair<QString, bool> texto_de_lo_abonado(std::optional<double> abonado, double monto)
{
    const double pagado = redondear2(abonado.value_or(0.0));
    if (monto < pagado - 0.005)
        return {QStringLiteral("No puede quedar por debajo de lo ya abonado (%1).").arg(_pesos(pagado)),
                false};
    return {QStringLiteral("Ya abonó %1 · quedaría debiendo %2")
                .arg(_pesos(pagado), _pesos(std::max(0.0, redondear2(monto - pagado)))),
            true};
}

QString fecha_para_la_deuda(const QString &guardada, const QString &dia)
{
    // On the same day the stored text is returned exactly as it was, including whatever follows
    // the date.
    if (dia == guardada.left(10))
        return guardada;
    // The time is expected at position 11, after a ten-character day and one separator. A stored
    // "14:30:00" is carried over to the new day; anything not eight characters long is dropped and
    // the day stands alone.
    const QString hora = guardada.mid(11, 8).trimmed();
    return hora.size() == 8 ? dia + QLatin1Char(' ') + hora : dia;
}

} // namespace cuentas
