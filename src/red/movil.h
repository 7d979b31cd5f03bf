#pragma once
// The tray of device operations: each operation is applied once per identifier, in one
// transaction with the row that records its outcome, through the same store rules as the
// screens. Also the all-or-nothing wrapper that the register sale uses, and the readers, the
// field merge and the texts the operation handlers share.

#include "nucleo/registro.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>

class Database;

namespace movil {

using nlohmann::json;

inline const QString NOMBRE_APP = QStringLiteral("Velostra Móvil");

inline const QString APLICADA = QStringLiteral("aplicada");
inline const QString CON_AVISO = QStringLiteral("con_aviso");
inline const QString RECHAZADA = QStringLiteral("rechazada");
inline const QString INVALIDA = QStringLiteral("invalida");
inline const QString EN_ESPERA = QStringLiteral("en_espera");

inline const QString OP_CLIENTE_NUEVO = QStringLiteral("cliente_nuevo");
inline const QString OP_CLIENTE_MODIFICADO = QStringLiteral("cliente_modificado");
inline const QString OP_PRODUCTO_NUEVO = QStringLiteral("producto_nuevo");
inline const QString OP_PRODUCTO_ENTRADA = QStringLiteral("producto_entrada");
inline const QString OP_PRODUCTO_MODIFICADO = QStringLiteral("producto_modificado");
inline const QString OP_VENTA = QStringLiteral("venta");

inline const QString MENSAJE_SIN_TURNO = QStringLiteral(
    "No hay turno de caja abierto en la computadora: la venta espera en el teléfono y entra en "
    "cuanto abran la caja.");

// What a handler did: the table and number of the entity, the sentence of what it did (empty
// when it only reused something) and its warnings.
struct Hecho
{
    QString entidad;
    std::optional<qint64> entidad_id;
    QString texto;
    QStringList avisos;
};

// A handler gets the store, the operation, the user (empty: none) and the phone's name (empty:
// none); it refuses by throwing ErrorValidacion.
using Aplicador =
    std::function<Hecho(Database &, const json &op, const QString &usuario, const QString &telefono)>;
// Kind → handler. The operations of the phone fill it in.
std::map<QString, Aplicador> &_APLICADORES();

// Applies a tray with the calling thread's store: {procesadas, resumen}. Throws ErrorValidacion
// "Lo que llegó no es una bandeja de Velostra Móvil." when it is not one.
json aplicar_bandeja(Database &db, const json &datos);
QString resumen(const json &procesadas);
bool hubo_cambios(const json &respuesta);

json _aplicar_una(Database &db, const json &op, const QString &telefono, const QString &usuario);
json _acuse(const QString &uuid, const QString &resultado,
            std::optional<qint64> entidad_id = std::nullopt, const QString &mensaje = QString(),
            const QString &texto = QString(), bool repetida = false);
QString _usuario_valido(Database &db, const json &usuario);

// Runs `trabajo` under the write lock, taken before it reads anything, so that everything it
// writes through `db` commits once at the end, or not at all: the store's own commits wait for
// that one. A part that rolled back while the work went on fails with "Una parte de la operación
// se deshizo a medias.".
template <typename T>
T _en_una_transaccion(Database &db, const std::function<T()> &trabajo);
void _en_una_transaccion(Database &db, const std::function<void()> &trabajo);

// Shared readers of the handlers.
QString _texto(const json &valor);
// `_texto` of a member; a missing one is empty.
QString _texto_de(const json &datos, const char *clave);
// A unit-of-sale key exactly as a device sent it, untrimmed, so the store refuses any key it does
// not know ("metro ", "m"); a device that sends none sells by the piece.
QString _unidad_enviada(const json &valor);
QString _solo_digitos(const json &valor);
const json &_datos(const json &op);
qint64 _entero(const json &valor, const QString &que);
qint64 _resolver(Database &db, const json &ref, const QString &que);
QString _normal(const json &valor);
bool _igual(const json &a, const json &b);
struct Fusion
{
    json campos;
    QStringList conflictos;
};
Fusion _fusionar(const json &actual, const json &nuevo, const json &antes,
                 const QStringList &campos);
QString _aviso_de_conflictos(const QStringList &conflictos);
QString _de_la_app(const QString &telefono);
QString _texto_articulo(const json &variante);
// The first `n` characters (code points) of a text.
QString _cortar(const QString &texto, int n);

} // namespace movil

#include "red/movil_transaccion.h"
