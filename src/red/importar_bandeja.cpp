// The collections tray import and its summaries.
#include "red/importar_bandeja.h"

#include "database/constantes_clientes.h"
#include "database/constantes_credito.h"
#include "nucleo/errores.h"
#include "nucleo/numeros.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace sincronizacion {

namespace {

using json = nlohmann::json;

// The six kinds of operation, in the order they are applied: who exists before what refers to it.
const std::array<const char *, 6> TIPOS{"cliente_nuevo",    "deuda_nueva", "cliente_modificado",
                                        "deuda_modificada", "abono",       "abono_deuda"};

const std::array<const char *, 11> LISTAS{"clientes_nuevos",    "clientes_ya_existian",
                                          "deudas_nuevas",      "clientes_modificados",
                                          "deudas_modificadas", "modificaciones_rechazadas",
                                          "abonos_aplicados",   "abonos_parciales",
                                          "abonos_rechazados",  "ya_importadas",
                                          "invalidas"};

const json &vacio()
{
    static const json v = json::object();
    return v;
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
    const double r = redondear2(x);
    if (r == 0)
        return QStringLiteral("0.00");
    const QString t = formato_dinero(std::fabs(r)).mid(1);
    return r < 0 ? QStringLiteral("-") + t : t;
}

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

// One import: the connection, the acting user, the device and the debts captured so far.
class Importacion
{
public:
    Importacion(Database &db, const QString &usuario, const QString &aparato)
        : db_(db), usuario_(usuario), aparato_(aparato)
    {
    }

    Desenlace aplicar(const QString &tipo, const QString &uuid, const json &op)
    {
        const json *datos_p = miembro(op, "datos");
        const json &datos = datos_p && datos_p->is_object() ? *datos_p : vacio();
        const QString fecha = texto(op, "fecha");
        if (tipo == QLatin1String("cliente_nuevo"))
            return cliente_nuevo(uuid, datos);
        if (tipo == QLatin1String("deuda_nueva"))
            return deuda_nueva(uuid, datos, fecha);
        if (tipo == QLatin1String("cliente_modificado"))
            return cliente_modificado(uuid, datos, fecha);
        if (tipo == QLatin1String("deuda_modificada"))
            return deuda_modificada(uuid, datos);
        if (tipo == QLatin1String("abono"))
            return abono(uuid, datos);
        return abono_deuda(uuid, datos);
    }

    // A debt captured in this import, remembered once its record is in.
    void recordar_captura(const QString &uuid, qint64 deuda_id)
    {
        capturas_.insert(uuid, deuda_id);
    }

private:
    QString origen_de_correccion() const
    {
        return aparato_.isEmpty() ? QStringLiteral("el teléfono") : aparato_;
    }
    QString dispositivo() const
    {
        return aparato_.isEmpty() ? QStringLiteral("app de cobranza") : aparato_;
    }

    Desenlace cliente_nuevo(const QString &uuid, const json &datos)
    {
        const QString nombre = texto(datos, "nombre").trimmed();
        const QString telefono = texto(datos, "telefono").trimmed();
        if (const auto ya = db_.cliente_duplicado(nombre, telefono)) {
            const qint64 id = ya->entero(QStringLiteral("id"));
            const QString guardado = ya->texto(QStringLiteral("nombre"));
            if (ya->entero(QStringLiteral("activo"), 1) == 0) {
                db_.reactivar_cliente(id, usuario_);
                Registro e = Registro::object();
                e["uuid"] = a_std(uuid);
                e["cliente_id"] = id;
                e["nombre"] = a_std(guardado);
                e["telefono"] = a_std(ya->texto(QStringLiteral("telefono")));
                e["reactivado"] = true;
                return hecho(QStringLiteral("aplicada"),
                             QStringLiteral("Cliente #%1 — %2 (reactivado)").arg(id).arg(guardado),
                             id, "clientes_nuevos", std::move(e));
            }
            const QString tel_guardado = ya->texto(QStringLiteral("telefono")).trimmed();
            const QString como = !telefono.isEmpty() && tel_guardado == telefono
                                     ? QStringLiteral("teléfono ") + telefono
                                     : QStringLiteral("con el mismo nombre (teléfono ") +
                                           tel_guardado + QLatin1Char(')');
            Registro e = Registro::object();
            e["uuid"] = a_std(uuid);
            e["nombre_en_app"] = a_std(nombre);
            e["telefono"] = a_std(telefono);
            e["cliente_id"] = id;
            e["nombre_en_tienda"] = a_std(guardado);
            e["activo"] = true;
            Desenlace r =
                negado(QStringLiteral("duplicada"),
                       QStringLiteral("Ya existía como '%1' (#%2), ").arg(guardado).arg(id) + como,
                       "clientes_ya_existian", std::move(e));
            r.entidad_id = id;
            return r;
        }

        const std::optional<QString> pais_conocido =
            pais_telefono_valido(texto(datos, "telefono_pais"));
        const QString pais =
            pais_conocido ? *pais_conocido : QString::fromLatin1(PAIS_TELEFONO_POR_OMISION);
        qint64 id = 0;
        try {
            id = db_.agregar_cliente(nombre, telefono, texto(datos, "correo"),
                                     texto(datos, "direccion"), 0, false, QString(), false,
                                     QString(), QString(), QString(), QString(),
                                     monto(datos, "limite_credito").value_or(0.0), pais);
        } catch (const ErrorValidacion &e) {
            Desenlace r =
                invalida(uuid, QStringLiteral("Cliente '%1': %2")
                                   .arg(nombre.isEmpty() ? QStringLiteral("(sin nombre)") : nombre,
                                        e.mensaje()));
            r.detalle = e.mensaje();
            return r;
        }
        Registro e = Registro::object();
        e["uuid"] = a_std(uuid);
        e["cliente_id"] = id;
        e["nombre"] = a_std(nombre);
        e["telefono"] = a_std(telefono);
        e["telefono_pais"] = a_std(pais);
        return hecho(QStringLiteral("aplicada"),
                     QStringLiteral("Cliente #%1 — %2").arg(id).arg(nombre), id, "clientes_nuevos",
                     std::move(e));
    }

    Desenlace deuda_nueva(const QString &uuid, const json &datos, const QString &fecha_op)
    {
        const QString nombre_dado = texto(datos, "nombre").trimmed();
        const QString nombre = nombre_dado.isEmpty() ? QStringLiteral("sin nombre") : nombre_dado;
        const QString telefono = texto(datos, "telefono").trimmed();
        const QString nota = texto(datos, "nota").trimmed();
        const std::optional<double> cuanto = monto(datos, "monto");
        if (!cuanto)
            return invalida(uuid, QStringLiteral("El monto de la deuda no es un número: ") +
                                      como_llego(datos, "monto"));
        if (!(*cuanto > 0))
            return invalida(uuid, QStringLiteral("La deuda de '%1' viene en $%2: tiene que ser "
                                                 "mayor que cero.")
                                      .arg(nombre, cifra(*cuanto)));
        if (nota.isEmpty())
            return invalida(uuid, QStringLiteral("La deuda de '%1' no dice de qué viene. Anótalo "
                                                 "en el teléfono y vuelve a entregar.")
                                      .arg(nombre));

        std::optional<Fila> cliente;
        if (const auto id = entero(datos, "cliente_id"))
            cliente = db_.obtener_cliente(*id);
        if (!cliente)
            cliente = db_.cliente_duplicado(nombre_dado, telefono);
        if (!cliente)
            return invalida(
                uuid,
                QStringLiteral("La deuda de '%1' (teléfono %2) no se pudo cargar "
                               "a nadie: ese cliente no está en la tienda.")
                    .arg(nombre, telefono.isEmpty() ? QStringLiteral("sin teléfono") : telefono));
        const qint64 cliente_id = cliente->entero(QStringLiteral("id"));
        const QString guardado = cliente->texto(QStringLiteral("nombre"));
        if (cliente->entero(QStringLiteral("activo"), 1) == 0)
            return invalida(uuid, QStringLiteral("'%1' está dado de baja: reactívalo y vuelve a "
                                                 "importar la entrega para cargarle la deuda.")
                                      .arg(guardado));

        QString fecha = texto(datos, "fecha").trimmed();
        if (fecha.isEmpty())
            fecha = fecha_op.trimmed();
        Registro item = Registro::object();
        item["cliente_id"] = cliente_id;
        item["cliente"] = a_std(guardado);
        item["monto"] = *cuanto;
        item["fecha"] = a_std(fecha);
        item["nota"] = a_std(nota);
        const json *corr = miembro(datos, "correcciones");
        item["correcciones"] =
            corr && corr->is_array() ? Registro::parse(corr->dump()) : Registro::array();
        item["origen"] = a_std(dispositivo());
        item["uuid"] = a_std(uuid);
        qint64 deuda_id = 0;
        try {
            deuda_id = db_.registrar_deudas_iniciales({item}, usuario_).at(0);
        } catch (const ErrorValidacion &e) {
            return invalida(uuid,
                            QStringLiteral("La deuda de '%1': %2").arg(guardado, e.mensaje()));
        }
        int correcciones = 0;
        if (corr && corr->is_array())
            for (const json &c : *corr)
                correcciones += c.is_object() ? 1 : 0;
        Registro e = Registro::object();
        e["uuid"] = a_std(uuid);
        e["deuda_id"] = deuda_id;
        e["cliente_id"] = cliente_id;
        e["cliente"] = a_std(guardado);
        e["monto"] = *cuanto;
        e["nota"] = a_std(nota);
        e["correcciones"] = correcciones;
        return hecho(QStringLiteral("aplicada"),
                     QStringLiteral("Deuda anterior #%1 — %2 $%3")
                         .arg(deuda_id)
                         .arg(guardado, cifra(*cuanto)),
                     deuda_id, "deudas_nuevas", std::move(e));
    }

    static Desenlace correccion_negada(const QString &uuid, const char *tipo, const QString &motivo,
                                       Registro datos_de_quien)
    {
        Registro e = Registro::object();
        e["uuid"] = a_std(uuid);
        e["tipo"] = tipo;
        e["motivo"] = a_std(motivo);
        for (auto it = datos_de_quien.begin(); it != datos_de_quien.end(); ++it)
            e[it.key()] = it.value();
        return negado(QStringLiteral("rechazada"), motivo, "modificaciones_rechazadas",
                      std::move(e));
    }

    Desenlace cliente_modificado(const QString &uuid, const json &datos, const QString &fecha_op)
    {
        auto negar = [&](const QString &motivo, const Registro &id, const QString &cliente) {
            Registro quien = Registro::object();
            quien["cliente_id"] = id;
            quien["cliente"] = a_std(cliente);
            return correccion_negada(uuid, "cliente_modificado", motivo, quien);
        };
        const std::optional<qint64> id = entero(datos, "cliente_id");
        if (!id)
            return negar(QStringLiteral("La corrección de un cliente no dice de qué cliente es."),
                         Registro(nullptr), QString());
        const auto cliente = db_.obtener_cliente(*id);
        if (!cliente)
            return negar(QStringLiteral("El cliente #%1 ya no existe en la tienda.").arg(*id), *id,
                         QString());
        const QString guardado = cliente->texto(QStringLiteral("nombre"));
        if (cliente->entero(QStringLiteral("activo"), 1) == 0)
            return negar(QStringLiteral("«%1» está dado de baja en la tienda: reactívalo y vuelve "
                                        "a corregirle los datos desde el teléfono.")
                             .arg(guardado),
                         *id, guardado);
        const json *antes = miembro(datos, "antes");
        if (!antes || !antes->is_object())
            return negar(QStringLiteral("La corrección de «%1» no trae cómo estaban los datos "
                                        "antes: no se puede saber si en la tienda los cambiaron "
                                        "mientras tanto.")
                             .arg(guardado),
                         *id, guardado);

        auto normal = [](const QString &campo, const QString &valor) {
            QString v = valor.trimmed();
            if (campo == QLatin1String("telefono_pais")) {
                v = v.toUpper();
                if (v.isEmpty())
                    v = QString::fromLatin1(PAIS_TELEFONO_POR_OMISION);
            }
            return v;
        };
        QStringList finales;
        bool alguno = false;
        for (const CampoDeContacto &c : CAMPOS_DE_CONTACTO) {
            const QString campo = QString::fromLatin1(c.campo);
            const QString tienda = normal(campo, cliente->texto(campo));
            if (!miembro(datos, c.campo)) {
                finales << tienda;
                continue;
            }
            const QString nuevo = normal(campo, texto(datos, c.campo));
            const QString visto = normal(campo, texto(*antes, c.campo));
            if (nuevo == visto) {
                finales << tienda;
                continue;
            }
            if (tienda != visto)
                return negar(QStringLiteral("El %1 de «%2» se cambió en la tienda mientras tanto "
                                            "(el teléfono veía «%3» y en la tienda dice «%4»). "
                                            "No se aplicó nada de esta corrección.")
                                 .arg(QString::fromUtf8(c.etiqueta), guardado, visto, tienda),
                             *id, guardado);
            finales << nuevo;
            alguno = true;
        }
        if (!alguno) {
            Desenlace r = negado(QStringLiteral("aplicada"),
                                 QStringLiteral("Cliente #%1 — sin cambios").arg(*id), nullptr,
                                 Registro::object());
            r.entidad_id = *id;
            return r;
        }
        const QString pais = finales[3];
        if (pais != normal(QStringLiteral("telefono_pais"),
                           cliente->texto(QStringLiteral("telefono_pais"))) &&
            !pais_telefono_valido(pais))
            return negar(QStringLiteral("El país del teléfono de «%1» no se reconoce: «%2».")
                             .arg(guardado, pais),
                         *id, guardado);

        QList<Registro> cambios;
        try {
            cambios = db_.editar_contacto_cliente(
                *id, finales[0], finales[1], finales[2], finales[3], usuario_,
                origen_de_correccion(),
                QStringLiteral("capturado ") +
                    (fecha_op.isEmpty() ? QStringLiteral("sin fecha") : fecha_op));
        } catch (const ErrorValidacion &e) {
            return negar(
                QStringLiteral("No se pudo corregir a «%1»: %2").arg(guardado, e.mensaje()), *id,
                guardado);
        }
        const QString linea = lineas_de_cambios(cambios);
        if (cambios.isEmpty()) {
            Desenlace r = negado(QStringLiteral("aplicada"),
                                 QStringLiteral("Cliente #%1 — sin cambios").arg(*id), nullptr,
                                 Registro::object());
            r.entidad_id = *id;
            return r;
        }
        Registro e = Registro::object();
        e["uuid"] = a_std(uuid);
        e["cliente_id"] = *id;
        e["nombre"] = a_std(finales[0]);
        e["nombre_antes"] = a_std(guardado);
        Registro lista = Registro::array();
        for (const Registro &c : cambios)
            lista.push_back(c);
        e["cambios"] = lista;
        return hecho(QStringLiteral("aplicada"),
                     QStringLiteral("Cliente #%1 — %2").arg(*id).arg(linea), *id,
                     "clientes_modificados", std::move(e));
    }

public:
    // "etiqueta: antes → después" of each change, joined by "; "; "sin cambios" without any.
    static QString lineas_de_cambios(const QList<Registro> &cambios)
    {
        QStringList partes;
        for (const Registro &c : cambios) {
            const QString campo = de_std(c.value("campo", std::string()));
            QString etiqueta = campo;
            for (const CampoDeContacto &k : CAMPOS_DE_CONTACTO)
                if (campo == QLatin1String(k.campo))
                    etiqueta = QString::fromUtf8(k.etiqueta);
            const QString antes = de_std(c.value("antes", std::string()));
            const QString despues = de_std(c.value("despues", std::string()));
            partes << QStringLiteral("%1: %2 → %3")
                          .arg(etiqueta, antes.isEmpty() ? QStringLiteral("(vacío)") : antes,
                               despues.isEmpty() ? QStringLiteral("(vacío)") : despues);
        }
        return partes.isEmpty() ? QStringLiteral("sin cambios") : partes.join(QStringLiteral("; "));
    }

private:
    Desenlace deuda_modificada(const QString &uuid, const json &datos)
    {
        auto negar = [&](const QString &motivo, const Registro &id, const QString &cliente,
                         const Registro &cliente_id) {
            Registro quien = Registro::object();
            quien["deuda_id"] = id;
            quien["cliente"] = a_std(cliente);
            quien["cliente_id"] = cliente_id;
            return correccion_negada(uuid, "deuda_modificada", motivo, quien);
        };
        const std::optional<qint64> id = entero(datos, "deuda_id");
        if (!id)
            return negar(QStringLiteral("La corrección de una deuda no dice de qué deuda es."),
                         Registro(nullptr), QString(), Registro(nullptr));
        const auto deuda = db_.obtener_deuda_inicial(*id);
        if (!deuda)
            return negar(QStringLiteral("La deuda anterior #%1 no existe en la tienda.").arg(*id),
                         *id, QString(), Registro(nullptr));
        const QVariant cliente_v = (*deuda)[QStringLiteral("cliente_id")];
        const Registro cliente_id = json_de_variant(cliente_v);
        const QString cliente = nombre_de_cliente(db_, cliente_v);
        auto negar_esta = [&](const QString &motivo) {
            return negar(motivo, *id, cliente, cliente_id);
        };
        const double monto_tienda = deuda->numero(QStringLiteral("monto_original"));
        const double saldo_antes = deuda->numero(QStringLiteral("saldo_pendiente"));
        const QString nota_tienda = deuda->texto(QStringLiteral("nota")).trimmed();
        const QString fecha_tienda = deuda->texto(QStringLiteral("fecha")).trimmed();
        if (!(saldo_antes > 0.005))
            return negar_esta(
                QStringLiteral("Esa deuda ya quedó pagada en la tienda; probablemente "
                               "le cobraron mientras el teléfono andaba fuera. No se "
                               "corrigió."));
        const json *antes = miembro(datos, "antes");
        if (!antes || !antes->is_object())
            return negar_esta(QStringLiteral("La corrección de la deuda no trae cómo estaba antes: "
                                             "no se puede saber si en la tienda la cambiaron "
                                             "mientras tanto."));

        auto se_cambio = [&](const QString &etiqueta, const QString &visto, const QString &tienda) {
            return negar_esta(
                QStringLiteral("El %1 de la deuda anterior #%2 se cambió en la tienda "
                               "mientras tanto (el teléfono veía «%3» y en la tienda "
                               "dice «%4»). No se corrigió.")
                    .arg(etiqueta)
                    .arg(*id)
                    .arg(visto, tienda));
        };
        double monto_final = monto_tienda;
        QString nota_final = nota_tienda;
        QString fecha_final = fecha_tienda;
        bool alguno = false;
        if (miembro(datos, "monto")) {
            const std::optional<double> nuevo = monto(datos, "monto");
            if (!nuevo)
                return negar_esta(QStringLiteral("El monto corregido no es un número: ") +
                                  como_llego(datos, "monto"));
            const std::optional<double> visto = monto(*antes, "monto");
            if (!(visto && std::fabs(*visto - *nuevo) <= 0.005)) {
                if (!(visto && std::fabs(monto_tienda - *visto) <= 0.005))
                    return se_cambio(QStringLiteral("monto"),
                                     visto ? QStringLiteral("$") + cifra(*visto)
                                           : QStringLiteral("(nada)"),
                                     QStringLiteral("$") + cifra(monto_tienda));
                monto_final = *nuevo;
                alguno = true;
            }
        }
        if (miembro(datos, "nota")) {
            const QString nueva = texto(datos, "nota").trimmed();
            const QString vista = texto(*antes, "nota").trimmed();
            if (nueva != vista) {
                if (nota_tienda != vista)
                    return se_cambio(QStringLiteral("«de qué viene»"), vista, nota_tienda);
                nota_final = nueva;
                alguno = true;
            }
        }
        if (miembro(datos, "fecha")) {
            const QString nueva = texto(datos, "fecha").trimmed();
            const QString vista = texto(*antes, "fecha").trimmed();
            if (!nueva.isEmpty() && fecha_para_ordenar(nueva) != fecha_para_ordenar(vista)) {
                if (fecha_para_ordenar(fecha_tienda) != fecha_para_ordenar(vista))
                    return se_cambio(QStringLiteral("fecha"), vista, fecha_tienda);
                fecha_final = nueva;
                alguno = true;
            }
        }
        if (!alguno) {
            Desenlace r = negado(QStringLiteral("aplicada"),
                                 QStringLiteral("Deuda anterior #%1 — sin cambios").arg(*id),
                                 nullptr, Registro::object());
            r.entidad_id = *id;
            return r;
        }

        const QString motivo = texto(datos, "motivo").trimmed();
        Registro esperado = Registro::object();
        esperado["monto"] = monto_tienda;
        esperado["nota"] = a_std(deuda->texto(QStringLiteral("nota")));
        esperado["fecha"] = a_std(deuda->texto(QStringLiteral("fecha")));
        Registro hecha;
        try {
            hecha = db_.editar_deuda_inicial(*id, monto_final, nota_final, fecha_final, motivo,
                                             QString(), origen_de_correccion(), uuid, esperado,
                                             usuario_);
        } catch (const DeudaCambiada &) {
            return negar_esta(QStringLiteral("La deuda anterior #%1 de «%2» se cambió en la tienda "
                                             "justo mientras se aplicaba esta corrección. No se "
                                             "corrigió.")
                                  .arg(*id)
                                  .arg(cliente));
        } catch (const ErrorValidacion &e) {
            return negar_esta(QStringLiteral("La deuda anterior #%1 de «%2» no se corrigió: %3")
                                  .arg(*id)
                                  .arg(cliente, e.mensaje()));
        }
        const double antes_total = numero_de(hecha["antes"], "monto");
        const double despues_total = numero_de(hecha["despues"], "monto");
        const double saldo_despues = numero_de(hecha["despues"], "saldo");
        Registro e = Registro::object();
        e["uuid"] = a_std(uuid);
        e["deuda_id"] = *id;
        e["cliente_id"] = cliente_id;
        e["cliente"] = a_std(cliente);
        e["monto_antes"] = antes_total;
        e["monto_despues"] = despues_total;
        e["saldo_antes"] = saldo_antes;
        e["saldo_despues"] = saldo_despues;
        e["nota"] = a_std(nota_final);
        e["motivo"] = a_std(motivo);
        return hecho(QStringLiteral("aplicada"),
                     QStringLiteral("Deuda anterior #%1 — %2: $%3 → $%4 (debe $%5) · %6")
                         .arg(*id)
                         .arg(cliente, cifra(antes_total), cifra(despues_total),
                              cifra(saldo_despues), motivo),
                     *id, "deudas_modificadas", std::move(e));
    }

    // The refused payment entry: no sale or the sale, the debt when it is one.
    static Desenlace abono_negado(const QString &resultado, const QString &uuid,
                                  const Registro &venta_id, const Registro *deuda_id,
                                  const Registro &cuanto, const QString &cliente,
                                  const QString &motivo)
    {
        Registro e = Registro::object();
        e["uuid"] = a_std(uuid);
        e["venta_id"] = venta_id;
        if (deuda_id)
            e["deuda_id"] = *deuda_id;
        e["monto"] = cuanto;
        if (!cliente.isEmpty())
            e["cliente"] = a_std(cliente);
        e["motivo"] = a_std(motivo);
        return negado(resultado, motivo, "abonos_rechazados", std::move(e));
    }

    // A payment's amount, checked; the refusal when it is no amount or not above zero.
    static std::optional<Desenlace> revisar_monto(const QString &uuid, const json &datos)
    {
        const std::optional<double> cuanto = monto(datos, "monto");
        if (!cuanto)
            return invalida(uuid, QStringLiteral("El monto del abono no es un número: ") +
                                      como_llego(datos, "monto"));
        if (!(*cuanto > 0))
            return invalida(uuid,
                            QStringLiteral("El monto del abono debe ser mayor a cero (venía $") +
                                cifra(*cuanto) + QLatin1Char(')'));
        return std::nullopt;
    }

    // The part of a payment that fits the balance, paid; the outcome of a sale's or a debt's.
    template <typename Pagar>
    Desenlace cobrar(const QString &uuid, double cuanto, double saldo, const Registro &venta_id,
                     const Registro *deuda_id, const QString &cliente, const QString &linea,
                     Pagar pagar)
    {
        const double parte = redondear2(std::min(cuanto, saldo));
        const double sobrante = redondear2(cuanto - parte);
        double restante = 0;
        try {
            restante = pagar(parte);
        } catch (const ErrorValidacion &e) {
            return abono_negado(QStringLiteral("rechazada"), uuid, venta_id, deuda_id, cuanto,
                                cliente, e.mensaje());
        }
        Registro e = Registro::object();
        e["uuid"] = a_std(uuid);
        e["venta_id"] = venta_id;
        if (deuda_id)
            e["deuda_id"] = *deuda_id;
        e["cliente"] = a_std(cliente);
        if (sobrante > 0.005) {
            e["monto_cobrado"] = cuanto;
            e["monto_aplicado"] = parte;
            e["sobrante"] = sobrante;
            e["saldo_restante"] = restante;
            return hecho(QStringLiteral("parcial"),
                         QStringLiteral("Se aplicaron $%1 de $%2; sobraron $%3")
                             .arg(cifra(parte), cifra(cuanto), cifra(sobrante)),
                         std::nullopt, "abonos_parciales", std::move(e));
        }
        e["monto"] = parte;
        e["saldo_restante"] = restante;
        return hecho(QStringLiteral("aplicada"), linea + QStringLiteral(" — $") + cifra(parte),
                     std::nullopt, "abonos_aplicados", std::move(e));
    }

    Desenlace abono(const QString &uuid, const json &datos)
    {
        if (auto malo = revisar_monto(uuid, datos))
            return *malo;
        const double cuanto = *monto(datos, "monto");
        const json *v = miembro(datos, "venta_id");
        const Registro venta_id = v ? Registro::parse(v->dump()) : Registro(nullptr);
        const std::optional<qint64> id = entero(datos, "venta_id");
        std::optional<Fila> venta;
        if (id)
            venta = db_.conn->uno(QStringLiteral("SELECT v.saldo_pendiente, v.cliente,"
                                                 " c.nombre AS nombre_cliente FROM ventas v"
                                                 " LEFT JOIN clientes c ON c.id = v.cliente_id"
                                                 " WHERE v.id = ?"),
                                  {qlonglong(*id)});
        if (!venta)
            return abono_negado(QStringLiteral("rechazada"), uuid, venta_id, nullptr, cuanto,
                                QString(),
                                QStringLiteral("La venta #%1 no existe en la tienda.")
                                    .arg(como_llego(datos, "venta_id")));
        QString cliente = venta->texto(QStringLiteral("nombre_cliente"));
        if (cliente.isEmpty())
            cliente = venta->texto(QStringLiteral("cliente"));
        const double saldo = venta->numero(QStringLiteral("saldo_pendiente"));
        if (!(saldo > 0.005))
            return abono_negado(QStringLiteral("rechazada"), uuid, venta_id, nullptr, cuanto,
                                cliente,
                                QStringLiteral("Esa venta ya quedó pagada en la tienda; "
                                               "probablemente le cobraron mientras el teléfono "
                                               "andaba fuera."));
        return cobrar(uuid, cuanto, saldo, venta_id, nullptr, cliente,
                      QStringLiteral("Venta #%1").arg(*id), [&](double parte) {
                          return db_.registrar_abono(*id, parte, usuario_,
                                                     QStringLiteral("Efectivo"));
                      });
    }

    Desenlace abono_deuda(const QString &uuid, const json &datos)
    {
        const json *cuanto_dado = miembro(datos, "monto");
        const Registro cuanto_como_vino = cuanto_dado && cuanto_dado->is_number()
                                              ? Registro::parse(cuanto_dado->dump())
                                              : Registro(0);
        std::optional<qint64> id = entero(datos, "deuda_id");
        const json *dado = miembro(datos, "deuda_id");
        const QString captura = texto(datos, "deuda_uuid");
        if ((!dado || dado->is_null()) && !captura.isEmpty()) {
            if (capturas_.contains(captura))
                id = capturas_.value(captura);
            else
                id = db_.sync_deuda_de_la_captura(captura);
            if (!id) {
                const auto registro = db_.sync_operacion(captura);
                const bool se_aplico =
                    registro &&
                    registro->texto(QStringLiteral("tipo")) == QLatin1String("deuda_nueva") &&
                    registro->texto(QStringLiteral("resultado")) == QLatin1String("aplicada");
                const Registro sin_deuda(nullptr);
                if (se_aplico)
                    return abono_negado(QStringLiteral("rechazada"), uuid, Registro(nullptr),
                                        &sin_deuda, cuanto_como_vino, QString(),
                                        QStringLiteral("Ese abono es de una deuda que se capturó "
                                                       "en el teléfono y que ya no está en la "
                                                       "tienda (se quitó o se borró el "
                                                       "historial). No se le acreditó a nadie."));
                // Kept open: once the tray with the capture comes in, this payment applies.
                return abono_negado(QStringLiteral("invalida"), uuid, Registro(nullptr), &sin_deuda,
                                    cuanto_como_vino, QString(),
                                    QStringLiteral("Ese abono es de una deuda que se capturó en el "
                                                   "teléfono y no vino en esta entrega. Importa el "
                                                   "archivo que la trae y vuelve a intentarlo."));
            }
        }
        if (auto malo = revisar_monto(uuid, datos))
            return *malo;
        const double cuanto = *monto(datos, "monto");
        const Registro deuda_id =
            id ? Registro(*id) : (dado ? Registro::parse(dado->dump()) : Registro(nullptr));
        std::optional<Fila> deuda;
        if (id)
            deuda = db_.conn->uno(QStringLiteral("SELECT d.saldo_pendiente, c.nombre AS"
                                                 " nombre_cliente FROM deudas_iniciales d"
                                                 " LEFT JOIN clientes c ON c.id = d.cliente_id"
                                                 " WHERE d.id = ?"),
                                  {qlonglong(*id)});
        if (!deuda)
            return abono_negado(
                QStringLiteral("rechazada"), uuid, Registro(nullptr), &deuda_id, cuanto, QString(),
                QStringLiteral("La deuda anterior #%1 no existe en la tienda.")
                    .arg(id ? QString::number(*id) : como_llego(datos, "deuda_id")));
        const QString cliente = deuda->texto(QStringLiteral("nombre_cliente"));
        const double saldo = deuda->numero(QStringLiteral("saldo_pendiente"));
        if (!(saldo > 0.005))
            return abono_negado(QStringLiteral("rechazada"), uuid, Registro(nullptr), &deuda_id,
                                cuanto, cliente,
                                QStringLiteral("Esa deuda ya quedó saldada en la tienda; "
                                               "probablemente le cobraron mientras el teléfono "
                                               "andaba fuera."));
        return cobrar(uuid, cuanto, saldo, Registro(nullptr), &deuda_id, cliente,
                      QStringLiteral("Deuda anterior #%1").arg(*id), [&](double parte) {
                          return db_.registrar_abono_deuda_inicial(
                              *id, parte, QStringLiteral("Efectivo"), usuario_);
                      });
    }

    Database &db_;
    QString usuario_;
    QString aparato_;
    QHash<QString, qint64> capturas_;
};

// The entries of one list of a report.
std::vector<Registro> entradas(const Registro &r, const char *clave)
{
    std::vector<Registro> v;
    auto it = r.find(clave);
    if (it != r.end() && it->is_array())
        for (const Registro &e : *it)
            v.push_back(e);
    return v;
}

qsizetype cuantas(const Registro &r, const char *clave)
{
    auto it = r.find(clave);
    return it != r.end() && it->is_array() ? qsizetype(it->size()) : 0;
}

QString t(const Registro &e, const char *clave)
{
    return texto_de(e, clave);
}

double n(const Registro &e, const char *clave)
{
    return numero_de(e, clave);
}

// "Deuda anterior #n" when the entry names a debt, else "Venta #n".
QString cuenta(const Registro &e)
{
    if (!es_nulo_en(e, "deuda_id"))
        return QStringLiteral("Deuda anterior #") + t(e, "deuda_id");
    return QStringLiteral("Venta #") + t(e, "venta_id");
}

double dinero_completo(const Registro &r)
{
    double s = 0;
    for (const Registro &e : entradas(r, "abonos_aplicados"))
        s += n(e, "monto");
    return redondear2(s);
}

double dinero_a_medias(const Registro &r)
{
    double s = 0;
    for (const Registro &e : entradas(r, "abonos_parciales"))
        s += n(e, "monto_aplicado");
    return redondear2(s);
}

qsizetype por_revisar(const Registro &r)
{
    return cuantas(r, "abonos_rechazados") + cuantas(r, "invalidas") +
           cuantas(r, "clientes_ya_existian") + cuantas(r, "modificaciones_rechazadas");
}

QString plural(qsizetype cuantos)
{
    return cuantos == 1 ? QString() : QStringLiteral("s");
}

bool tipo_conocido(const QString &tipo)
{
    return std::any_of(TIPOS.begin(), TIPOS.end(),
                       [&](const char *k) { return tipo == QLatin1String(k); });
}

// The name of a JSON value's kind, for an operation that is not an object.
QString clase_de(const json &v)
{
    return QString::fromLatin1(v.type_name());
}

QString uuid_de(const json &op)
{
    const json *u = miembro(op, "uuid");
    return u && u->is_string() ? de_std(u->get<std::string>()) : QString();
}

} // namespace

Registro acuse_de_la_operacion(const Fila &fila)
{
    Registro acuse = Registro::object();
    acuse["uuid"] = a_std(fila.texto(QStringLiteral("uuid")));
    acuse["resultado"] = a_std(fila.texto(QStringLiteral("resultado")));
    if (!fila.es_nulo(QStringLiteral("entidad_id")))
        acuse["entidad_id"] = fila.entero(QStringLiteral("entidad_id"));
    return acuse;
}

Registro importar_bandeja(Database &db, const nlohmann::json &datos,
                          const QString &empleado_usuario)
{
    const QString aparato = texto(datos, "aparato").trimmed();
    Registro reporte = Registro::object();
    reporte["origen"] = a_std(aparato.isEmpty() ? QStringLiteral("app de cobranza") : aparato);
    reporte["generado"] = a_std(texto(datos, "corte"));
    for (const char *l : LISTAS)
        reporte[l] = Registro::array();

    const json *operaciones = miembro(datos, "operaciones");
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
    std::vector<EnOrden> orden;
    for (const json &op : *operaciones) {
        const QString tipo = op.is_object() ? texto(op, "tipo") : QString();
        if (!op.is_object() || !tipo_conocido(tipo)) {
            Registro e = Registro::object();
            const QString uuid = uuid_de(op);
            if (!uuid.isNull())
                e["uuid"] = a_std(uuid);
            e["motivo"] = a_std(QStringLiteral("Tipo de operación desconocido: ") +
                                (op.is_object() ? tipo : clase_de(op)));
            reporte["invalidas"].push_back(e);
            continue;
        }
        const int grupo =
            int(std::find_if(TIPOS.begin(), TIPOS.end(),
                             [&](const char *k) { return tipo == QLatin1String(k); }) -
                TIPOS.begin());
        const json *f = miembro(op, "fecha");
        const QString fecha = f && f->is_string() && !f->get<std::string>().empty()
                                  ? de_std(f->get<std::string>())
                                  : QStringLiteral("9999-99-99");
        orden.push_back({grupo, fecha, uuid_de(op), &op});
    }
    std::stable_sort(orden.begin(), orden.end(), [](const EnOrden &a, const EnOrden &b) {
        if (a.grupo != b.grupo)
            return a.grupo < b.grupo;
        if (a.fecha != b.fecha)
            return a.fecha < b.fecha;
        return a.uuid < b.uuid;
    });

    Importacion importacion(db, empleado_usuario, aparato);
    for (const EnOrden &o : orden) {
        const json &op = *o.op;
        const QString tipo = de_std(TIPOS[size_t(o.grupo)]);
        // An empty identifier can no more tell two operations apart than a missing one.
        if (o.uuid.isEmpty()) {
            Registro e = Registro::object();
            e["motivo"] = "La operación no trae identificador (uuid); no se puede garantizar que "
                          "no se aplique dos veces.";
            reporte["invalidas"].push_back(e);
            continue;
        }
        const QString fecha_op = texto(op, "fecha");

        Desenlace fin;
        {
            // The write lock is taken before anything is read, and the operation's writes and
            // its record commit together: a tray sent again finds either both or neither.
            EscrituraAgrupada grupo(db);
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
            fin = importacion.aplicar(tipo, o.uuid, op);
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
        if (tipo == QLatin1String("deuda_nueva") && fin.resultado == QLatin1String("aplicada") &&
            fin.entidad_id)
            importacion.recordar_captura(o.uuid, *fin.entidad_id);
        if (fin.lista)
            reporte[fin.lista].push_back(fin.entrada);
    }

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

bool hubo_algo_que_revisar(const Registro &reporte)
{
    return cuantas(reporte, "abonos_parciales") + por_revisar(reporte) > 0;
}

QStringList lo_que_hay_que_revisar(const Registro &reporte, int tope)
{
    QStringList lineas;
    for (const Registro &e : entradas(reporte, "invalidas")) {
        const QString motivo = t(e, "motivo");
        lineas << QStringLiteral("• ") +
                      (motivo.isEmpty() ? QStringLiteral("Operación inválida") : motivo);
    }
    for (const Registro &e : entradas(reporte, "abonos_rechazados"))
        lineas << QStringLiteral("• Abono rechazado en %1: %2").arg(cuenta(e), t(e, "motivo"));
    for (const Registro &e : entradas(reporte, "abonos_parciales"))
        lineas << QStringLiteral("• Abono parcial en %1").arg(cuenta(e));
    for (const Registro &e : entradas(reporte, "modificaciones_rechazadas"))
        lineas << QStringLiteral("• Corrección no aplicada: %1").arg(t(e, "motivo"));
    for (const Registro &e : entradas(reporte, "clientes_ya_existian"))
        lineas << QStringLiteral("• '%1' ya estaba en la tienda como '%2' (#%3)")
                      .arg(t(e, "nombre_en_app"), t(e, "nombre_en_tienda"), t(e, "cliente_id"));
    const int limite = std::max(0, tope);
    if (lineas.size() > limite) {
        const qsizetype resto = lineas.size() - limite;
        lineas = lineas.mid(0, limite);
        lineas << QStringLiteral("• …y %1 más, en el recuadro de resultado.").arg(resto);
    }
    return lineas;
}

QString resumen_corto(const Registro &reporte)
{
    QStringList partes;
    const qsizetype abonos =
        cuantas(reporte, "abonos_aplicados") + cuantas(reporte, "abonos_parciales");
    if (abonos)
        partes << QStringLiteral("%1 abono%2 ($%3)")
                      .arg(abonos)
                      .arg(plural(abonos),
                           cifra(dinero_completo(reporte) + dinero_a_medias(reporte)));
    const auto con_plural = [&](const char *lista, const char *forma) {
        const qsizetype k = cuantas(reporte, lista);
        if (k)
            partes << QString::fromUtf8(forma).arg(k).arg(plural(k)).arg(plural(k));
    };
    con_plural("clientes_nuevos", "%1 cliente%2 nuevo%3");
    con_plural("deudas_nuevas", "%1 deuda%2 capturada%3");
    con_plural("clientes_modificados", "%1 cliente%2 corregido%3");
    con_plural("deudas_modificadas", "%1 deuda%2 corregida%3");
    if (const qsizetype k = por_revisar(reporte))
        partes << QStringLiteral("%1 por revisar").arg(k);
    if (const qsizetype k = cuantas(reporte, "ya_importadas"))
        partes << QStringLiteral("%1 ya estaban").arg(k);
    return partes.isEmpty() ? QStringLiteral("nada nuevo") : partes.join(QStringLiteral(", "));
}

QString resumen_texto(const Registro &reporte)
{
    const double completo = dinero_completo(reporte);
    const double a_medias = dinero_a_medias(reporte);
    QStringList l;
    l << QStringLiteral("Abonos aplicados completos: %1 ($%2)")
             .arg(cuantas(reporte, "abonos_aplicados"))
             .arg(cifra(completo));
    if (const qsizetype k = cuantas(reporte, "abonos_parciales"))
        l << QStringLiteral("Abonos aplicados a medias: %1 ($%2 de lo que traían)")
                 .arg(k)
                 .arg(cifra(a_medias));
    l << QStringLiteral("Total que entró a la caja: $") + cifra(completo + a_medias);
    l << QStringLiteral("Clientes nuevos: %1").arg(cuantas(reporte, "clientes_nuevos"));
    if (const qsizetype k = cuantas(reporte, "deudas_nuevas")) {
        double total = 0;
        for (const Registro &e : entradas(reporte, "deudas_nuevas"))
            total += n(e, "monto");
        l << QStringLiteral("Deudas capturadas en la calle: %1 ($%2)").arg(k).arg(cifra(total));
    }
    const auto quien = [](const Registro &e) {
        const QString c = t(e, "cliente");
        return c.isEmpty() ? QStringLiteral("sin cliente") : c;
    };
    const auto bloque = [&](const char *lista, const QString &titulo, auto linea) {
        const std::vector<Registro> es = entradas(reporte, lista);
        if (es.empty())
            return;
        l << QString() << titulo;
        for (const Registro &e : es)
            l << linea(e);
    };
    bloque("clientes_modificados",
           QStringLiteral("Clientes corregidos desde el teléfono: %1")
               .arg(cuantas(reporte, "clientes_modificados")),
           [&](const Registro &e) {
               QList<Registro> cambios;
               if (auto it = e.find("cambios"); it != e.end() && it->is_array())
                   for (const Registro &c : *it)
                       cambios.append(c);
               return QStringLiteral("  · %1 (#%2): %3")
                   .arg(t(e, "nombre"), t(e, "cliente_id"),
                        Importacion::lineas_de_cambios(cambios));
           });
    bloque("deudas_modificadas",
           QStringLiteral("Deudas corregidas desde el teléfono: %1")
               .arg(cuantas(reporte, "deudas_modificadas")),
           [&](const Registro &e) {
               return QStringLiteral("  · Deuda anterior #%1 (%2): $%3 → $%4, ahora debe $%5. "
                                     "Motivo: %6")
                   .arg(t(e, "deuda_id"), quien(e), cifra(n(e, "monto_antes")),
                        cifra(n(e, "monto_despues")), cifra(n(e, "saldo_despues")), t(e, "motivo"));
           });
    bloque("abonos_parciales", QStringLiteral("Abonos que no cupieron completos:"),
           [&](const Registro &e) {
               return QStringLiteral("  · %1 (%2): se cobraron $%3 pero solo cabían $%4. Sobran "
                                     "$%5 por devolver o aplicar a otra venta.")
                   .arg(cuenta(e), quien(e), cifra(n(e, "monto_cobrado")),
                        cifra(n(e, "monto_aplicado")), cifra(n(e, "sobrante")));
           });
    bloque("abonos_rechazados", QStringLiteral("Abonos que no se pudieron aplicar:"),
           [&](const Registro &e) {
               return QStringLiteral("  · %1 (%2), $%3: %4")
                   .arg(cuenta(e), quien(e), cifra(n(e, "monto")), t(e, "motivo"));
           });
    bloque("modificaciones_rechazadas",
           QStringLiteral("Correcciones que no se aplicaron (la tienda se quedó como estaba):"),
           [&](const Registro &e) { return QStringLiteral("  · ") + t(e, "motivo"); });
    bloque("clientes_ya_existian",
           QStringLiteral("Clientes que ya estaban dados de alta (no se duplicaron):"),
           [&](const Registro &e) {
               const QString en_app = t(e, "nombre_en_app");
               QString r = QStringLiteral("  · %1 / %2 ya existe como '%3' (#%4)")
                               .arg(en_app.isEmpty() ? QStringLiteral("(sin nombre)") : en_app,
                                    t(e, "telefono"), t(e, "nombre_en_tienda"), t(e, "cliente_id"));
               if (!bandera_de(e, "activo", true))
                   r += QStringLiteral(" — está dado de baja, hay que reactivarlo");
               return r;
           });
    if (const qsizetype k = cuantas(reporte, "ya_importadas"))
        l << QString()
          << QStringLiteral("Operaciones que ya se habían importado antes y se ignoraron: %1")
                 .arg(k);
    bloque("invalidas", QStringLiteral("Operaciones con datos incorrectos:"),
           [&](const Registro &e) { return QStringLiteral("  · ") + t(e, "motivo"); });
    return l.join(QLatin1Char('\n'));
}

std::optional<Registro> ya_se_importo_completo(Database &db, const nlohmann::json &datos)
{
    const json *operaciones = miembro(datos, "operaciones");
    if (!operaciones || !operaciones->is_array() || operaciones->empty())
        return std::nullopt;
    QStringList uuids;
    for (const json &op : *operaciones) {
        if (!op.is_object() || !tipo_conocido(texto(op, "tipo")))
            return std::nullopt;
        const QString uuid = uuid_de(op);
        if (uuid.isEmpty())
            return std::nullopt;
        uuids << uuid;
    }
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
    info["operaciones"] = qint64(operaciones->size());
    info["primera_fecha"] = a_std(primera);
    info["ultima_fecha"] = a_std(ultima);
    return info;
}

QString texto_ya_importado(const Registro &info)
{
    const QString ultima = t(info, "ultima_fecha");
    const qint64 cuantas_ops = entero_de(info, "operaciones");
    QStringList l;
    l << QStringLiteral("Este archivo ya se había importado") +
             (ultima.isEmpty() ? QStringLiteral(".")
                               : QStringLiteral(" el ") + ultima + QLatin1Char('.'));
    l << QString();
    l << (cuantas_ops == 1 ? QStringLiteral("La operación que trae ya estaba registrada")
                           : QStringLiteral("Las %1 operaciones que trae ya estaban registradas")
                                 .arg(cuantas_ops)) +
             QStringLiteral(", así que no se aplicó nada de nuevo: nadie quedó cobrado dos veces.");
    l << QString();
    l << QStringLiteral("Si esperabas cobros nuevos, lo más probable es que hayas tomado el "
                        "archivo de la entrega anterior. Genera uno nuevo en el teléfono y "
                        "guárdalo con otro nombre para no confundirlos.");
    return l.join(QLatin1Char('\n'));
}

} // namespace sincronizacion
