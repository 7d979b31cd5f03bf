// The summaries of an import that the shop shows and logs, and what the app is told back.
#include "red/importar_bandeja.h"

#include "red/bandeja/importacion.h"
#include "red/bandeja/reporte.h"

namespace sincronizacion {

using namespace bandeja;

// Partial payments are added to what por_revisar counts, so a single payment that did not fit
// whole is enough to give true. The server's aplicar uses this answer to decide whether the review
// lines also go to its log.
bool hubo_algo_que_revisar(const Registro &reporte)
{
    return cuantas(reporte, "abonos_parciales") + por_revisar(reporte) > 0;
}

// Collects one line per entry in a fixed order: invalid operations, refused payments, partial
// payments, refused corrections, then customers already in the shop. The cap applies to the joined
// list, so a long first group can push the later ones out of sight and into the final count.
QStringList lo_que_hay_que_revisar(const Registro &reporte, int tope)
{
    QStringList lineas;
    for (const Registro &e : entradas(reporte, "invalidas")) {
        // An entry without a reason still gets a line with a general text, so the number of lines
        // matches the number of entries.
        const QString motivo = t(e, "motivo");
        lineas << QStringLiteral("• ") +
                      (motivo.isEmpty() ? QStringLiteral("Operación inválida") : motivo);
    }
    for (const Registro &e : entradas(reporte, "abonos_rechazados"))
        lineas << QStringLiteral("• Abono rechazado en %1: %2").arg(cuenta(e), t(e, "motivo"));
    for (const Registro &e : entradas(reporte, "abonos_parciales"))
        lineas << QStringLiteral("• Abono parcial en %1").arg(cuenta(e));
    for (const Registro &e : entradas(reporte, "modificaciones_rechazadas"))
        lineas << QStringLiteral("• Corrección no aplicada: %1").arg(t(e, "motivo"));
    for (const Registro &e : entradas(reporte, "clientes_ya_existian"))
        lineas << QStringLiteral("• '%1' ya estaba en la tienda como '%2' (#%3)")
                      .arg(t(e, "nombre_en_app"), t(e, "nombre_en_tienda"), t(e, "cliente_id"));
    // A negative cap counts as 0. With 10 lines and a cap of 8, eight stay and a ninth says that 2
    // more remain, so the result can be one line longer than the cap; with a cap of 0 only the
    // counting line is left.
    const int limite = std::max(0, tope);
    if (lineas.size() > limite) {
        const qsizetype resto = lineas.size() - limite;
        lineas = lineas.mid(0, limite);
        lineas << QStringLiteral("• …y %1 más, en el recuadro de resultado.").arg(resto);
    }
    return lineas;
}

// Joins the nonzero counts with commas into one sentence for the log and for the reply to the
// phone. Since a zero count adds no part, an empty list of parts means there was nothing to tell
// and gives "nada nuevo".
QString resumen_corto(const Registro &reporte)
{
    QStringList partes;
    // Full and partial payments are told as one figure: 3 full and 1 partial give 4, with the
    // money of both kinds added together.
    const qsizetype abonos =
        cuantas(reporte, "abonos_aplicados") + cuantas(reporte, "abonos_parciales");
    if (abonos)
        partes << QStringLiteral("%1 abono%2 ($%3)")
                      .arg(abonos)
                      .arg(plural(abonos),
                           cifra(dinero_completo(reporte) + dinero_a_medias(reporte)));
    // Each chained arg fills the lowest marker still left, so the count goes to %1 and the plural
    // ending to %2 and then %3. A new form needs those three markers, with the noun before the
    // adjective.
    const auto con_plural = [&](const char *lista, const char *forma) {
        const qsizetype k = cuantas(reporte, lista);
        if (k)
            partes << QString::fromUtf8(forma).arg(k).arg(plural(k)).arg(plural(k));
    };
    con_plural("clientes_nuevos", "%1 cliente%2 nuevo%3");
    con_plural("deudas_nuevas", "%1 deuda%2 capturada%3");
    con_plural("clientes_modificados", "%1 cliente%2 corregido%3");
    con_plural("deudas_modificadas", "%1 deuda%2 corregida%3");
    if (const qsizetype k = por_revisar(reporte))
        partes << QStringLiteral("%1 por revisar").arg(k);
    if (const qsizetype k = cuantas(reporte, "ya_importadas"))
        partes << QStringLiteral("%1 ya estaban").arg(k);
    return partes.isEmpty() ? QStringLiteral("nada nuevo") : partes.join(QStringLiteral(", "));
}

// Builds the long report line by line. The full payments, the cash total and the new customers are
// told even when they are zero; the other lines and blocks appear only when their list has
// entries.
QString resumen_texto(const Registro &reporte)
{
    const double completo = dinero_completo(reporte);
    const double a_medias = dinero_a_medias(reporte);
    QStringList l;
    l << QStringLiteral("Abonos aplicados completos: %1 ($%2)")
             .arg(cuantas(reporte, "abonos_aplicados"))
             .arg(cifra(completo));
    if (const qsizetype k = cuantas(reporte, "abonos_parciales"))
        l << QStringLiteral("Abonos aplicados a medias: %1 ($%2 de lo que traían)")
                 .arg(k)
                 .arg(cifra(a_medias));
    // The total adds both kinds of payment: $500 applied whole and $120 applied in part are told
    // as 620.
    l << QStringLiteral("Total que entró a la caja: $") + cifra(completo + a_medias);
    l << QStringLiteral("Clientes nuevos: %1").arg(cuantas(reporte, "clientes_nuevos"));
    if (const qsizetype k = cuantas(reporte, "deudas_nuevas")) {
        double total = 0;
        for (const Registro &e : entradas(reporte, "deudas_nuevas"))
            total += n(e, "monto");
        l << QStringLiteral("Deudas capturadas en la calle: %1 ($%2)").arg(k).arg(cifra(total));
    }
    const auto quien = [](const Registro &e) {
        const QString c = t(e, "cliente");
        return c.isEmpty() ? QStringLiteral("sin cliente") : c;
    };
    // Adds a blank line, the title and one line per entry, or nothing at all for an empty list, so
    // no title stands alone. Each call passes its own lambda for the wording of a line.
    const auto bloque = [&](const char *lista, const QString &titulo, auto linea) {
        const std::vector<Registro> es = entradas(reporte, lista);
        if (es.empty())
            return;
        l << QString() << titulo;
        for (const Registro &e : es)
            l << linea(e);
    };
    bloque("clientes_modificados",
           QStringLiteral("Clientes corregidos desde el teléfono: %1")
               .arg(cuantas(reporte, "clientes_modificados")),
           [&](const Registro &e) {
               // The changes are copied only from a real array; a missing member or one of another
               // type leaves the list empty, and the customer's line is still written.
               QList<Registro> cambios;
               if (auto it = e.find("cambios"); it != e.end() && it->is_array())
                   for (const Registro &c : *it)
                       cambios.append(c);
               return QStringLiteral("  · %1 (#%2): %3")
                   .arg(t(e, "nombre"), t(e, "cliente_id"),
                        lineas_de_cambios(cambios));
           });
    bloque("deudas_modificadas",
           QStringLiteral("Deudas corregidas desde el teléfono: %1")
               .arg(cuantas(reporte, "deudas_modificadas")),
           [&](const Registro &e) {
               // The arguments go in one call, which replaces the markers in a single pass: a "%1"
               // typed inside a reason or a name stays as text. Chained calls would take it for a
               // marker.
               return QStringLiteral("  · Deuda anterior #%1 (%2): $%3 → $%4, ahora debe $%5. "
                                     "Motivo: %6")
                   .arg(t(e, "deuda_id"), quien(e), cifra(n(e, "monto_antes")),
                        cifra(n(e, "monto_despues")), cifra(n(e, "saldo_despues")), t(e, "motivo"));
           });
    bloque("abonos_parciales", QStringLiteral("Abonos que no cupieron completos:"),
           [&](const Registro &e) {
               return QStringLiteral("  · %1 (%2): se cobraron $%3 pero solo cabían $%4. Sobran "
                                     "$%5 por devolver o aplicar a otra venta.")
                   .arg(cuenta(e), quien(e), cifra(n(e, "monto_cobrado")),
                        cifra(n(e, "monto_aplicado")), cifra(n(e, "sobrante")));
           });
    bloque("abonos_rechazados", QStringLiteral("Abonos que no se pudieron aplicar:"),
           [&](const Registro &e) {
               return QStringLiteral("  · %1 (%2), $%3: %4")
                   .arg(cuenta(e), quien(e), cifra(n(e, "monto")), t(e, "motivo"));
           });
    bloque("modificaciones_rechazadas",
           QStringLiteral("Correcciones que no se aplicaron (la tienda se quedó como estaba):"),
           [&](const Registro &e) { return QStringLiteral("  · ") + t(e, "motivo"); });
    bloque("clientes_ya_existian",
           QStringLiteral("Clientes que ya estaban dados de alta (no se duplicaron):"),
           [&](const Registro &e) {
               const QString en_app = t(e, "nombre_en_app");
               QString r = QStringLiteral("  · %1 / %2 ya existe como '%3' (#%4)")
                               .arg(en_app.isEmpty() ? QStringLiteral("(sin nombre)") : en_app,
                                    t(e, "telefono"), t(e, "nombre_en_tienda"), t(e, "cliente_id"));
               // The default is true, so an entry that does not carry the flag is taken for an
               // active customer and gets no notice.
               if (!bandera_de(e, "activo", true))
                   r += QStringLiteral(" — está dado de baja, hay que reactivarlo");
               return r;
           });
    if (const qsizetype k = cuantas(reporte, "ya_importadas"))
        l << QString()
          << QStringLiteral("Operaciones que ya se habían importado antes y se ignoraron: %1")
                 .arg(k);
    bloque("invalidas", QStringLiteral("Operaciones con datos incorrectos:"),
           [&](const Registro &e) { return QStringLiteral("  · ") + t(e, "motivo"); });
    return l.join(QLatin1Char('\n'));
}

// Tells the user that a whole file had been imported before. Without a last date the first
// sentence simply ends in a full stop.
QString texto_ya_importado(const Registro &info)
{
    const QString ultima = t(info, "ultima_fecha");
    const qint64 cuantas_ops = entero_de(info, "operaciones");
    QStringList l;
    l << QStringLiteral("Este archivo ya se había importado") +
             (ultima.isEmpty() ? QStringLiteral(".")
                               : QStringLiteral(" el ") + ultima + QLatin1Char('.'));
    l << QString();
    // The parentheses keep the shared ending outside the choice, so it follows both forms. One
    // operation takes the singular; any other count, zero included, takes the plural.
    l << (cuantas_ops == 1 ? QStringLiteral("La operación que trae ya estaba registrada")
                           : QStringLiteral("Las %1 operaciones que trae ya estaban registradas")
                                 .arg(cuantas_ops)) +
             QStringLiteral(", así que no se aplicó nada de nuevo: nadie quedó cobrado dos veces.");
    l << QString();
    l << QStringLiteral("Si esperabas cobros nuevos, lo más probable es que hayas tomado el "
                        "archivo de la entrega anterior. Genera uno nuevo en el teléfono y "
                        "guárdalo con otro nombre para no confundirlos.");
    return l.join(QLatin1Char('\n'));
}


} // namespace sincronizacion
