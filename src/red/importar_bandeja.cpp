// The collections tray import: each operation applied once, in order, with its record.
#include "red/importar_bandeja.h"

#include "red/bandeja/importacion.h"
#include "red/bandeja/reporte.h"
#include "nucleo/errores.h"

#include <algorithm>
#include <vector>

namespace sincronizacion {

using namespace bandeja;

namespace {

// The static lives for the whole program, so importar_bandeja can bind a const reference to it
// when an operation has no usable `datos`, with no copy and nothing left dangling.
const json &vacio()
{
    static const json v = json::object();
    return v;
}

// The name of a JSON value's kind, for an operation that is not an object.
QString clase_de(const json &v)
{
    return QString::fromLatin1(v.type_name());
}

// A null QString means the member is missing or is not text. The import uses isNull to leave
// `uuid` out of an invalid entry, and isEmpty to refuse an operation that cannot be told apart
// from another.
QString uuid_de(const json &op)
{
    const json *u = miembro_de(op, "uuid");
    return u && u->is_string() ? de_std(u->get<std::string>()) : QString();
}

} // namespace

Registro acuse_de_la_operacion(const Fila &fila)
{
    Registro acuse = Registro::object();
    acuse["uuid"] = a_std(fila.texto(QStringLiteral("uuid")));
    acuse["resultado"] = a_std(fila.texto(QStringLiteral("resultado")));
    // A row with NULL leaves the member out of the acknowledgement instead of sending 0, which
    // would read as a real id.
    if (!fila.es_nulo(QStringLiteral("entidad_id")))
        acuse["entidad_id"] = fila.entero(QStringLiteral("entidad_id"));
    return acuse;
}

// Works in two passes: the first sets aside unknown kinds and sorts the rest, the second applies
// each operation in a write group of its own. A run cut short can therefore be sent again:
// operations already recorded land in `ya_importadas`, and the remaining ones are applied.
Registro importar_bandeja(Database &db, const nlohmann::json &datos,
                          const QString &empleado_usuario)
{
    const QString aparato = texto_tal_cual_de(datos, "aparato").trimmed();
    Registro reporte = Registro::object();
    reporte["origen"] = a_std(aparato.isEmpty() ? QStringLiteral("app de cobranza") : aparato);
    reporte["generado"] = a_std(texto_tal_cual_de(datos, "corte"));
    // The lists exist from the start, so a kind of outcome that did not occur shows as an empty
    // array and not as a missing member.
    for (const char *l : LISTAS)
        reporte[l] = Registro::array();

    // Checked before the database is touched: a file without the list is refused whole, while a
    // bad operation inside the list only costs its own entry.
    const json *operaciones = miembro_de(datos, "operaciones");
    if (!operaciones || !operaciones->is_array())
        throw ErrorValidacion(QStringLiteral("El archivo no trae la lista de operaciones."));

    // Grouped by kind, each group by (fecha, uuid); one without a date goes last.
    struct EnOrden
    {
        int grupo;
        QString fecha;
        QString uuid;
        const json *op;
    };
    // The entries point into `datos` instead of copying the operations, so `datos` must stay alive
    // and unchanged until the second loop ends.
    std::vector<EnOrden> orden;
    for (const json &op : *operaciones) {
        const QString tipo = op.is_object() ? texto_tal_cual_de(op, "tipo") : QString();
        const TipoDeOperacion *clase = op.is_object() ? tipo_de_operacion(tipo) : nullptr;
        // An unknown kind is reported but not recorded in the database, so the same operation is
        // examined afresh if the tray comes again.
        if (!clase) {
            Registro e = Registro::object();
            const QString uuid = uuid_de(op);
            if (!uuid.isNull())
                e["uuid"] = a_std(uuid);
            e["motivo"] = a_std(QStringLiteral("Tipo de operación desconocido: ") +
                                (op.is_object() ? tipo : clase_de(op)));
            reporte["invalidas"].push_back(e);
            continue;
        }
        // The position in TIPOS_DE_OPERACION is the group, so the order of that table is the order
        // in which kinds are applied. The subtraction needs a pointer into that very array.
        const int grupo = int(clase - TIPOS_DE_OPERACION.data());
        const json *f = miembro_de(op, "fecha");
        // Dates are compared as text, and this filler sorts after a date such as 2024-05-01. It
        // serves the sorting alone: the date recorded later is read again from the operation.
        const QString fecha = f && f->is_string() && !f->get<std::string>().empty()
                                  ? de_std(f->get<std::string>())
                                  : QStringLiteral("9999-99-99");
        orden.push_back({grupo, fecha, uuid_de(op), &op});
    }
    // Stable, so operations equal in group, date and uuid keep the order of the file. If a tray
    // holds the same payment twice, the first copy is applied and the second finds its record and
    // goes to `ya_importadas`.
    std::stable_sort(orden.begin(), orden.end(), [](const EnOrden &a, const EnOrden &b) {
        if (a.grupo != b.grupo)
            return a.grupo < b.grupo;
        if (a.fecha != b.fecha)
            return a.fecha < b.fecha;
        return a.uuid < b.uuid;
    });

    Importacion importacion{db, empleado_usuario, aparato, {}};
    for (const EnOrden &o : orden) {
        const json &op = *o.op;
        const TipoDeOperacion &clase = TIPOS_DE_OPERACION[size_t(o.grupo)];
        const QString tipo = QString::fromLatin1(clase.tipo);
        // An empty identifier can no more tell two operations apart than a missing one.
        if (o.uuid.isEmpty()) {
            Registro e = Registro::object();
            e["motivo"] = "La operación no trae identificador (uuid); no se puede garantizar que "
                          "no se aplique dos veces.";
            reporte["invalidas"].push_back(e);
            continue;
        }
        const QString fecha_op = texto_tal_cual_de(op, "fecha");

        Desenlace fin;
        {
            // The write lock is taken before anything is read, and the operation's writes and
            // its record commit together: a tray sent again finds either both or neither.
            EscrituraAgrupada grupo(db);
            // An operation recorded as `invalida` passes this check and is tried again, since what
            // made it invalid may have changed in the shop. Another recorded result ends the
            // matter here, with the details of the first time copied to the report.
            if (const auto ya = db.sync_operacion(o.uuid);
                ya && ya->texto(QStringLiteral("resultado")) != QLatin1String("invalida")) {
                Registro e = Registro::object();
                e["uuid"] = a_std(o.uuid);
                e["tipo"] = a_std(ya->texto(QStringLiteral("tipo")));
                e["resultado"] = a_std(ya->texto(QStringLiteral("resultado")));
                e["fecha_aplicada"] = a_std(ya->texto(QStringLiteral("fecha_aplicada")));
                e["detalle"] = a_std(ya->texto(QStringLiteral("detalle")));
                reporte["ya_importadas"].push_back(e);
                grupo.commit();
                continue;
            }
            const json *datos_p = miembro_de(op, "datos");
            const json &datos_op = datos_p && datos_p->is_object() ? *datos_p : vacio();
            // The table entry supplies the function for this kind. It reports through `fin`,
            // declared outside the block because the refusal record and the report need it after
            // the group has closed.
            fin = clase.aplicar(importacion, Operacion{o.uuid, datos_op, fecha_op});
            if (fin.escribio) {
                db.sync_marcar_operacion(o.uuid, tipo, fecha_op, fin.resultado, fin.detalle,
                                         fin.entidad_id);
                grupo.commit();
            }
        }
        // A refusal wrote nothing (what a refused store operation began was rolled back with
        // the group): only its record goes in.
        if (!fin.escribio) {
            EscrituraAgrupada grupo(db);
            db.sync_marcar_operacion(o.uuid, tipo, fecha_op, fin.resultado, fin.detalle,
                                     fin.entidad_id);
            grupo.commit();
        }
        // Later operations receive the same `importacion`, so they can find the shop's id of a
        // debt captured earlier in this run by the identifier the app gave it.
        if (tipo == QLatin1String("deuda_nueva") && fin.resultado == QLatin1String("aplicada") &&
            fin.entidad_id)
            importacion.capturas.insert(o.uuid, *fin.entidad_id);
        // An outcome with no list is still recorded in the database; it just adds no entry to the
        // report.
        if (fin.lista)
            reporte[fin.lista].push_back(fin.entrada);
    }

    // One audit entry sums up the whole run, after the operations have been committed one by one.
    // An exception before this point leaves those operations in place but no entry here. The
    // amount adds the money of complete and partial payments.
    db.registrar_auditoria(
        empleado_usuario, QStringLiteral("IMPORTAR_COBRANZA_APP"), QStringLiteral("sincronizacion"),
        std::nullopt,
        QStringLiteral("Abonos aplicados: %1 ($%2) | parciales: %3 | rechazados: %4 | clientes "
                       "nuevos: %5 | deudas capturadas: %6 | clientes corregidos: %7 | deudas "
                       "corregidas: %8 | correcciones rechazadas: %9")
                .arg(cuantas(reporte, "abonos_aplicados"))
                .arg(cifra(dinero_completo(reporte) + dinero_a_medias(reporte)))
                .arg(cuantas(reporte, "abonos_parciales"))
                .arg(cuantas(reporte, "abonos_rechazados"))
                .arg(cuantas(reporte, "clientes_nuevos"))
                .arg(cuantas(reporte, "deudas_nuevas"))
                .arg(cuantas(reporte, "clientes_modificados"))
                .arg(cuantas(reporte, "deudas_modificadas"))
                .arg(cuantas(reporte, "modificaciones_rechazadas")) +
            QStringLiteral(" | ya existían: %1 | repetidas: %2 | inválidas: %3")
                .arg(cuantas(reporte, "clientes_ya_existian"))
                .arg(cuantas(reporte, "ya_importadas"))
                .arg(cuantas(reporte, "invalidas")));
    return reporte;
}

// Only reads. It answers with the summary when each operation has a known kind, an identifier and
// a record other than `invalida`; one that fails the test gives nullopt, which means the file
// still has work to import.
std::optional<Registro> ya_se_importo_completo(Database &db, const nlohmann::json &datos)
{
    const json *operaciones = miembro_de(datos, "operaciones");
    if (!operaciones || !operaciones->is_array() || operaciones->empty())
        return std::nullopt;
    QStringList uuids;
    for (const json &op : *operaciones) {
        if (!op.is_object() || !tipo_de_operacion(texto_tal_cual_de(op, "tipo")))
            return std::nullopt;
        const QString uuid = uuid_de(op);
        if (uuid.isEmpty())
            return std::nullopt;
        uuids << uuid;
    }
    // Kept as text and compared as text, so the earliest and latest come out right for dates
    // written year first. Empty ones are skipped, and both stay empty if no record has a date.
    QString primera, ultima;
    for (const QString &uuid : uuids) {
        // One recorded as invalid is tried again by the import: such a file is not done yet.
        const auto fila = db.sync_operacion(uuid);
        if (!fila || fila->texto(QStringLiteral("resultado")) == QLatin1String("invalida"))
            return std::nullopt;
        const QString f = fila->texto(QStringLiteral("fecha_aplicada"));
        if (f.isEmpty())
            continue;
        if (primera.isEmpty() || f < primera)
            primera = f;
        if (ultima.isEmpty() || f > ultima)
            ultima = f;
    }
    Registro info = Registro::object();
    // Counts the entries of the file, so an identifier that appears twice counts as two.
    info["operaciones"] = qint64(operaciones->size());
    info["primera_fecha"] = a_std(primera);
    info["ultima_fecha"] = a_std(ultima);
    return info;
}

} // namespace sincronizacion
