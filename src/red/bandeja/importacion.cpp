// The pieces the handlers of a collections tray share, and the table of its kinds.
#include "red/bandeja/importacion.h"

#include "nucleo/numeros.h"

#include <algorithm>
#include <cmath>

namespace sincronizacion::bandeja {

// A new kind needs its row here and the size raised both here and in the header; a size above the
// number of rows would leave an entry with null tipo and aplicar.
const std::array<TipoDeOperacion, 6> TIPOS_DE_OPERACION{{
    {"cliente_nuevo", &cliente_nuevo},
    {"deuda_nueva", &deuda_nueva},
    {"cliente_modificado", &cliente_modificado},
    {"deuda_modificada", &deuda_modificada},
    {"abono", &abono},
    {"abono_deuda", &abono_deuda},
}};

// The match is exact, case included. The pointer leads into the constant table, so the caller does
// not own it.
const TipoDeOperacion *tipo_de_operacion(const QString &tipo)
{
    const auto it = std::find_if(TIPOS_DE_OPERACION.begin(), TIPOS_DE_OPERACION.end(),
                                 [&](const TipoDeOperacion &k) { return tipo == QLatin1String(k.tipo); });
    return it == TIPOS_DE_OPERACION.end() ? nullptr : &*it;
}

QString Importacion::origen_de_correccion() const
{
    return aparato.isEmpty() ? QStringLiteral("el teléfono") : aparato;
}

// Differs from origen_de_correccion just in the words used when the device has no name.
QString Importacion::dispositivo() const
{
    return aparato.isEmpty() ? QStringLiteral("app de cobranza") : aparato;
}

// Rounding happens here, so the handlers compare and store cents: 12.346 is read as 12.35, and
// 0.004 as 0.
std::optional<double> monto(const json &o, const char *clave)
{
    const std::optional<double> x = numero_json_de(o, clave);
    return x ? std::optional<double>(redondear2(*x)) : std::nullopt;
}

// An amount with thousands commas and 2 decimals, without the sign of money.
QString cifra(double x)
{
    return formato_dinero(x, EstiloDinero::SinPeso);
}


// Sets escribio, so it is for outcomes whose writes have already been made.
Desenlace hecho(const QString &resultado, const QString &detalle, std::optional<qint64> entidad,
                const char *lista, Registro entrada)
{
    Desenlace r;
    r.resultado = resultado;
    r.detalle = detalle;
    r.entidad_id = entidad;
    r.lista = lista;
    r.entrada = std::move(entrada);
    r.escribio = true;
    return r;
}

// Leaves escribio false and entidad_id empty; a caller with an id to record sets it afterwards.
Desenlace negado(const QString &resultado, const QString &detalle, const char *lista,
                 Registro entrada)
{
    Desenlace r;
    r.resultado = resultado;
    r.detalle = detalle;
    r.lista = lista;
    r.entrada = std::move(entrada);
    return r;
}

Desenlace invalida(const QString &uuid, const QString &motivo)
{
    Registro e = Registro::object();
    e["uuid"] = a_std(uuid);
    e["motivo"] = a_std(motivo);
    return negado(QStringLiteral("invalida"), motivo, "invalidas", std::move(e));
}

// Empty both for a null id and for a customer that is not found.
QString nombre_de_cliente(Database &db, const QVariant &cliente_id)
{
    if (cliente_id.isNull())
        return QString();
    const auto c = db.obtener_cliente(cliente_id.toLongLong());
    return c ? c->texto(QStringLiteral("nombre")) : QString();
}


} // namespace sincronizacion::bandeja
