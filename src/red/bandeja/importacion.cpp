// The pieces the handlers of a collections tray share, and the table of its kinds.
#include "red/bandeja/importacion.h"

#include "nucleo/numeros.h"

#include <algorithm>
#include <cmath>

namespace sincronizacion::bandeja {

const std::array<TipoDeOperacion, 6> TIPOS_DE_OPERACION{{
    {"cliente_nuevo", &cliente_nuevo},
    {"deuda_nueva", &deuda_nueva},
    {"cliente_modificado", &cliente_modificado},
    {"deuda_modificada", &deuda_modificada},
    {"abono", &abono},
    {"abono_deuda", &abono_deuda},
}};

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

QString Importacion::dispositivo() const
{
    return aparato.isEmpty() ? QStringLiteral("app de cobranza") : aparato;
}

// The member `clave` of an object, or nothing.
const json *miembro(const json &o, const char *clave)
{
    if (!o.is_object())
        return nullptr;
    auto it = o.find(clave);
    return it == o.end() ? nullptr : &*it;
}

// A member as text: missing and null give "", numbers their JSON text.
QString texto(const json &o, const char *clave)
{
    const json *v = miembro(o, clave);
    if (!v || v->is_null())
        return QString(QLatin1String(""));
    if (v->is_string())
        return de_std(v->get<std::string>());
    return de_std(v->dump());
}

// A value shown as it came: text as itself, anything else as its JSON text.
QString como_llego(const json &o, const char *clave)
{
    const json *v = miembro(o, clave);
    if (!v)
        return QStringLiteral("(nada)");
    if (v->is_string())
        return de_std(v->get<std::string>());
    return de_std(v->dump());
}

// An amount: a finite JSON number, to 2 decimals. Text, null, booleans and the rest are no amount.
std::optional<double> monto(const json &o, const char *clave)
{
    const json *v = miembro(o, clave);
    if (!v || !v->is_number())
        return std::nullopt;
    const double x = v->get<double>();
    if (!std::isfinite(x))
        return std::nullopt;
    return redondear2(x);
}

// A whole number (true and false are not numbers here).
std::optional<qint64> entero(const json &o, const char *clave)
{
    const json *v = miembro(o, clave);
    if (!v)
        return std::nullopt;
    if (v->is_number_integer())
        return v->get<qint64>();
    if (v->is_number_float()) {
        const double x = v->get<double>();
        if (std::isfinite(x) && x == std::floor(x) && std::fabs(x) < 9.0e15)
            return qint64(x);
    }
    return std::nullopt;
}

// An amount with thousands commas and 2 decimals, without the sign of money.
QString cifra(double x)
{
    return formato_dinero(x, EstiloDinero::SinPeso);
}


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

QString nombre_de_cliente(Database &db, const QVariant &cliente_id)
{
    if (cliente_id.isNull())
        return QString();
    const auto c = db.obtener_cliente(cliente_id.toLongLong());
    return c ? c->texto(QStringLiteral("nombre")) : QString();
}


} // namespace sincronizacion::bandeja
