#include "caja/cobros_comun.h"

#include "database/database.h"
#include "tienda/seguridad.h"

namespace cobros_comun {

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
