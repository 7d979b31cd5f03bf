/*
 * Takes in the tray of operations a phone sends and answers each with an acknowledgement.
 * aplicar_bandeja reads the phone's name and the user once, then passes the operations in order to
 * _aplicar_una, which checks the identifier, looks it up in the log, finds the handler for the
 * kind and runs it in one transaction with its log row. That log is the shared state: it answers
 * repeats, and _resolver uses it to turn an earlier operation's uuid into a record number. The
 * other functions are readers, the field merge and texts for the handlers.
 */
#include "red/movil.h"
#include "red/operaciones_movil.h"

#include "database/database.h"
#include "database/utilidades.h"
#include "nucleo/errores.h"
#include "nucleo/numeros.h"
#include "nucleo/unidades.h"

namespace movil {

namespace {

const QString NO_ES_BANDEJA = QStringLiteral("Lo que llegó no es una bandeja de %1.");
const QString SIN_UUID = QStringLiteral("La operación llegó sin su identificador.");
const QString NO_SABE = QStringLiteral("La computadora no sabe hacer «%1». Hay que actualizar el sistema.");
const QString NOMBRA_ALGO_QUE_NO_ESTA = QStringLiteral("Lo que nombra ya no está en la computadora.");
const QString INCOMPLETA = QStringLiteral("La operación llegó incompleta.");

QString con_mayuscula(const QString &texto)
{
    return texto.isEmpty() ? texto : texto.left(1).toUpper() + texto.mid(1);
}

QString tipo_cortado(const json &op)
{
    const QString tipo = _cortar(_texto_de(op, "tipo"), 40);
    return tipo.isEmpty() ? QStringLiteral("?") : tipo;
}

// Must run after the refused work has been undone, outside its transaction, or the row would
// vanish with it. Once logged, the same uuid sent again gets this refusal and its handler does not
// run.
void anotar_rechazo(Database &db, const QString &uuid, const QString &tipo, const QString &mensaje,
                    const QString &telefono)
{
    db.anotar_movil_operacion(uuid, tipo, RECHAZADA, QString(), std::nullopt, mensaje,
                              telefono.isEmpty() ? QString() : telefono);
}

} // namespace

// The table is built on the first call, and C++ runs that initialization once even with several
// threads. Later calls return the same map.
std::map<QString, Aplicador> &_APLICADORES()
{
    static std::map<QString, Aplicador> aplicadores = [] {
        std::map<QString, Aplicador> tabla;
        _poner_aplicadores(tabla);
        return tabla;
    }();
    return aplicadores;
}

// The template has to store a result, so the work is wrapped to return a 0 that is thrown away.
// The explicit <int> picks the template; without it the call could come back to this overload.
void _en_una_transaccion(Database &db, const std::function<void()> &trabajo)
{
    _en_una_transaccion<int>(db, [&] {
        trabajo();
        return 0;
    });
}

// Counts code points, not UTF-16 units, so an emoji made of two QChars counts as one and is not
// split: with n = 2, an emoji followed by "ab" keeps the emoji and "a".
QString _cortar(const QString &texto, int n)
{
    const QList<uint> puntos = texto.toUcs4();
    if (puntos.size() <= n)
        return texto;
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(puntos.constData()), n);
}

QString _texto(const json &valor)
{
    return texto_del_valor(valor, QStringLiteral(""), OtroValor::SuJson).trimmed();
}

QString _texto_de(const json &datos, const char *clave)
{
    return _texto(miembro_o_nulo(datos, clave));
}

QString _unidad_enviada(const json &valor)
{
    return texto_del_valor(valor, QString(unidades::PIEZA), OtroValor::SuJson);
}

// Keeps only 0 to 9, so "+1 (55) 12-34" becomes "1551234"; digits of other scripts are dropped as
// well.
QString _solo_digitos(const json &valor)
{
    QString digitos;
    for (const QChar c : _texto(valor))
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digitos.append(c);
    return digitos;
}

// The reference points into op, so it is valid only while op lives unchanged.
const json &_datos(const json &op)
{
    if (!op.is_object() || !op.contains("datos") || !op["datos"].is_object())
        throw ErrorValidacion(QStringLiteral("La operación llegó sin sus datos."));
    return op["datos"];
}

qint64 _entero(const json &valor, const QString &que)
{
    if (const std::optional<qint64> n = entero_del_valor(valor))
        return *n;
    throw ErrorValidacion(QStringLiteral("Falta %1.").arg(que));
}

// A reference names a record by the computer's own id or, if the phone created it and has no id
// yet, by the uuid of the operation that created it. An id is returned without checking that the
// record exists, so the caller must load it and handle its absence.
qint64 _resolver(Database &db, const json &ref, const QString &que)
{
    const QString falta = QStringLiteral("Falta decir cuál es %1.").arg(que);
    if (!ref.is_object())
        throw ErrorValidacion(falta);
    const std::optional<QString> id_en_texto = texto_json_de(ref, "id");
    // An empty id counts as absent and lets the uuid decide. Any other id that _entero cannot read
    // throws, and the uuid is not tried.
    if (!es_nulo_en(ref, "id") && !(id_en_texto && id_en_texto->isEmpty()))
        return _entero(ref["id"], que);
    if (const std::optional<QString> uuid = texto_json_de(ref, "uuid"); uuid && !uuid->isEmpty()) {
        const auto fila = db.movil_operacion(*uuid);
        // The creating operation has to be processed before the one that names it, which is why
        // the order within the tray matters.
        if (!fila)
            throw ErrorValidacion(
                QStringLiteral("%1 todavía no llega a la computadora.").arg(con_mayuscula(que)));
        const QString resultado = fila->texto(QStringLiteral("resultado"));
        const QVariant id = (*fila)[QStringLiteral("entidad_id")];
        if ((resultado != APLICADA && resultado != CON_AVISO) || id.isNull())
            throw ErrorValidacion(QStringLiteral("%1 no se pudo registrar, y esto dependía de eso.")
                                      .arg(con_mayuscula(que)));
        return id.toLongLong();
    }
    throw ErrorValidacion(falta);
}

// Canonical text for comparing values of different JSON types. Numbers go through double, so 5 and
// 5.0 both give "5.0", and true gives "1.0"; null gives the same as an empty or blank string. The
// string "5" stays "5" and so differs from the number 5.
QString _normal(const json &valor)
{
    if (valor.is_null())
        return QStringLiteral("");
    if (valor.is_boolean())
        return de_std(json(valor.get<bool>() ? 1.0 : 0.0).dump());
    if (valor.is_number())
        return de_std(json(valor.get<double>()).dump());
    if (valor.is_string())
        return de_std(valor.get<std::string>()).trimmed();
    return de_std(valor.dump()).trimmed();
}

bool _igual(const json &a, const json &b)
{
    return _normal(a) == _normal(b);
}

// Three-way merge of the computer's value, the phone's new one and the one the phone saw before
// editing. If the phone saw 10 and sends 12, a computer still at 10 takes 12; a computer now at 11
// keeps 11 and the field is listed as a conflict. If both already agree there is no conflict, and
// a field missing from antes is taken from the phone. The result holds a key for each name in
// campos, null when the computer has no value.
Fusion _fusionar(const json &actual, const json &nuevo, const json &antes, const QStringList &campos)
{
    const json vio = antes.is_object() ? antes : json::object();
    Fusion f{json::object(), {}};
    for (const QString &campo : campos) {
        const std::string k = a_std(campo);
        const json computadora = actual.is_object() && actual.contains(k) ? actual[k] : json();
        if (!nuevo.is_object() || !nuevo.contains(k) || _igual(nuevo[k], computadora)) {
            f.campos[k] = computadora;
        } else if (!vio.contains(k) || _igual(vio[k], computadora)) {
            f.campos[k] = nuevo[k];
        } else {
            f.campos[k] = computadora;
            f.conflictos.append(campo);
        }
    }
    return f;
}

// Joins the names as a Spanish list, such as "el nombre, el precio y el color"; a field without an
// entry appears under its key. Call it with at least one conflict, or the sentence has a gap.
QString _aviso_de_conflictos(const QStringList &conflictos)
{
    static const std::map<QString, QString> NOMBRE_DEL_CAMPO = {
        {QStringLiteral("nombre"), QStringLiteral("el nombre")},
        {QStringLiteral("telefono"), QStringLiteral("el teléfono")},
        {QStringLiteral("correo"), QStringLiteral("el correo")},
        {QStringLiteral("direccion"), QStringLiteral("la dirección")},
        {QStringLiteral("marca"), QStringLiteral("la marca")},
        {QStringLiteral("categoria"), QStringLiteral("la categoría")},
        {QStringLiteral("precio_venta"), QStringLiteral("el precio")},
        {QStringLiteral("stock_minimo"), QStringLiteral("el mínimo")},
        {QStringLiteral("por_empaque"), QStringLiteral("lo que trae la caja")},
        {QStringLiteral("talla"), QStringLiteral("la medida")},
        {QStringLiteral("color"), QStringLiteral("el color")},
        {QStringLiteral("caduca"), QStringLiteral("la caducidad")},
    };
    QStringList palabras;
    for (const QString &c : conflictos) {
        const auto it = NOMBRE_DEL_CAMPO.find(c);
        palabras.append(it == NOMBRE_DEL_CAMPO.end() ? c : it->second);
    }
    QString lista;
    if (palabras.size() == 1)
        lista = palabras.first();
    else if (palabras.size() > 1)
        lista = palabras.mid(0, palabras.size() - 1).join(QStringLiteral(", "))
                + QStringLiteral(" y ") + palabras.last();
    return QStringLiteral("En la computadora cambiaron %1 mientras tanto; se quedó lo de la "
                          "computadora.")
        .arg(lista);
}

QString _de_la_app(const QString &telefono)
{
    return telefono.isEmpty() ? NOMBRE_APP : QStringLiteral("%1 (%2)").arg(NOMBRE_APP, telefono);
}

QString _texto_articulo(const json &variante)
{
    const QString nombre =
        _texto_de(variante, miembro_de(variante, "nombre_producto") ? "nombre_producto" : "nombre");
    const Registro r = variante;
    return utilidades::nombre_con_variante(nombre, utilidades::descripcion_de_variante(r));
}

json _acuse(const QString &uuid, const QString &resultado, std::optional<qint64> entidad_id,
            const QString &mensaje, const QString &texto, bool repetida)
{
    json a = json::object();
    a["uuid"] = a_std(uuid);
    a["resultado"] = a_std(resultado);
    a["id"] = entidad_id ? json(*entidad_id) : json();
    a["mensaje"] = a_std(mensaje);
    if (!texto.isEmpty())
        a["texto"] = a_std(texto);
    if (repetida)
        a["repetida"] = true;
    return a;
}

// Returns the name only on an exact, case-sensitive match. An empty result does not refuse the
// operation: it goes ahead without a signature.
QString _usuario_valido(Database &db, const json &usuario)
{
    const QString nombre = _cortar(_texto(usuario), 80);
    if (nombre.isEmpty())
        return {};
    // Only an active employee signs: a deactivated one's name is no signature.
    for (const Fila &e : db.listar_empleados_activos())
        if (e.texto(QStringLiteral("usuario")) == nombre)
            return nombre;
    return {};
}

// An unusable identifier and a sale waiting for a shift leave no log row, so that sale can be sent
// again under the same uuid. Other outcomes are logged and final. An exception not caught here
// stops the tray, but operations already committed stay, and a resend finds them in the log.
json _aplicar_una(Database &db, const json &op, const QString &telefono, const QString &usuario)
{
    // 1. A usable identifier.
    const std::optional<QString> uuid_enviado = texto_json_de(op, "uuid");
    const bool con_uuid = uuid_enviado.has_value();
    const QString uuid = uuid_enviado.value_or(QString());
    // Length in code points, from 8 to 64 inclusive.
    const int largo = int(uuid.toUcs4().size());
    if (!con_uuid || largo < 8 || largo > 64)
        return _acuse(con_uuid ? uuid : QString(), INVALIDA, std::nullopt, SIN_UUID);

    // 2. Already processed: answered from the log.
    if (const auto fila = db.movil_operacion(uuid)) {
        // A null must be told apart first, since toLongLong would turn it into 0 and look like a
        // record number.
        const QVariant id = (*fila)[QStringLiteral("entidad_id")];
        return _acuse(uuid, fila->texto(QStringLiteral("resultado")),
                      id.isNull() ? std::nullopt : std::optional<qint64>(id.toLongLong()),
                      fila->texto(QStringLiteral("mensaje"), QStringLiteral("")), QString(), true);
    }

    // 3. A kind this computer does not know.
    const QString tipo_enviado = texto_json_de(op, "tipo").value_or(QString());
    // The lookup uses the kind as sent; the version cut to 40 characters serves only the log and
    // the message.
    const auto aplicador = _APLICADORES().find(tipo_enviado);
    if (aplicador == _APLICADORES().end()) {
        const QString tipo = tipo_cortado(op);
        const QString mensaje = NO_SABE.arg(tipo == QLatin1String("?") ? QString() : tipo);
        db.anotar_movil_operacion(uuid, tipo, INVALIDA, QString(), std::nullopt, mensaje,
                                  telefono.isEmpty() ? QString() : telefono);
        return _acuse(uuid, INVALIDA, std::nullopt, mensaje);
    }

    // 4. A sale waits on the phone while no shift is open.
    if (tipo_enviado == OP_VENTA && !db.turno_abierto())
        return _acuse(uuid, EN_ESPERA, std::nullopt, MENSAJE_SIN_TURNO);

    // 5-6. The work and its log row in one transaction; refusals leave only their row.
    try {
        // If the work could commit without its log row, a phone that resends the operation would
        // have it applied twice.
        return _en_una_transaccion<json>(db, [&] {
            // The handler takes the user before the phone, the reverse of this function's
            // parameters. Both are QString, so the compiler would not notice a swap.
            const Hecho hecho = aplicador->second(db, op, usuario, telefono);
            const QString resultado = hecho.avisos.isEmpty() ? APLICADA : CON_AVISO;
            const QString mensaje = hecho.avisos.join(QLatin1Char(' '));
            QString detalle;
            if (!hecho.texto.isEmpty())
                detalle = (telefono.isEmpty()
                               ? QStringLiteral("Desde un teléfono: ")
                               : QStringLiteral("Desde el teléfono de %1: ").arg(telefono))
                          + hecho.texto;
            db.anotar_movil_operacion(uuid, tipo_enviado, resultado, hecho.entidad, hecho.entidad_id,
                                      mensaje, telefono.isEmpty() ? QString() : telefono, detalle,
                                      usuario.isEmpty() ? QString() : usuario);
            return _acuse(uuid, resultado, hecho.entidad_id, mensaje, hecho.texto);
        });
    } catch (const ErrorValidacion &e) {
        anotar_rechazo(db, uuid, tipo_enviado, e.mensaje(), telefono);
        return _acuse(uuid, RECHAZADA, std::nullopt, e.mensaje());
    } catch (const ErrorBaseDatos &e) {
        // Only foreign-key and uniqueness failures are blamed on the operation. Other database
        // errors are rethrown without a log row, so the operation does not count as processed.
        if (!e.es_llave_foranea() && !e.es_unicidad())
            throw;
        anotar_rechazo(db, uuid, tipo_enviado, NOMBRA_ALGO_QUE_NO_ESTA, telefono);
        return _acuse(uuid, RECHAZADA, std::nullopt, NOMBRA_ALGO_QUE_NO_ESTA);
    } catch (const json::exception &) {
        anotar_rechazo(db, uuid, tipo_enviado, INCOMPLETA, telefono);
        return _acuse(uuid, RECHAZADA, std::nullopt, INCOMPLETA);
    }
}

// Counts by outcome in the fixed order of ORDEN, for example "2 aplicadas, 1 rechazada". Repeats
// are skipped, so a tray holding nothing else gives "nada nuevo".
QString resumen(const json &procesadas)
{
    struct Palabras
    {
        QString resultado, singular, plural;
    };
    static const QList<Palabras> ORDEN = {
        {APLICADA, QStringLiteral("aplicada"), QStringLiteral("aplicadas")},
        {CON_AVISO, QStringLiteral("con aviso"), QStringLiteral("con aviso")},
        {RECHAZADA, QStringLiteral("rechazada"), QStringLiteral("rechazadas")},
        {INVALIDA, QStringLiteral("inválida"), QStringLiteral("inválidas")},
        {EN_ESPERA, QStringLiteral("en espera"), QStringLiteral("en espera")},
    };
    QStringList partes;
    for (const auto &p : ORDEN) {
        int n = 0;
        for (const auto &a : procesadas)
            if (!(a.contains("repetida") && a["repetida"] == true) &&
                texto_de(a, "resultado") == p.resultado)
                ++n;
        if (n > 0)
            partes.append(QStringLiteral("%1 %2").arg(n).arg(n == 1 ? p.singular : p.plural));
    }
    return partes.isEmpty() ? QStringLiteral("nada nuevo") : partes.join(QStringLiteral(", "));
}

// True when at least one operation was newly applied, with or without warnings; refusals and
// repeats do not count.
bool hubo_cambios(const json &respuesta)
{
    if (!respuesta.is_object() || !respuesta.contains("procesadas"))
        return false;
    for (const auto &a : respuesta["procesadas"]) {
        const bool repetida = a.contains("repetida") && a["repetida"] == true;
        const QString r = texto_de(a, "resultado");
        if (!repetida && (r == APLICADA || r == CON_AVISO))
            return true;
    }
    return false;
}

// The tray as a whole is not atomic: each operation has its own transaction, so a refused one
// leaves its neighbours applied. A malformed tray throws before any operation is touched.
json aplicar_bandeja(Database &db, const json &datos)
{
    if (!datos.is_object() || !datos.contains("operaciones") || !datos["operaciones"].is_array())
        throw ErrorValidacion(NO_ES_BANDEJA.arg(NOMBRE_APP));
    const QString telefono = _cortar(_texto_de(datos, "telefono"), 80);
    const QString usuario = _usuario_valido(db, miembro_o_nulo(datos, "usuario"));
    json procesadas = json::array();
    for (const auto &op : datos["operaciones"])
        procesadas.push_back(_aplicar_una(db, op, telefono, usuario));
    json respuesta = json::object();
    respuesta["procesadas"] = procesadas;
    respuesta["resumen"] = a_std(resumen(procesadas));
    return respuesta;
}

} // namespace movil
