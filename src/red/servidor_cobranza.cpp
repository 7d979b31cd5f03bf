/*
 * Keeps the shop server's settings in the database and builds the text that pairs a device. The
 * register switch decides the mode, and the pairing key is stored encrypted, made on first use by
 * clave_de_vinculacion or replaced by renovar_clave_de_vinculacion. The pairing text carries
 * whatever key its caller passes in.
 */
#include "red/servidor_cobranza.h"

#include "database/database.h"
#include "nucleo/fernet.h"
#include "nucleo/registro.h"
#include "red/red_local.h"
#include "tienda/seguridad.h"

#include <openssl/rand.h>

#include <stdexcept>

namespace servidor_cobranza {

bool terminales_activas(Database &db)
{
    return db.get_config(CONFIG_TERMINALES, QStringLiteral("0")) == QLatin1String("1");
}

void activar_terminales(Database &db, bool activas)
{
    db.set_config(CONFIG_TERMINALES, activas ? QStringLiteral("1") : QStringLiteral("0"));
}

QString modo_de(Database &db)
{
    return terminales_activas(db) ? MODO_INVENTARIO_Y_CAJA : MODO_INVENTARIO;
}

QString clave_de_sesion()
{
    QByteArray bytes(24, Qt::Uninitialized);
    // RAND_bytes returns 1 only on success; any other result throws, so the uninitialized buffer
    // never becomes a key.
    if (RAND_bytes(reinterpret_cast<unsigned char *>(bytes.data()), bytes.size()) != 1)
        throw std::runtime_error("no se pudieron obtener bytes al azar");
    return QString::fromLatin1(fernet::base64_url(bytes, false));
}

QString clave_de_vinculacion(Database &db)
{
    // Every device request asks for the key: reading one that exists takes no write lock, so a
    // request never waits behind the counter's sales.
    const QString leida = seguridad::descifrar_texto(db.get_config(CONFIG_CLAVE_VINCULACION));
    if (!leida.isEmpty())
        return leida;
    EscrituraInmediata escritura(db);
    // Read again under the write lock: another caller may have stored a key after the first read,
    // and overwriting it would leave two callers with different keys.
    const QString guardada = seguridad::descifrar_texto(db.get_config(CONFIG_CLAVE_VINCULACION));
    if (!guardada.isEmpty()) {
        escritura.commit();
        return guardada;
    }
    const QString nueva = clave_de_sesion();
    db.set_config(CONFIG_CLAVE_VINCULACION, seguridad::cifrar_texto(nueva));
    escritura.commit();
    return nueva;
}

// Replaces the key without looking at the old one, so pairing texts made earlier no longer match
// the stored key.
QString renovar_clave_de_vinculacion(Database &db)
{
    const QString nueva = clave_de_sesion();
    db.set_config(CONFIG_CLAVE_VINCULACION, seguridad::cifrar_texto(nueva));
    return nueva;
}

QString texto_de_vinculacion(const QString &negocio, const QString &clave, const QString &ip,
                             int puerto, const QString &dueno, const QString &modo)
{
    Registro codigo = Registro::object();
    codigo["v"] = VERSION_PROTOCOLO;
    codigo["ip"] = a_std(ip.isEmpty() ? ip_de_la_red() : ip);
    codigo["puerto"] = puerto > 0 ? puerto : PUERTO_MOSTRADOR;
    codigo["negocio"] = a_std(negocio);
    codigo["clave"] = a_std(clave);
    if (!dueno.isEmpty())
        codigo["dueno"] = a_std(dueno);
    // The collections mode is left out of the text, as an empty one is.
    if (!modo.isEmpty() && modo != MODO_COBRANZA)
        codigo["modo"] = a_std(modo);
    return QString::fromStdString(codigo.dump(-1, ' ', true));
}

QString ip_de_la_red()
{
    return red_local::ip_de_la_red();
}

} // namespace servidor_cobranza
