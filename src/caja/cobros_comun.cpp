#include "caja/cobros_comun.h"

#include "caja/http_terminal.h"

#include "database/database.h"
#include "tienda/seguridad.h"

#include <QUrl>

namespace cobros_comun {

RespuestaTerminal respuesta_fallida(const QString &texto, bool sin_respuesta)
{
    RespuestaTerminal r;
    r.datos = Registro::object();
    r.datos["error"] = a_std(texto);
    r.sin_respuesta = sin_respuesta;
    return r;
}

QString en_ruta(const QString &pieza)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(pieza));
}

RespuestaTerminal enviar_y_leer(const PeticionTerminal &peticion, const EnlacePrueba &enlace,
                                const QString &servicio,
                                QString (*error_de_cuerpo)(long estado, const QByteArray &cuerpo))
{
    try {
        const RespuestaHttp h = enviar_peticion(peticion, enlace.espera_ms, !enlace.base.isEmpty());
        if (!h.contestada)
            return respuesta_fallida(QStringLiteral("No se pudo conectar con ") + servicio
                                         + QStringLiteral(": ") + h.motivo,
                                     true);
        if (h.estado < 200 || h.estado >= 300)
            return respuesta_fallida(error_de_cuerpo(h.estado, h.cuerpo));
        RespuestaTerminal r;
        r.ok = true;
        if (!h.cuerpo.trimmed().isEmpty()) {
            r.datos = Registro::parse(h.cuerpo.toStdString());
            if (!r.datos.is_object())
                return respuesta_fallida(servicio
                                         + QStringLiteral(" contestó algo que no es un objeto JSON."));
        }
        return r;
    } catch (const std::exception &e) {
        return respuesta_fallida(QString::fromUtf8(e.what()));
    }
}

PruebaTerminal prueba_por_lista(const ListaTerminal &lista, const QString &sin_elementos,
                                const QString &encontrados, const char *campo)
{
    if (!lista.ok)
        return {false, QStringLiteral("No se pudo conectar: ") + lista.mensaje};
    if (lista.valor.empty())
        return {true, sin_elementos};
    QStringList nombres;
    for (const Registro &elemento : lista.valor) {
        const QString n = elemento.is_object() ? texto_de(elemento, campo) : QString();
        nombres << (n.isEmpty() ? QStringLiteral("?") : n);
    }
    return {true, encontrados + nombres.join(QStringLiteral(", "))};
}

bool terminal_configurada(const Registro &config)
{
    auto lleno = [&config](const char *clave) { return !texto_de(config, clave).isEmpty(); };
    if (texto_de(config, "proveedor") == QLatin1String("stripe"))
        return lleno("stripe_secret_key") && lleno("stripe_location_id") && lleno("stripe_reader_id");
    return lleno("mp_access_token") && lleno("mp_terminal_id");
}

Registro leer_config_con_secretos(Database &db, const QString &clave,
                                  const QStringList &campos_cifrados)
{
    const QString texto = db.get_config(clave, QString());
    Registro config = Registro::object();
    if (texto.trimmed().isEmpty())
        return config;
    try {
        config = Registro::parse(texto.toStdString());
    } catch (const std::exception &) {
        return Registro::object();
    }
    if (!config.is_object())
        return Registro::object();
    for (const QString &campo : campos_cifrados) {
        const std::string k = campo.toStdString();
        const QString valor = texto_de(config, k.c_str());
        if (!valor.isEmpty())
            config[k] = a_std(seguridad::descifrar_texto(valor));
    }
    return config;
}

Registro cargar_config_terminal(Database &db)
{
    return leer_config_con_secretos(db, QString::fromLatin1(CLAVE_CONFIG), CAMPOS_CIFRADOS);
}

bool es_huerfano(const Fila &cobro)
{
    if (cobro.texto(QStringLiteral("estado")) != QLatin1String(ESTADO_APROBADO))
        return false;
    const QVariant venta = cobro[QStringLiteral("venta_id")];
    return venta.isNull() || venta.toLongLong() == 0;
}

} // namespace cobros_comun
