// The best and the worst sellers of a period. Both rank the same thing, the period's sale lines
// totalled by variant and by the name stored on the line, so the lines are read once for both:
// they are totalled by variant, name and unit, and the two rankings are folded here from those
// totals.
// Over a year of a busy shop the lines are hundreds of thousands while the totals are as many as
// the variants sold: the lines are read in the order of an index that keeps them by variant,
// name and unit, in several spans at once, and each total is a run of lines alike.
#include "database/database.h"
#include "database/lectura_repartida.h"
#include "database/movimientos_internos.h"

#include <QByteArray>
#include <QHash>
#include <algorithm>
#include <cstring>
#include <sqlite3.h>
#include <vector>

using movimientos_internos::filtro_periodo;
using movimientos_internos::FiltroPeriodo;

namespace {

// A sum as SQLite's SUM gives it: whole while every addend is whole, real (added in order) once
// any is real; no addend at all is NULL. The rankings add up totals that SUM gave, and must give
// what SUM over the lines gives.
struct Suma
{
    qint64 entera = 0;
    double real = 0.0;
    bool hay = false;
    bool es_real = false;

    void sumar_entero(qint64 v)
    {
        real += double(v);
        if (!es_real && __builtin_add_overflow(entera, v, &entera))
            es_real = true;
        hay = true;
    }
    void sumar_real(double v)
    {
        real += v;
        es_real = true;
        hay = true;
    }
    void sumar(sqlite3_stmt *s, int i)
    {
        switch (sqlite3_column_type(s, i)) {
        case SQLITE_NULL:
            return;
        case SQLITE_INTEGER:
            sumar_entero(sqlite3_column_int64(s, i));
            return;
        default:
            sumar_real(sqlite3_column_double(s, i));
        }
    }
    void sumar(const Suma &otra)
    {
        if (!otra.hay)
            return;
        if (otra.es_real)
            sumar_real(otra.real);
        else
            sumar_entero(otra.entera);
    }
    double como_real() const { return es_real ? real : double(entera); }
    // COALESCE(SUM(...), 0): nothing added is the whole number 0.
    QVariant valor() const
    {
        if (es_real)
            return QVariant(real);
        return QVariant(qlonglong(entera));
    }
};

// How SQLite orders two such values: whole numbers exactly, any real by its value.
int comparar(const Suma &a, const Suma &b)
{
    if (!a.es_real && !b.es_real)
        return a.entera < b.entera ? -1 : (a.entera > b.entera ? 1 : 0);
    const double x = a.como_real(), y = b.como_real();
    return x < y ? -1 : (x > y ? 1 : 0);
}

// LOWER() of SQLite as it is built here (without ICU): only the letters A to Z change, and the
// result compares byte by byte.
QByteArray minusculas_ascii(QByteArray t)
{
    for (char &c : t)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return t;
}

QByteArray texto_de(sqlite3_stmt *s, int i)
{
    return QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(s, i)),
                      sqlite3_column_bytes(s, i));
}

struct Totales
{
    Suma cantidad, subtotal;
};

struct PorNombre : Totales
{
    QByteArray unidad; // the greatest unit of sale on the name's lines; null when none has one
};

struct Producto
{
    qint64 id;
    QByteArray nombre;
    QByteArray clave; // the name as LOWER() gives it
    Suma cantidad, subtotal;
};

// The totals of one variant, name and unit of sale, as the lines were read.
struct GrupoLeido
{
    bool con_variante = false; // service lines have none
    qint64 variante = 0;
    QByteArray nombre, unidad; // unidad is null when the lines have none
    Totales totales;
};

// Compares a text kept with a column of the row, byte by byte as GROUP BY does.
bool igual(const QByteArray &guardado, sqlite3_stmt *s, int i)
{
    const int n = sqlite3_column_bytes(s, i);
    return guardado.size() == n &&
           std::memcmp(guardado.constData(), sqlite3_column_text(s, i), size_t(n)) == 0;
}

// The totals of a row of (variante_id, nombre_producto, unidad_venta, cantidad, subtotal): its
// key; the sums are added by whoever reads it.
GrupoLeido clave_de(sqlite3_stmt *s)
{
    GrupoLeido g;
    g.con_variante = sqlite3_column_type(s, 0) != SQLITE_NULL;
    g.variante = g.con_variante ? sqlite3_column_int64(s, 0) : 0;
    g.nombre = texto_de(s, 1);
    if (sqlite3_column_type(s, 2) != SQLITE_NULL)
        g.unidad = texto_de(s, 2);
    return g;
}

// Whether the row is one more line of the run `g` (NULL alike with NULL).
bool es_del_grupo(const GrupoLeido &g, sqlite3_stmt *s)
{
    const bool con_variante = sqlite3_column_type(s, 0) != SQLITE_NULL;
    if (con_variante != g.con_variante || (con_variante && sqlite3_column_int64(s, 0) != g.variante))
        return false;
    if (!igual(g.nombre, s, 1))
        return false;
    const bool sin_unidad = sqlite3_column_type(s, 2) == SQLITE_NULL;
    return sin_unidad == g.unidad.isNull() && (sin_unidad || igual(g.unidad, s, 2));
}

// What the worst sellers need of the catalogue: every variant's product, in the order of the
// products and their variants, and the active products with their names.
struct Catalogo
{
    std::vector<std::pair<qint64, qint64>> variantes; // (producto_id, id)
    std::vector<std::pair<qint64, QByteArray>> productos;
};

// The first `limite` of `v` by `antes`, in order; a negative limit keeps them all (SQLite's
// LIMIT -1).
template <typename T, typename Antes>
void ordenar_primeros(std::vector<T> &v, int limite, Antes antes)
{
    if (limite >= 0 && size_t(limite) < v.size()) {
        std::partial_sort(v.begin(), v.begin() + limite, v.end(), antes);
        v.resize(size_t(limite));
    } else {
        std::sort(v.begin(), v.end(), antes);
    }
}

} // namespace

Filas Database::productos_mas_vendidos(const QString &fecha_inicio, const QString &fecha_fin,
                                       int limite)
{
    return productos_mas_y_menos_vendidos(fecha_inicio, fecha_fin, limite).mas_vendidos;
}

Filas Database::productos_menos_vendidos(const QString &fecha_inicio, const QString &fecha_fin,
                                         int limite)
{
    return productos_mas_y_menos_vendidos(fecha_inicio, fecha_fin, limite).menos_vendidos;
}

Database::VendidosDelPeriodo Database::productos_mas_y_menos_vendidos(const QString &fecha_inicio,
                                                                      const QString &fecha_fin,
                                                                      int limite)
{
    LecturaFija lectura(*this);
    Conexion &c = *conn;

    // The sales of the period. Sales are numbered as they are recorded, so a period's sales are
    // nearly always every number from its first to its last: then their lines are those whose
    // sale number lies in that span, which the lines' ranking index answers by itself, in the
    // order of the totals, without looking up any sale. A span with a sale of another day in it
    // (a clock put right, a sale brought in later) reads the lines through the period's sales.
    const FiltroPeriodo f = filtro_periodo(QStringLiteral("fecha"), fecha_inicio, fecha_fin);
    const Fila periodo = *c.uno(QStringLiteral("SELECT COUNT(*) AS n, MIN(id) AS primera, "
                                               "MAX(id) AS ultima FROM ventas WHERE 1 = 1") +
                                    f.sql,
                                f.parametros);
    const qint64 ventas = periodo.entero(QStringLiteral("n"));
    const qint64 primera = periodo.entero(QStringLiteral("primera"));
    const qint64 ultima = periodo.entero(QStringLiteral("ultima"));

    // The pieces read at once: the period's lines (one piece, or several spans of the lines'
    // ranking index) and, beside them, the catalogue.
    std::vector<std::vector<GrupoLeido>> lineas;
    Catalogo catalogo;
    std::function<void(Conexion &, std::vector<GrupoLeido> &, int)> leer_lineas;
    int piezas_de_lineas = 0;
    if (ventas > 0) {
        const qint64 todas =
            c.escalar(QStringLiteral("SELECT (SELECT MAX(id) FROM ventas) - "
                                     "(SELECT MIN(id) FROM ventas) + 1"))
                .toLongLong();
        // The index holds every line of the shop, the period's sales only theirs: reading the
        // whole index pays when the period holds a good part of the history (sorting a line
        // costs about three times reading one).
        if (ultima - primera + 1 == ventas && 3 * ventas >= todas) {
            // The index gives the lines in the order of their totals, so each total is a run of
            // lines alike, added here as SUM adds them, in the same order: grouping them in
            // SQLite cost twice reading them. It is read in spans of variants at once (the lines
            // without a variant first), and the runs are taken in the index's order, so the
            // answer is the same however many spans it was read in.
            const Fila extremos = *c.uno(QStringLiteral(
                "SELECT (SELECT MIN(variante_id) FROM venta_detalle) AS menor, "
                "(SELECT MAX(variante_id) FROM venta_detalle) AS mayor"));
            const qint64 menor = extremos.entero(QStringLiteral("menor"));
            const qint64 mayor = extremos.entero(QStringLiteral("mayor"));
            const int n = extremos.es_nulo(QStringLiteral("menor")) || mayor - menor < 64
                              ? 1
                              : lectura_repartida::piezas();
            piezas_de_lineas = n;
            leer_lineas = [primera, ultima, menor, mayor, n](Conexion &cx,
                                                            std::vector<GrupoLeido> &grupos, int i) {
                auto corte = [&](int k) { return menor + (mayor - menor + 1) * k / n; };
                auto leer = [&](const QString &donde, QVariantList parametros) {
                    parametros << primera << ultima;
                    bool abierto = false;
                    cx.recorrer(QStringLiteral("SELECT vd.variante_id, vd.nombre_producto, "
                                               "vd.unidad_venta, vd.cantidad, vd.subtotal "
                                               "FROM venta_detalle vd WHERE ") +
                                    donde +
                                    QStringLiteral(" AND +vd.venta_id BETWEEN ? AND ? "
                                                   "ORDER BY vd.variante_id, vd.nombre_producto, "
                                                   "vd.unidad_venta"),
                                parametros, [&](sqlite3_stmt *s) {
                                    if (!abierto || !es_del_grupo(grupos.back(), s)) {
                                        grupos.push_back(clave_de(s));
                                        abierto = true;
                                    }
                                    grupos.back().totales.cantidad.sumar(s, 3);
                                    grupos.back().totales.subtotal.sumar(s, 4);
                                });
                };
                if (n == 1)
                    return leer(QStringLiteral("1 = 1"), {});
                if (i == 0)
                    leer(QStringLiteral("vd.variante_id IS NULL"), {});
                if (i == n - 1)
                    leer(QStringLiteral("vd.variante_id >= ?"), {corte(i)});
                else if (i == 0)
                    leer(QStringLiteral("vd.variante_id < ?"), {corte(1)});
                else
                    leer(QStringLiteral("vd.variante_id >= ? AND vd.variante_id < ?"),
                         {corte(i), corte(i + 1)});
            };
        } else {
            const FiltroPeriodo fv =
                filtro_periodo(QStringLiteral("v.fecha"), fecha_inicio, fecha_fin);
            piezas_de_lineas = 1;
            leer_lineas = [fv](Conexion &cx, std::vector<GrupoLeido> &grupos, int) {
                cx.recorrer(QStringLiteral("SELECT vd.variante_id, vd.nombre_producto, "
                                           "vd.unidad_venta, SUM(vd.cantidad), SUM(vd.subtotal) "
                                           "FROM ventas v CROSS JOIN venta_detalle vd "
                                           "ON vd.venta_id = v.id WHERE 1 = 1") +
                                fv.sql +
                                QStringLiteral(" GROUP BY vd.variante_id, vd.nombre_producto, "
                                               "vd.unidad_venta"),
                            fv.parametros, [&](sqlite3_stmt *s) {
                                GrupoLeido g = clave_de(s);
                                g.totales.cantidad.sumar(s, 3);
                                g.totales.subtotal.sumar(s, 4);
                                grupos.push_back(std::move(g));
                            });
            };
        }
    }
    lineas.resize(size_t(piezas_de_lineas));
    lectura_repartida::repartir(c, piezas_de_lineas + 1, [&](Conexion &cx, int i) {
        if (i < piezas_de_lineas) {
            lineas[size_t(i)].clear();
            leer_lineas(cx, lineas[size_t(i)], i);
            return;
        }
        catalogo = Catalogo();
        cx.recorrer(QStringLiteral("SELECT producto_id, id FROM variantes "
                                   "ORDER BY producto_id, id"),
                    {}, [&](sqlite3_stmt *s) {
                        catalogo.variantes.emplace_back(sqlite3_column_int64(s, 0),
                                                        sqlite3_column_int64(s, 1));
                    });
        cx.recorrer(QStringLiteral("SELECT id, nombre FROM productos WHERE activo = 1"), {},
                    [&](sqlite3_stmt *s) {
                        catalogo.productos.emplace_back(sqlite3_column_int64(s, 0),
                                                        texto_de(s, 1));
                    });
    });

    // Each total into both rankings' totals, in the order the lines were read.
    QHash<QByteArray, PorNombre> por_nombre;
    QHash<qint64, Totales> por_variante;
    size_t grupos = 0;
    for (const std::vector<GrupoLeido> &pieza : lineas)
        grupos += pieza.size();
    por_variante.reserve(qsizetype(grupos));
    for (const std::vector<GrupoLeido> &pieza : lineas)
        for (const GrupoLeido &g : pieza) {
            PorNombre &n = por_nombre[g.nombre];
            n.cantidad.sumar(g.totales.cantidad);
            n.subtotal.sumar(g.totales.subtotal);
            if (!g.unidad.isNull() && (n.unidad.isNull() || n.unidad < g.unidad))
                n.unidad = g.unidad;
            // Service lines have no variant, and no product among the worst sellers.
            if (g.con_variante) {
                Totales &v = por_variante[g.variante];
                v.cantidad.sumar(g.totales.cantidad);
                v.subtotal.sumar(g.totales.subtotal);
            }
        }

    VendidosDelPeriodo r;

    // Best sellers: by the name on the line, most sold first, then by name regardless of case.
    {
        struct Nombre
        {
            QByteArray nombre, clave;
            const PorNombre *n;
        };
        std::vector<Nombre> nombres;
        nombres.reserve(size_t(por_nombre.size()));
        for (auto it = por_nombre.cbegin(); it != por_nombre.cend(); ++it)
            nombres.push_back({it.key(), minusculas_ascii(it.key()), &it.value()});
        ordenar_primeros(nombres, limite, [](const Nombre &a, const Nombre &b) {
            if (const int k = comparar(a.n->cantidad, b.n->cantidad))
                return k > 0;
            if (a.clave != b.clave)
                return a.clave < b.clave;
            return a.nombre < b.nombre;
        });
        const auto columnas = std::make_shared<const QStringList>(QStringList{
            "nombre_producto", "cantidad_total", "total_vendido", "unidad_venta"});
        for (const Nombre &n : nombres)
            r.mas_vendidos.append(Fila(
                columnas, {QString::fromUtf8(n.nombre), n.n->cantidad.valor(),
                           n.n->subtotal.valor(),
                           n.n->unidad.isNull() ? QVariant() : QString::fromUtf8(n.n->unidad)}));
    }

    // Worst sellers: every active product by its current name, with the totals of its variants
    // (active or not, in their order); least sold first, then by name regardless of case, then
    // by number.
    {
        QHash<qint64, Totales> por_producto;
        for (const auto &[producto, variante] : catalogo.variantes) {
            const auto v = por_variante.constFind(variante);
            if (v == por_variante.cend())
                continue;
            Totales &t = por_producto[producto];
            t.cantidad.sumar(v->cantidad);
            t.subtotal.sumar(v->subtotal);
        }
        std::vector<Producto> productos;
        productos.reserve(catalogo.productos.size());
        for (auto &[id, nombre] : catalogo.productos) {
            const Totales t = por_producto.value(id);
            productos.push_back({id, std::move(nombre), {}, t.cantidad, t.subtotal});
        }
        // Only the products up to the last one kept by quantity, and those tied with it, can be
        // in the answer: their names alone are compared.
        if (limite >= 0 && size_t(limite) < productos.size()) {
            if (limite == 0) {
                productos.clear();
            } else {
                auto ultimo = productos.begin() + (limite - 1);
                std::nth_element(productos.begin(), ultimo, productos.end(),
                                 [](const Producto &a, const Producto &b) {
                                     return comparar(a.cantidad, b.cantidad) < 0;
                                 });
                const Suma tope = ultimo->cantidad;
                productos.erase(std::partition(productos.begin(), productos.end(),
                                               [&](const Producto &p) {
                                                   return comparar(p.cantidad, tope) <= 0;
                                               }),
                                productos.end());
            }
        }
        for (Producto &p : productos)
            p.clave = minusculas_ascii(p.nombre);
        ordenar_primeros(productos, limite, [](const Producto &a, const Producto &b) {
            if (const int k = comparar(a.cantidad, b.cantidad))
                return k < 0;
            if (a.clave != b.clave)
                return a.clave < b.clave;
            return a.id < b.id;
        });
        const auto columnas = std::make_shared<const QStringList>(
            QStringList{"nombre_producto", "cantidad_total", "total_vendido"});
        for (const Producto &p : productos)
            r.menos_vendidos.append(Fila(columnas, {QString::fromUtf8(p.nombre),
                                                    p.cantidad.valor(), p.subtotal.valor()}));
    }
    return r;
}
