// Customers: the phone-country rule, the duplicate rule, deactivation and reactivation, and the
// contact corrections that arrive from the collections app.
#include "database/database.h"

#include <cmath>

#include <QStringList>

namespace {

// The leading space lets this be appended straight after a WHERE clause. NOCASE folds only ASCII
// letters, so "ana" and "Ana" sort together, while a name starting with "Á" comes after those
// starting with "Z". The id settles ties, so namesakes keep the same order from one query to the
// next.
const QString ORDEN_CLIENTES = QStringLiteral(" ORDER BY nombre COLLATE NOCASE, id");

// Ten characters, every one an ASCII digit (the number without country code).
bool son_diez_digitos(const QString &telefono)
{
    // Nothing is trimmed here, so callers must pass trimmed text: " 0123456789" has eleven
    // characters and is refused.
    if (telefono.size() != 10)
        return false;
    // The range is spelled out because QChar::isDigit would also accept the decimal digits of
    // other scripts.
    for (QChar c : telefono)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// Trimmed text, or NULL when nothing is left.
QVariant nulo_si_vacio(const QString &texto)
{
    const QString t = texto.trimmed();
    return t.isEmpty() ? QVariant() : QVariant(t);
}

QString pais_desconocido(const QString &pais)
{
    return QStringLiteral("No se conoce el país del teléfono: '%1'.").arg(pais);
}

// The stored country of a customer: trimmed, upper-cased, Mexico when there is none.
QString pais_guardado(const Fila &cliente)
{
    // The stored value is not checked against PAISES_TELEFONO: an unlisted country comes back as
    // it is, and only an empty one is replaced.
    const QString p = cliente.texto("telefono_pais").trimmed().toUpper();
    return p.isEmpty() ? QString::fromLatin1(PAIS_TELEFONO_POR_OMISION) : p;
}

// Makes a cleared or newly filled field readable in the audit text, as in "Calle 1 → (vacío)".
QString o_vacio(const QString &texto)
{
    return texto.isEmpty() ? QStringLiteral("(vacío)") : texto;
}

// The checks that creating and editing share, in the order the refusals are given; the country
// only when `pais` is given. Returns the normalised country, or a null text when none was given.
QString validar_cliente(const QString &nombre, const QString &telefono, const QString *pais,
                        bool tiene_tarjeta, const QString &numero_tarjeta, double limite_credito)
{
    // Name, phone and card number must arrive already trimmed. The tests below use isEmpty(), so a
    // name made of blanks would otherwise pass.
    if (nombre.isEmpty())
        throw ErrorValidacion(QStringLiteral("El nombre del cliente es obligatorio."));
    if (telefono.isEmpty())
        throw ErrorValidacion(QStringLiteral("El teléfono del cliente es obligatorio."));
    if (!son_diez_digitos(telefono))
        throw ErrorValidacion(QStringLiteral("El teléfono debe tener exactamente 10 dígitos."));
    // Stays null unless a country is given and found, which is how the caller can tell "not given"
    // from a real key.
    QString normalizado;
    if (pais) {
        const auto valido = pais_telefono_valido(*pais);
        if (!valido)
            throw ErrorValidacion(pais_desconocido(*pais));
        normalizado = *valido;
    }
    // The card number is required only when the flag is set. With the flag off, a number that was
    // passed anyway is accepted and later stored.
    if (tiene_tarjeta && numero_tarjeta.isEmpty())
        throw ErrorValidacion(QStringLiteral("Debes leer la tarjeta del cliente."));
    // Written as a negated >= because every comparison with NaN is false: `limite_credito < 0`
    // would let NaN through. The isfinite test then stops positive infinity. Zero is a valid
    // limit.
    if (!(limite_credito >= 0) || !std::isfinite(limite_credito))
        throw ErrorValidacion(QStringLiteral("El límite de crédito no puede ser negativo."));
    return normalizado;
}

} // namespace

// Returns the key in the form to be stored, trimmed and upper-cased, so " us " is looked up as
// "US". The result is empty when PAISES_TELEFONO has no exact match.
std::optional<QString> pais_telefono_valido(const QString &pais)
{
    const QString clave = pais.trimmed().toUpper();
    for (const PaisTelefono &p : PAISES_TELEFONO)
        if (clave == QLatin1String(p.clave))
            return clave;
    return std::nullopt;
}

Filas Database::listar_clientes()
{
    return conn->consultar(QStringLiteral("SELECT * FROM clientes WHERE activo = 1") +
                           ORDEN_CLIENTES);
}

Filas Database::buscar_clientes(const QString &texto)
{
    // The wildcards on both sides find the text anywhere in the name, phone or e-mail. Blank input
    // gives "%%", which matches any non-null value, so an empty search box lists the active
    // customers that have at least one of the three.
    const QString patron = QLatin1Char('%') + texto.trimmed() + QLatin1Char('%');
    return conn->consultar(
        QStringLiteral("SELECT * FROM clientes WHERE activo = 1 AND (nombre LIKE ? "
                       "OR telefono LIKE ? OR correo LIKE ?)") +
            ORDEN_CLIENTES,
        {patron, patron, patron});
}

// Does not filter on activo, unlike the lists, so deactivated customers are found too.
// reactivar_cliente depends on this, and callers that need an active customer must test the column
// themselves.
std::optional<Fila> Database::obtener_cliente(qint64 cliente_id)
{
    return conn->uno(QStringLiteral("SELECT * FROM clientes WHERE id = ?"), {cliente_id});
}

std::optional<Fila> Database::cliente_por_telefono(const QString &telefono)
{
    const QString t = telefono.trimmed();
    // Without this exit, a blank search would return some customer whose stored phone is empty.
    if (t.isEmpty())
        return std::nullopt;
    // When several customers share the phone, an active one is preferred over a deactivated one,
    // then the lowest id.
    return conn->uno(QStringLiteral("SELECT * FROM clientes WHERE telefono = ? "
                                    "ORDER BY activo DESC, id LIMIT 1"),
                     {t});
}

// Rows are compared in C++ because names are matched by the key from _clave_de_nombre, not by
// their stored text. An empty name or phone switches off its own test, which the edit methods use
// to search only for what changed. The answer holds until the write only if the caller already has
// the write lock.
std::optional<Fila> Database::cliente_duplicado(const QString &nombre, const QString &telefono,
                                                std::optional<qint64> excluir_id)
{
    // Deactivated customers count too: a returning customer is reactivated, not created again.
    Filas todos =
        conn->consultar(QStringLiteral("SELECT * FROM clientes ORDER BY activo DESC, id"));
    // When editing, the customer's own row must go, or it would be reported as a duplicate of
    // itself.
    if (excluir_id) {
        todos.removeIf([&](const Fila &f) { return f.entero("id") == *excluir_id; });
    }
    const QString tel = telefono.trimmed();
    // The phone is tried over all rows before any name. A deactivated customer with the same phone
    // therefore wins over an active one with the same name; within each pass, active rows come
    // first.
    if (!tel.isEmpty()) {
        for (const Fila &f : todos)
            if (f.texto("telefono").trimmed() == tel)
                return f;
    }
    const QString clave = _clave_de_nombre(nombre);
    // A name with an empty key must not match other rows whose key is also empty.
    if (!clave.isEmpty()) {
        for (const Fila &f : todos)
            if (_clave_de_nombre(f.texto("nombre")) == clave)
                return f;
    }
    return std::nullopt;
}

QString Database::_quejarse_del_duplicado(const Fila &repetido, const QString &nombre,
                                          const QString &telefono)
{
    Q_UNUSED(nombre);
    const QString tel = telefono.trimmed();
    // The reason is worked out again from the phone, so callers must pass the same phone they
    // searched with. An empty one always gives the "same name" wording.
    const bool por_telefono = !tel.isEmpty() && repetido.texto("telefono").trimmed() == tel;
    const QString baja =
        repetido.entero("activo", 1) == 0
            ? QStringLiteral(" Está dado de baja: reactívalo desde Clientes en vez "
                             "de crear otro.")
            : QString();
    // The multi-argument arg() fills all the places in one pass, so a customer name containing
    // "%2" is not taken for a placeholder.
    return QStringLiteral("«%1» (teléfono %2) %3. El mismo cliente no puede estar dos veces: "
                          "búscalo en la lista y edítalo.%4")
        .arg(repetido.texto("nombre"), repetido.texto("telefono"),
             por_telefono ? QStringLiteral("ya tiene ese teléfono")
                          : QStringLiteral("ya se llama así"),
             baja);
}

qint64 Database::agregar_cliente(const QString &nombre, const QString &telefono,
                                 const QString &correo, const QString &direccion, double descuento,
                                 bool tiene_tarjeta, const QString &numero_tarjeta, bool es_ejemplo,
                                 const QString &rfc, const QString &uso_cfdi,
                                 const QString &regimen_fiscal, const QString &codigo_postal_fiscal,
                                 double limite_credito, const QString &telefono_pais)
{
    const QString n = nombre.trimmed();
    const QString tel = telefono.trimmed();
    const QString tarjeta = numero_tarjeta.trimmed();
    // Null and empty differ here: a country left out takes the default, while an empty but
    // non-null one goes to validation like any other value.
    const QString pais_dado =
        telefono_pais.isNull() ? QString::fromLatin1(PAIS_TELEFONO_POR_OMISION) : telefono_pais;
    const QString pais =
        validar_cliente(n, tel, &pais_dado, tiene_tarjeta, tarjeta, limite_credito);

    // The duplicate test and the insert share the write lock: a phone adding the same customer
    // at the same moment waits for this one and then finds it.
    auto w = _escritura_inmediata();
    if (const auto repetido = cliente_duplicado(n, tel))
        throw ErrorValidacion(_quejarse_del_duplicado(*repetido, n, tel));
    // Fifteen columns but fourteen bound values, because activo is the literal 1. The values must
    // stay in column order, with descuento followed directly by the card flag.
    w.cur().ejecutar(
        QStringLiteral(
            "INSERT INTO clientes (nombre, telefono, correo, direccion, descuento, activo, "
            "tiene_tarjeta, numero_tarjeta, es_ejemplo, rfc, uso_cfdi, regimen_fiscal, "
            "codigo_postal_fiscal, limite_credito, telefono_pais) "
            "VALUES (?, ?, ?, ?, ?, 1, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {n, tel, correo, direccion, descuento, tiene_tarjeta ? 1 : 0, nulo_si_vacio(tarjeta),
         es_ejemplo ? 1 : 0, nulo_si_vacio(rfc), nulo_si_vacio(uso_cfdi),
         nulo_si_vacio(regimen_fiscal), nulo_si_vacio(codigo_postal_fiscal), limite_credito, pais});
    // Read before any other statement runs on this cursor, so that it is the id of the row just
    // inserted.
    const qint64 id = w.cur().ultimo_id();
    w.commit();
    return id;
}

void Database::editar_cliente(qint64 cliente_id, const QString &nombre, const QString &telefono,
                              const QString &correo, const QString &direccion, double descuento,
                              bool tiene_tarjeta, const QString &numero_tarjeta, const QString &rfc,
                              const QString &uso_cfdi, const QString &regimen_fiscal,
                              const QString &codigo_postal_fiscal, double limite_credito,
                              const QString &telefono_pais)
{
    const QString n = nombre.trimmed();
    const QString tel = telefono.trimmed();
    const QString tarjeta = numero_tarjeta.trimmed();
    // Only a country left out (null) keeps the stored one; a given one, blanks included, is
    // tested as when adding.
    const bool con_pais = !telefono_pais.isNull();
    // Runs before the lock is taken, so bad input is refused without making other writers wait.
    const QString pais = validar_cliente(n, tel, con_pais ? &telefono_pais : nullptr, tiene_tarjeta,
                                         tarjeta, limite_credito);

    auto w = _escritura_inmediata();
    // Read under the lock, so the row compared below is the same one the UPDATE changes.
    // Deactivated customers are found too; they can be edited here and stay deactivated.
    const auto actual = obtener_cliente(cliente_id);
    if (!actual)
        throw ErrorValidacion(QStringLiteral("Ese cliente ya no existe."));
    // Only what changed is tested, so a namesake or a phone that was already there before does
    // not block editing the rest of the record.
    const bool cambia_nombre = _clave_de_nombre(actual->texto("nombre")) != _clave_de_nombre(n);
    const bool cambia_telefono = actual->texto("telefono").trimmed() != tel;
    if (cambia_nombre || cambia_telefono) {
        // The unchanged part is passed empty to switch its test off. If only the phone changes,
        // another customer with the same name is not looked for.
        const QString buscar_nombre = cambia_nombre ? n : QString();
        const QString buscar_telefono = cambia_telefono ? tel : QString();
        if (const auto repetido = cliente_duplicado(buscar_nombre, buscar_telefono, cliente_id))
            throw ErrorValidacion(
                _quejarse_del_duplicado(*repetido, buscar_nombre, buscar_telefono));
    }
    // A null country makes COALESCE keep the stored one. The columns activo and es_ejemplo are not
    // touched by an edit.
    w.cur().ejecutar(
        QStringLiteral(
            "UPDATE clientes SET nombre = ?, telefono = ?, correo = ?, direccion = ?, "
            "descuento = ?, tiene_tarjeta = ?, numero_tarjeta = ?, rfc = ?, uso_cfdi = ?, "
            "regimen_fiscal = ?, codigo_postal_fiscal = ?, limite_credito = ?, "
            "telefono_pais = COALESCE(?, telefono_pais) WHERE id = ?"),
        {n, tel, correo, direccion, descuento, tiene_tarjeta ? 1 : 0, nulo_si_vacio(tarjeta),
         nulo_si_vacio(rfc), nulo_si_vacio(uso_cfdi), nulo_si_vacio(regimen_fiscal),
         nulo_si_vacio(codigo_postal_fiscal), limite_credito,
         con_pais ? QVariant(pais) : QVariant(), cliente_id});
    w.commit();
}

// Applies a contact correction and returns one record per changed field with its name, old value
// and new value, or an empty list when nothing differs. Reading, checks, update and audit entry
// share one write scope, so a refusal at any point leaves the customer as it was.
QList<Registro> Database::editar_contacto_cliente(qint64 cliente_id, const QString &nombre,
                                                  const QString &telefono, const QString &direccion,
                                                  const QString &telefono_pais,
                                                  const QString &empleado_usuario,
                                                  const QString &origen,
                                                  const QString &auditoria_detalle)
{
    auto w = _escritura_inmediata();
    const auto actual = obtener_cliente(cliente_id);
    if (!actual)
        throw ErrorValidacion(
            QStringLiteral("El cliente #%1 ya no existe en la tienda.").arg(cliente_id));
    if (actual->entero("activo", 1) == 0)
        throw ErrorValidacion(
            QStringLiteral("«%1» está dado de baja en la tienda: reactívalo antes "
                           "de corregirle los datos.")
                .arg(actual->texto("nombre")));

    const QString pais_antes = pais_guardado(*actual);
    QString pais_nuevo = telefono_pais.trimmed().toUpper();
    // Here a blank country means "keep the current one", unlike editar_cliente, where only null
    // does.
    if (pais_nuevo.isEmpty())
        pais_nuevo = pais_antes;
    // Both lists must follow the order of CAMPOS_DE_CONTACTO, since the loops use one index for
    // all three and the checks below use fixed positions: 0 name, 1 phone, 2 address, 3 country.
    // Both sides are trimmed, so a difference in outer spaces is not a change.
    const QStringList antes = {actual->texto("nombre").trimmed(),
                               actual->texto("telefono").trimmed(),
                               actual->texto("direccion").trimmed(), pais_antes};
    const QStringList despues = {nombre.trimmed(), telefono.trimmed(), direccion.trimmed(),
                                 pais_nuevo};

    QList<Registro> cambios;
    for (size_t i = 0; i < CAMPOS_DE_CONTACTO.size(); ++i) {
        if (antes[int(i)] == despues[int(i)])
            continue;
        Registro c = Registro::object();
        c["campo"] = CAMPOS_DE_CONTACTO[i].campo;
        c["antes"] = a_std(antes[int(i)]);
        c["despues"] = a_std(despues[int(i)]);
        cambios.append(c);
    }
    // Sending the same correction twice is harmless: the second time there is no update and no
    // audit entry.
    if (cambios.isEmpty()) {
        w.commit(); // nothing written; ends the scope without a rollback
        return cambios;
    }

    // Only changed fields are validated. A customer with an old nine-digit phone can still have
    // the address corrected, as long as the phone arrives unchanged.
    const bool cambia_nombre = antes[0] != despues[0];
    const bool cambia_telefono = antes[1] != despues[1];
    if (cambia_nombre && despues[0].isEmpty())
        throw ErrorValidacion(QStringLiteral("El nombre del cliente es obligatorio."));
    if (cambia_telefono && !son_diez_digitos(despues[1]))
        throw ErrorValidacion(QStringLiteral("El teléfono debe tener exactamente 10 dígitos."));
    if (antes[3] != despues[3] && !pais_telefono_valido(despues[3]))
        throw ErrorValidacion(pais_desconocido(telefono_pais));

    // A new spelling with the same key still counts as a change and is saved, but it needs no
    // duplicate search because the key was already this customer's.
    const bool cambia_clave = _clave_de_nombre(antes[0]) != _clave_de_nombre(despues[0]);
    if (cambia_clave || cambia_telefono) {
        const QString buscar_telefono = cambia_telefono ? despues[1] : QString();
        const auto repetido =
            cliente_duplicado(cambia_clave ? despues[0] : QString(), buscar_telefono, cliente_id);
        if (repetido) {
            // The phone is given as the reason only if it was part of the search; otherwise the
            // match came from the name.
            const bool por_telefono =
                cambia_telefono && repetido->texto("telefono").trimmed() == despues[1];
            throw ErrorValidacion(
                QStringLiteral(
                    "«%1» (#%2, teléfono %3) %4: el mismo cliente no puede estar dos veces.")
                    .arg(repetido->texto("nombre"), repetido->texto("id"),
                         repetido->texto("telefono"),
                         por_telefono ? QStringLiteral("ya tiene ese teléfono")
                                      : QStringLiteral("ya se llama así")));
        }
    }

    // All four columns are written, including unchanged ones. A customer with no stored country
    // thus gets the default one saved, though it is not reported as a change.
    w.cur().ejecutar(QStringLiteral("UPDATE clientes SET nombre = ?, telefono = ?, direccion = ?, "
                                    "telefono_pais = ? WHERE id = ?"),
                     {despues[0], despues[1], despues[2], despues[3], cliente_id});

    // Builds text such as "label: old → new; label: old → new · desde origin · extra detail",
    // where the last two parts appear only when given.
    QStringList partes;
    for (size_t i = 0; i < CAMPOS_DE_CONTACTO.size(); ++i)
        if (antes[int(i)] != despues[int(i)])
            partes << QStringLiteral("%1: %2 → %3")
                          .arg(QString::fromUtf8(CAMPOS_DE_CONTACTO[i].etiqueta),
                               o_vacio(antes[int(i)]), o_vacio(despues[int(i)]));
    QString detalle = partes.join(QStringLiteral("; "));
    if (!origen.isEmpty())
        detalle += QStringLiteral(" · desde ") + origen;
    if (!auditoria_detalle.isEmpty())
        detalle += QStringLiteral(" · ") + auditoria_detalle;
    // Written through the same cursor as the update and before the commit, so the change and its
    // trace are saved together. A non-empty origin selects the separate action name for
    // corrections from the app.
    _registrar_auditoria(w.cur(), empleado_usuario,
                         origen.isEmpty() ? QStringLiteral("EDITAR_CLIENTE")
                                          : QStringLiteral("EDITAR_CLIENTE_APP"),
                         QStringLiteral("cliente"), cliente_id, detalle);
    w.commit();
    return cambios;
}

Filas Database::listar_clientes_inactivos()
{
    return conn->consultar(QStringLiteral("SELECT * FROM clientes WHERE activo = 0") +
                           ORDEN_CLIENTES);
}

void Database::reactivar_cliente(qint64 cliente_id, const QString &empleado_usuario)
{
    // Read first to refuse an unknown id before any write, and to have the name for the audit
    // text.
    const auto cliente = obtener_cliente(cliente_id);
    if (!cliente)
        throw ErrorValidacion(QStringLiteral("Ese cliente ya no existe."));
    UnidadDeTrabajo t(*this);
    t.cur().ejecutar(QStringLiteral("UPDATE clientes SET activo = 1 WHERE id = ?"), {cliente_id});
    _registrar_auditoria(t.cur(), empleado_usuario, QStringLiteral("REACTIVAR_CLIENTE"),
                         QStringLiteral("cliente"), cliente_id,
                         QStringLiteral("Reactivó al cliente '%1'").arg(cliente->texto("nombre")));
    t.commit();
}

void Database::eliminar_cliente(qint64 cliente_id, const QString &empleado_usuario)
{
    // Whatever the customer owes stays: its sales and debts come back with a reactivation.
    const auto cliente = obtener_cliente(cliente_id);
    // A missing customer is not an error here, unlike in reactivar_cliente. For id 57 the UPDATE
    // would match no row, and the audit entry would name it "id 57".
    const QString nombre =
        cliente ? cliente->texto("nombre") : QStringLiteral("id %1").arg(cliente_id);
    UnidadDeTrabajo t(*this);
    // The row is kept and only marked, so cliente_duplicado still finds it and reactivar_cliente
    // can bring it back under the same id.
    t.cur().ejecutar(QStringLiteral("UPDATE clientes SET activo = 0 WHERE id = ?"), {cliente_id});
    _registrar_auditoria(t.cur(), empleado_usuario, QStringLiteral("ELIMINAR_CLIENTE"),
                         QStringLiteral("cliente"), cliente_id,
                         QStringLiteral("Eliminó al cliente '%1'").arg(nombre));
    t.commit();
}
