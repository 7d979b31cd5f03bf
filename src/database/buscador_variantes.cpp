#include "database/buscador_variantes.h"

#include "database/conexion.h"

#include <sqlite3.h>

#include <QSet>
#include <algorithm>
#include <cstring>
#include <mutex>
#include <numeric>
#include <unordered_map>
#include <utility>

namespace {

const QString COLUMNAS =
    QStringLiteral("SELECT v.*, p.nombre AS nombre_producto, p.categoria AS categoria,"
                   " p.unidad_venta AS unidad_venta, p.por_empaque AS por_empaque,"
                   " COALESCE(v.precio_venta, p.precio_venta) AS precio_venta_efectivo,"
                   " COALESCE(v.precio_costo, p.precio_costo) AS precio_costo_efectivo,"
                   " p.descripcion AS descripcion, p.tipo_producto AS tipo_producto,"
                   " p.proveedor AS proveedor, p.proveedor_id AS proveedor_id");
const QString DESDE = QStringLiteral(" FROM variantes v JOIN productos p ON p.id = v.producto_id");

// What the update hook saw on one connection since the copy last looked.
struct Cambios
{
    qint64 vistos = 0;
    QSet<qint64> variantes, productos;
    bool altas_o_bajas = false;
};

std::mutex candado;

std::unordered_map<sqlite3 *, Cambios> &anotados()
{
    static std::unordered_map<sqlite3 *, Cambios> mapa;
    return mapa;
}

// Runs inside SQLite for every row this connection inserts, updates or deletes. The argument is
// the connection itself, looked up in the map: a copy that is gone leaves nothing to dangle.
// SQLite neither counts nor reports the rows that an OR REPLACE conflict deletes; nothing writes
// products or variants that way (their history rows would lose them).
void al_cambiar(void *arg, int operacion, const char *, const char *tabla, sqlite3_int64 fila)
{
    std::lock_guard<std::mutex> g(candado);
    auto it = anotados().find(static_cast<sqlite3 *>(arg));
    if (it == anotados().end())
        return;
    Cambios &c = it->second;
    ++c.vistos;
    const bool es_variante = std::strcmp(tabla, "variantes") == 0;
    if (!es_variante && std::strcmp(tabla, "productos") != 0)
        return;
    if (operacion != SQLITE_UPDATE)
        c.altas_o_bajas = true;
    else if (es_variante)
        c.variantes.insert(fila);
    else
        c.productos.insert(fila);
}

// Appends `texto` in UTF-8, with its ASCII letters in lower case when `plegar` (the only folding
// LIKE does: accented letters match only themselves).
void anexar_utf8(QByteArray &destino, QStringView texto, bool plegar)
{
    for (qsizetype i = 0; i < texto.size(); ++i) {
        char32_t c = texto[i].unicode();
        if (c < 0x80) {
            if (plegar && c >= 'A' && c <= 'Z')
                c += 'a' - 'A';
            destino.append(char(c));
            continue;
        }
        if (QChar::isSurrogate(c)) {
            if (QChar::isHighSurrogate(c) && i + 1 < texto.size() &&
                QChar::isLowSurrogate(texto[i + 1].unicode())) {
                c = QChar::surrogateToUcs4(char16_t(c), texto[i + 1].unicode());
                ++i;
            } else {
                c = 0xFFFD;
            }
        }
        if (c < 0x800) {
            destino.append(char(0xC0 | (c >> 6)));
        } else if (c < 0x10000) {
            destino.append(char(0xE0 | (c >> 12)));
            destino.append(char(0x80 | ((c >> 6) & 0x3F)));
        } else {
            destino.append(char(0xF0 | (c >> 18)));
            destino.append(char(0x80 | ((c >> 12) & 0x3F)));
            destino.append(char(0x80 | ((c >> 6) & 0x3F)));
        }
        destino.append(char(0x80 | (c & 0x3F)));
    }
}

QByteArray plegado(const QString &texto)
{
    QByteArray b;
    b.reserve(texto.size());
    anexar_utf8(b, texto, true);
    return b;
}

// The text of a column as LIKE and the collations read it.
QString texto_de(const Fila &f, int columna)
{
    const QVariant v = f.valor(columna);
    return v.typeId() == QMetaType::QString ? v.toString() : f.texto(f.columnas().value(columna));
}

// BINARY and NOCASE (on texts already folded) compare bytes as unsigned, then length.
int comparar_bytes(QByteArrayView a, QByteArrayView b)
{
    const int r = std::memcmp(a.data(), b.data(), size_t(std::min(a.size(), b.size())));
    if (r != 0)
        return r;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

QString lista_json(const QList<qint64> &ids)
{
    QStringList t;
    for (qint64 id : ids)
        t << QString::number(id);
    return QStringLiteral("[") + t.join(QLatin1Char(',')) + QStringLiteral("]");
}

} // namespace

const QString &BuscadorDeVariantes::sql_base()
{
    static const QString sql = COLUMNAS + DESDE;
    return sql;
}

const QString &BuscadorDeVariantes::orden()
{
    static const QString sql =
        QStringLiteral(" ORDER BY p.nombre COLLATE NOCASE, v.talla, v.color, v.id");
    return sql;
}

BuscadorDeVariantes::~BuscadorDeVariantes()
{
    // The hook may stay on the connection (which may already be closed): without an entry it
    // does nothing.
    if (handle_) {
        std::lock_guard<std::mutex> g(candado);
        anotados().erase(handle_);
    }
}

BuscadorDeVariantes::Posiciones BuscadorDeVariantes::Posiciones::de(const QStringList &columnas)
{
    Posiciones p;
    p.id = int(columnas.indexOf(QStringLiteral("id")));
    p.producto_id = int(columnas.indexOf(QStringLiteral("producto_id")));
    p.activo = int(columnas.indexOf(QStringLiteral("activo")));
    p.proveedor_id = int(columnas.indexOf(QStringLiteral("proveedor_id")));
    int i = 0;
    for (const char *c : {"nombre_producto", "codigo", "categoria", "talla", "color"})
        p.campos[i++] = int(columnas.indexOf(QString::fromLatin1(c)));
    return p;
}

QSet<qint64> BuscadorDeVariantes::productos_inactivos(Conexion &cur, const QString &ids)
{
    QSet<qint64> inactivos;
    const Filas filas =
        ids.isNull() ? cur.consultar(QStringLiteral("SELECT id FROM productos WHERE activo <> 1"))
                     : cur.consultar(QStringLiteral("SELECT id FROM productos WHERE activo <> 1"
                                                    " AND id IN (SELECT value FROM json_each(?))"),
                                     {ids});
    for (const Fila &f : filas)
        inactivos.insert(f.valor(0).toLongLong());
    return inactivos;
}

BuscadorDeVariantes::Renglon BuscadorDeVariantes::renglon_de(const Fila &f,
                                                             const QSet<qint64> &inactivos,
                                                             QByteArray &campos) const
{
    Renglon r;
    r.fila = f;
    r.id = f.valor(pos_.id).toLongLong();
    r.activa = f.valor(pos_.activo).toLongLong() == 1 &&
               !inactivos.contains(f.valor(pos_.producto_id).toLongLong());
    const QVariant proveedor = f.valor(pos_.proveedor_id);
    if (!proveedor.isNull())
        r.proveedor_id = proveedor.toLongLong();
    for (int c : pos_.campos) {
        if (!f.valor(c).isNull())
            anexar_utf8(campos, texto_de(f, c), true);
        campos += '\0';
    }
    return r;
}

void BuscadorDeVariantes::cargar(Conexion &cur)
{
    // The old copy goes first, so that two are never held at once.
    renglones_.clear();
    por_id_.clear();
    todos_.clear();
    nombres_.clear();
    inicio_todos_.clear();
    inicio_nombres_.clear();
    const QSet<qint64> inactivos = productos_inactivos(cur, QString());
    // Read in the table's order and sorted here, by the same keys and collations as the
    // statement's ORDER BY: sorting the wide rows inside SQLite costs more.
    const Filas filas = cur.consultar(sql_base());
    if (!filas.isEmpty())
        pos_ = Posiciones::de(filas.first().columnas());

    QList<Renglon> leidos;
    leidos.reserve(filas.size());
    QByteArray textos, crudos;
    QList<qsizetype> inicio_textos, inicio_crudos;
    inicio_textos.reserve(filas.size() + 1);
    inicio_crudos.reserve(2 * filas.size() + 1);
    for (const Fila &f : filas) {
        inicio_textos.append(textos.size());
        leidos.append(renglon_de(f, inactivos, textos));
        for (int c : {pos_.campos[3], pos_.campos[4]}) {
            inicio_crudos.append(crudos.size());
            if (!f.valor(c).isNull())
                anexar_utf8(crudos, texto_de(f, c), false);
        }
    }
    inicio_textos.append(textos.size());
    inicio_crudos.append(crudos.size());

    // The keys of ORDER BY p.nombre COLLATE NOCASE, v.talla, v.color, v.id.
    struct Clave
    {
        QByteArrayView nombre, talla, color;
        bool talla_nula, color_nula;
        qint64 id;
    };
    QList<Clave> claves;
    claves.reserve(filas.size());
    for (qsizetype i = 0; i < filas.size(); ++i) {
        const char *ini = textos.constData() + inicio_textos[i];
        const auto *fin_nombre = static_cast<const char *>(
            std::memchr(ini, '\0', size_t(inicio_textos[i + 1] - inicio_textos[i])));
        const auto crudo = [&](qsizetype k) {
            return QByteArrayView(crudos.constData() + inicio_crudos[k],
                                  inicio_crudos[k + 1] - inicio_crudos[k]);
        };
        claves.append({QByteArrayView(ini, fin_nombre - ini), crudo(2 * i), crudo(2 * i + 1),
                       filas[i].valor(pos_.campos[3]).isNull(),
                       filas[i].valor(pos_.campos[4]).isNull(), leidos[i].id});
    }
    QList<qsizetype> orden(filas.size());
    std::iota(orden.begin(), orden.end(), 0);
    std::sort(orden.begin(), orden.end(), [&claves](qsizetype a, qsizetype b) {
        const Clave &x = claves[a];
        const Clave &y = claves[b];
        if (const int r = comparar_bytes(x.nombre, y.nombre))
            return r < 0;
        // NULL sorts before any text.
        if (x.talla_nula != y.talla_nula)
            return x.talla_nula;
        if (const int r = comparar_bytes(x.talla, y.talla))
            return r < 0;
        if (x.color_nula != y.color_nula)
            return x.color_nula;
        if (const int r = comparar_bytes(x.color, y.color))
            return r < 0;
        return x.id < y.id;
    });

    renglones_.reserve(filas.size());
    por_id_.reserve(filas.size());
    todos_.reserve(textos.size());
    inicio_todos_.reserve(filas.size() + 1);
    inicio_nombres_.reserve(filas.size() + 1);
    for (qsizetype i : std::as_const(orden)) {
        inicio_todos_.append(todos_.size());
        inicio_nombres_.append(nombres_.size());
        todos_.append(textos.constData() + inicio_textos[i],
                      inicio_textos[i + 1] - inicio_textos[i]);
        nombres_.append(claves[i].nombre.data(), claves[i].nombre.size());
        nombres_.append('\0');
        por_id_.insert(leidos[i].id, renglones_.size());
        renglones_.append(std::move(leidos[i]));
    }
    inicio_todos_.append(todos_.size());
    inicio_nombres_.append(nombres_.size());
}

void BuscadorDeVariantes::cambiar_textos(qsizetype fila, const QByteArray &campos)
{
    const auto reemplazar = [fila](QByteArray &texto, QList<qsizetype> &inicios,
                                   QByteArrayView nuevo) {
        const qsizetype antes = inicios[fila + 1] - inicios[fila];
        texto.replace(inicios[fila], antes, nuevo);
        const qsizetype diferencia = nuevo.size() - antes;
        if (diferencia != 0)
            for (qsizetype i = fila + 1; i < inicios.size(); ++i)
                inicios[i] += diferencia;
    };
    reemplazar(todos_, inicio_todos_, campos);
    reemplazar(nombres_, inicio_nombres_, QByteArrayView(campos).first(campos.indexOf('\0') + 1));
}

bool BuscadorDeVariantes::refrescar(Conexion &cur, const QList<qint64> &variantes,
                                    const QList<qint64> &productos)
{
    const Filas filas = cur.consultar(
        sql_base() + QStringLiteral(" WHERE v.id IN (SELECT value FROM json_each(?))"
                                    " OR v.producto_id IN (SELECT value FROM json_each(?))"),
        {lista_json(variantes), lista_json(productos)});
    QList<qint64> suyos;
    for (const Fila &f : filas)
        suyos << f.valor(pos_.producto_id).toLongLong();
    const QSet<qint64> inactivos = productos_inactivos(cur, lista_json(suyos));

    QSet<qint64> pedidas(variantes.begin(), variantes.end());
    QByteArray campos;
    for (const Fila &f : filas) {
        if (renglones_.isEmpty() || f.columnas() != renglones_.first().fila.columnas())
            return false;
        const auto it = por_id_.constFind(f.valor(pos_.id).toLongLong());
        if (it == por_id_.constEnd())
            return false;
        const qsizetype i = *it;
        // A change of what orders the list asks for a whole new copy.
        for (int c : {pos_.producto_id, pos_.campos[0], pos_.campos[3], pos_.campos[4]})
            if (renglones_[i].fila.valor(c) != f.valor(c))
                return false;
        campos.clear();
        Renglon nuevo = renglon_de(f, inactivos, campos);
        // A sale changes the stock, not the searched texts.
        if (QByteArrayView(todos_.constData() + inicio_todos_[i],
                           inicio_todos_[i + 1] - inicio_todos_[i]) != QByteArrayView(campos))
            cambiar_textos(i, campos);
        pedidas.remove(nuevo.id);
        renglones_[i] = std::move(nuevo);
    }
    return pedidas.isEmpty();
}

void BuscadorDeVariantes::al_dia(Conexion &cur)
{
    sqlite3 *h = cur.handle();
    Cambios vistos;
    qint64 total = 0;
    bool gancho_propio = false;
    {
        std::lock_guard<std::mutex> g(candado);
        // A connection that lacks our hook (a new one, or one whose hook someone replaced)
        // cannot say which rows it changed.
        gancho_propio = sqlite3_update_hook(h, al_cambiar, h) == h && anotados().count(h);
        vistos = std::exchange(anotados()[h], Cambios());
        total = sqlite3_total_changes64(h);
    }
    const qint64 datos = cur.escalar(QStringLiteral("PRAGMA data_version")).toLongLong();
    const qint64 esquema = cur.escalar(QStringLiteral("PRAGMA schema_version")).toLongLong();

    const bool igual = leida_ && gancho_propio && h == handle_ && datos == version_datos_ &&
                       esquema == version_esquema_;
    if (igual && total == cambios_)
        return;
    // Any failure from here on leaves the copy to be read whole at the next call.
    leida_ = false;
    bool completa = !igual || vistos.altas_o_bajas || vistos.vistos != total - cambios_;
    if (!completa && (!vistos.variantes.isEmpty() || !vistos.productos.isEmpty()))
        completa = !refrescar(cur, vistos.variantes.values(), vistos.productos.values());
    if (completa) {
        if (handle_ && handle_ != h) {
            std::lock_guard<std::mutex> g(candado);
            anotados().erase(handle_);
        }
        cargar(cur);
    }
    leida_ = true;
    handle_ = h;
    version_datos_ = datos;
    version_esquema_ = esquema;
    cambios_ = total;
}

QList<qsizetype> BuscadorDeVariantes::con_texto(const QByteArray &aguja, bool solo_nombre) const
{
    const QByteArray &texto = solo_nombre ? nombres_ : todos_;
    const QList<qsizetype> &inicios = solo_nombre ? inicio_nombres_ : inicio_todos_;
    QList<qsizetype> filas;
    const char *base = texto.constData();
    qsizetype desde = 0;
    qsizetype fila = 0;
    while (desde < texto.size()) {
        const size_t resto = size_t(texto.size() - desde);
        const void *hallado = aguja.size() == 1 ? std::memchr(base + desde, aguja[0], resto)
                                                : memmem(base + desde, resto, aguja.constData(),
                                                         size_t(aguja.size()));
        if (!hallado)
            break;
        const qsizetype pos = static_cast<const char *>(hallado) - base;
        // The row whose span holds the match (matches come in row order); the search goes on
        // from the next row.
        while (inicios[fila + 1] <= pos)
            ++fila;
        filas.append(fila);
        desde = inicios[++fila];
    }
    return filas;
}

std::optional<Filas> BuscadorDeVariantes::buscar(Conexion &cur, const QString &texto,
                                                 bool solo_activos,
                                                 std::optional<qint64> proveedor_id,
                                                 bool solo_nombre)
{
    if (cur.en_transaccion())
        return std::nullopt;
    al_dia(cur);

    const QByteArray aguja = plegado(texto.trimmed());
    const auto sirve = [&](const Renglon &r) {
        return (!solo_activos || r.activa) && (!proveedor_id || r.proveedor_id == proveedor_id);
    };
    Filas salida;
    if (aguja.isEmpty()) {
        salida.reserve(renglones_.size());
        for (const Renglon &r : std::as_const(renglones_))
            if (sirve(r))
                salida.append(r.fila);
        return salida;
    }
    // "%" and "_" are matched as typed, like any other character. The zero byte after each
    // field keeps a match from running from one field into the next.
    if (aguja.contains('\0'))
        return salida;
    const QList<qsizetype> filas = con_texto(aguja, solo_nombre);
    salida.reserve(filas.size());
    for (qsizetype i : filas)
        if (sirve(renglones_[i]))
            salida.append(renglones_[i].fila);
    return salida;
}
