#pragma once
// What the handlers of a collections tray share: the import under way, the outcome of one
// operation, and the table of the kinds of operation a tray may carry. Each kind is applied by
// its own file beside this one; importar_bandeja.cpp orders the operations and records them.

#include "database/database.h"
#include "nucleo/registro.h"

#include <QHash>
#include <QString>
#include <array>
#include <optional>

namespace sincronizacion::bandeja {

using json = nlohmann::json;

// One import: the connection, the acting user, the device and the debts captured so far.
struct Importacion
{
    Database &db;
    QString usuario;
    QString aparato;
    // Debts captured earlier in this same tray, by the identifier of their capture.
    QHash<QString, qint64> capturas;

    QString origen_de_correccion() const;
    QString dispositivo() const;
};

// What one operation came to: its record in the log and its entry in the report.
struct Desenlace
{
    QString resultado;
    QString detalle;
    std::optional<qint64> entidad_id;
    const char *lista = nullptr;
    Registro entrada = Registro::object();
    // Writes of the operation that go in with its record; a refusal has none.
    bool escribio = false;
};

Desenlace hecho(const QString &resultado, const QString &detalle, std::optional<qint64> entidad,
                const char *lista, Registro entrada);
Desenlace negado(const QString &resultado, const QString &detalle, const char *lista,
                 Registro entrada);
Desenlace invalida(const QString &uuid, const QString &motivo);

// One operation of the tray: its identifier, its `datos` object (empty when it has none) and the
// date the phone gave it.
struct Operacion
{
    const QString &uuid;
    const json &datos;
    const QString &fecha;
};

using Aplicador = Desenlace (*)(Importacion &, const Operacion &);

struct TipoDeOperacion
{
    const char *tipo;
    Aplicador aplicar;
};

// The kinds in the order they are applied: who exists before what refers to it.
extern const std::array<TipoDeOperacion, 6> TIPOS_DE_OPERACION;
// The kind named `tipo`, or nullptr when a tray may not carry it.
const TipoDeOperacion *tipo_de_operacion(const QString &tipo);

Desenlace cliente_nuevo(Importacion &imp, const Operacion &op);
Desenlace deuda_nueva(Importacion &imp, const Operacion &op);
Desenlace cliente_modificado(Importacion &imp, const Operacion &op);
Desenlace deuda_modificada(Importacion &imp, const Operacion &op);
Desenlace abono(Importacion &imp, const Operacion &op);
Desenlace abono_deuda(Importacion &imp, const Operacion &op);

// A correction refused: the entry of modificaciones_rechazadas with who it was about.
Desenlace correccion_negada(const QString &uuid, const char *tipo, const QString &motivo,
                            Registro datos_de_quien);
// "etiqueta: antes → después" of each change, joined by "; "; "sin cambios" without any.
QString lineas_de_cambios(const QList<Registro> &cambios);

// Members are read as text by texto_tal_cual_de, so a message names what the phone sent.
// A value shown as it came, "(nada)" when missing.
inline QString como_llego(const json &o, const char *clave)
{
    const json *v = miembro_de(o, clave);
    return v ? texto_tal_cual(*v) : QStringLiteral("(nada)");
}
// An amount: a finite JSON number, to 2 decimals. Text, null, booleans and the rest are no amount.
std::optional<double> monto(const json &o, const char *clave);
// An amount with thousands commas and 2 decimals, without the sign of money.
QString cifra(double x);
QString nombre_de_cliente(Database &db, const QVariant &cliente_id);

} // namespace sincronizacion::bandeja
