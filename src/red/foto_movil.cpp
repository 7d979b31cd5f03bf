/*
 * Builds the phone's snapshot as one JSON object from the store's articles, services, customers
 * and settings, and stamps it with a fingerprint of its own content. generar_foto drives the work:
 * small converters turn each row into JSON, _comprobante adds the receipt texts and logo, and
 * huella hashes the result just before the time of creation is added. The only state kept between
 * calls is the last converted logo, guarded by a mutex because snapshots may be built on several
 * threads.
 */
#include "red/foto_movil.h"

#include "caja/ticket.h"
#include "database/database.h"
#include "database/utilidades.h"
#include "nucleo/unidades.h"
#include "red/inventario_remoto.h"
#include "red/sincronizacion.h"
#include "tienda/catalogo_comun.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <mutex>

namespace movil {

namespace {

// Text read from the store; SQLite's text reaches us through QString, whose decoding replaces a
// byte that is not UTF-8 the same way every time, so the fingerprint stays stable.
std::string texto(const Fila &f, const char *columna)
{
    const QString c = QString::fromLatin1(columna);
    return f.es_nulo(c) ? std::string() : a_std(f.texto(c));
}

// Null, or text that is not a number, gives the default; any number other than zero is true. So
// "1" is true, "0" is false and "abc" falls back to `por_omision`.
bool bandera(const QVariant &v, bool por_omision)
{
    if (v.isNull())
        return por_omision;
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? d != 0 : por_omision;
}

json unidades_de_venta()
{
    json r = json::array();
    // The texts are copied by pointer and length, so they need no terminating zero.
    for (const unidades::Unidad &u : unidades::UNIDADES)
        r.push_back({{"clave", std::string(u.clave.data(), size_t(u.clave.size()))},
                     {"nombre", std::string(u.nombre.data(), size_t(u.nombre.size()))},
                     {"corto", std::string(u.corto.data(), size_t(u.corto.size()))},
                     {"decimales", u.decimales}});
    return r;
}

json lista(const QStringList &textos)
{
    json r = json::array();
    for (const QString &t : textos)
        r.push_back(a_std(t));
    return r;
}

// The single remembered logo. It is valid for one pair of path and modification time, and is
// replaced whole, never field by field.
struct LogoHecho
{
    QString ruta;
    QDateTime modificado;
    QString texto;
    // False only until the first conversion is stored. A failed conversion is stored as well, with
    // an empty texto, so a broken image is not decoded again until its file changes.
    bool hay = false;
};

// A local static is created on first use, and the language makes that creation safe between
// threads.
std::mutex &cerrojo_logo()
{
    static std::mutex m;
    return m;
}

// Hands out a reference to shared data: hold cerrojo_logo for as long as it is used.
LogoHecho &_logo_hecho()
{
    static LogoHecho hecho;
    return hecho;
}

QString logo_a_base64(const QString &ruta)
{
    QImage imagen(ruta);
    if (imagen.isNull())
        return QString();
    // Brings images of any pixel format to one with an alpha channel, so transparency survives the
    // scaling and the PNG.
    imagen = imagen.convertToFormat(QImage::Format_RGBA8888);
    // Only shrinks, keeping proportions: 1024 × 512 becomes 256 × 128, while 100 × 80 stays as it
    // is.
    if (imagen.width() > LADO_LOGO || imagen.height() > LADO_LOGO)
        imagen = imagen.scaled(LADO_LOGO, LADO_LOGO, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter escritor(&buffer, "png");
    escritor.setCompression(9);
    escritor.setOptimizedWrite(true);
    if (!escritor.write(imagen))
        return QString();
    return QString::fromLatin1(bytes.toBase64());
}

} // namespace

// Forwards to the envelope's function so that there is a single canonical form; changing it there
// changes the fingerprints made here.
std::string _canonico(const json &datos) { return sincronizacion::_canonico(datos); }

QString huella(const json &datos)
{
    const std::string texto = _canonico(datos);
    // fromRawData does not copy, so `texto` must stay alive until the hash is done, which it does
    // within this statement.
    return QString::fromLatin1(
        QCryptographicHash::hash(QByteArray::fromRawData(texto.data(), qsizetype(texto.size())),
                                 QCryptographicHash::Sha256)
            .toHex());
}

json _articulo(const Fila &v)
{
    // Normalized first, because the rounding of both stock figures below depends on the unit.
    const QString unidad = unidades::normalizar(v.texto(QStringLiteral("unidad_venta")));
    const auto por_empaque = inventario_remoto::_por_empaque(v);
    json a = json::object();
    a["id"] = v.entero(QStringLiteral("id"));
    a["producto_id"] = v.entero(QStringLiteral("producto_id"));
    a["codigo"] = texto(v, "codigo");
    a["nombre"] = texto(v, "nombre_producto");
    a["descripcion"] = a_std(utilidades::descripcion_de_variante(v));
    a["talla"] = texto(v, "talla");
    a["color"] = texto(v, "color");
    a["marca"] = texto(v, "descripcion");
    a["categoria"] = texto(v, "categoria");
    a["precio"] = v.numero(QStringLiteral("precio_venta_efectivo"));
    a["stock"] = unidades::redondear(v.numero(QStringLiteral("stock")), unidad);
    a["stock_minimo"] = unidades::redondear(v.numero(QStringLiteral("stock_minimo")), unidad);
    a["controla_stock"] = bandera(v[QStringLiteral("controla_stock")], true);
    a["alerta_stock"] = bandera(v[QStringLiteral("alerta_stock")], true);
    a["unidad"] = a_std(unidad);
    // An article without a package quantity carries null here, which a reader can tell apart from
    // a number.
    a["por_empaque"] = por_empaque ? json(*por_empaque) : json();
    a["caduca"] = texto(v, "caducidad");
    return a;
}

json _escalones(Database &db, qint64 servicio_id)
{
    json r = json::array();
    for (const RangoDeVolumen &rango : db.precios_por_volumen(servicio_id))
        r.push_back({{"desde", rango.first}, {"precio", rango.second}});
    return r;
}

// The price is read from the costo column of the service.
json _servicio(Database &db, const Fila &s)
{
    const qint64 id = s.entero(QStringLiteral("id"));
    json r = {{"id", id},
              {"nombre", texto(s, "nombre")},
              {"precio", s.numero(QStringLiteral("costo"))}};
    // The precios key exists only when the service has volume prices, so a reader must take its
    // absence as a single flat price.
    json pasos = _escalones(db, id);
    if (!pasos.empty())
        r["precios"] = std::move(pasos);
    return r;
}

// Fields are picked one by one, so a new column in the customer row does not reach the phone until
// it is named here.
json _cliente(const Fila &c)
{
    return {{"id", c.entero(QStringLiteral("id"))},
            {"nombre", texto(c, "nombre")},
            {"telefono", texto(c, "telefono")},
            {"correo", texto(c, "correo")},
            {"direccion", texto(c, "direccion")}};
}

QString _logo_en_base64(const std::optional<QString> &ruta)
{
    if (!ruta || ruta->isEmpty())
        return QString();
    const QFileInfo info(*ruta);
    if (!info.exists())
        return QString();
    // Taken before the image is read. If the file is replaced in between, the stored time is the
    // older one and the next call converts the logo again.
    const QDateTime modificado = info.lastModified();
    if (!modificado.isValid())
        return QString();
    // Held during the conversion too, so a second thread asking for the same logo waits and then
    // reuses the result.
    std::lock_guard<std::mutex> cerrado(cerrojo_logo());
    LogoHecho &hecho = _logo_hecho();
    if (hecho.hay && hecho.ruta == *ruta && hecho.modificado == modificado)
        return hecho.texto;
    // There is one slot, so asking for another path drops the previous logo.
    hecho = LogoHecho{*ruta, modificado, logo_a_base64(*ruta), true};
    return hecho.texto;
}

json _comprobante(Database &db, const std::optional<QString> &ruta_logo)
{
    const Registro config = db.get_ticket_config();
    const bool mostrar_logo = bandera_de(config, "mostrar_logo", true);
    // A missing list, or a configuration that is not an object, becomes an empty list, so the
    // receipt simply has no extra lines.
    const Registro campos = config.is_object() && config.contains("campos_extra")
                                ? config["campos_extra"]
                                : Registro::array();
    json arriba = json::array(), final_ = json::array();
    // Only the exact position "arriba" goes to the header; any other value ends up in the footer.
    for (const Registro &c : campos_extra_activos(campos)) {
        const std::string t = a_std(texto_de(c, "texto"));
        (texto_de(c, "posicion") == QLatin1String("arriba") ? arriba : final_).push_back(t);
    }
    return {{"logo", mostrar_logo ? a_std(_logo_en_base64(ruta_logo)) : std::string()},
            {"arriba", arriba},
            {"final", final_}};
}

bool _con_caducidades(Database &db) { return db.caducidades_activas(); }

json generar_foto(Database &db, const QDate &hoy, const std::optional<QString> &ruta_logo)
{
    // An invalid date, the default argument, means today on this computer.
    const QDate fecha = hoy.isValid() ? hoy : QDate::currentDate();
    const Filas variantes = db.buscar_variantes(QString(), true);
    const bool caducidades = _con_caducidades(db);

    json servicios = json::array();
    for (const Fila &s : db.listar_servicios())
        servicios.push_back(_servicio(db, s));
    json clientes = json::array();
    for (const Fila &c : db.listar_clientes())
        clientes.push_back(_cliente(c));
    json productos = json::array();
    // Articles over the limit are left out but counted: with 20500 variants, 20000 travel and
    // productos_de_mas says 500.
    const qsizetype cuantos = std::min<qsizetype>(variantes.size(), MAXIMO_DE_ARTICULOS);
    for (qsizetype i = 0; i < cuantos; ++i)
        productos.push_back(_articulo(variantes[i]));

    json foto = json::object();
    foto["version"] = VERSION;
    foto["sistema"] = a_std(SISTEMA);
    foto["negocio"] = a_std(db.get_config(QStringLiteral("nombre_quelmora"), NEGOCIO_POR_OMISION));
    foto["hoy"] = a_std(fecha.toString(QStringLiteral("yyyy-MM-dd")));
    foto["operaciones_que_acepta"] = lista(OPERACIONES_QUE_ACEPTA);
    foto["campos_de_variante"] = json::array({{{"clave", "color"}, {"nombre", "Color"}}});
    foto["unidades"] = unidades_de_venta();
    foto["servicios"] = std::move(servicios);
    foto["caducidades"] = caducidades;
    // Zero when expiry tracking is off, so the key is always present.
    foto["dias_aviso_caducidad"] = caducidades ? db.dias_aviso_caducidad() : 0;
    foto["clientes"] = std::move(clientes);
    foto["productos"] = std::move(productos);
    foto["productos_de_mas"] = qint64(variantes.size() - cuantos);
    foto["categorias_producto"] = lista(catalogo_comun::categorias_disponibles(db));
    foto["metodos_pago"] = lista(METODOS_DE_PAGO);
    foto["cliente_sin_ficha"] = a_std(CLIENTE_SIN_FICHA);
    foto["comprobante"] = _comprobante(db, ruta_logo);
    // Must come before generada is set: with the time inside, two snapshots of unchanged data
    // would never match. The date in hoy is part of the hash, so the fingerprint does change from
    // day to day. To recompute it, remove both huella and generada first.
    foto["huella"] = a_std(huella(foto));
    foto["generada"] =
        a_std(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    return foto;
}

} // namespace movil
