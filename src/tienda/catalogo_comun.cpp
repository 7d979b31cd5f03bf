#include "tienda/catalogo_comun.h"

#include "database/database.h"
#include "nucleo/numeros.h"
#include "nucleo/unidades.h"

#include <QSet>

namespace catalogo_comun {

namespace {

// What the stock rules read of a variant, whatever shape it comes in.
struct Modo
{
    bool controla = true;
    bool alerta = true;
    double minimo = 1;
    double stock = 0;
};

// A number of a row or record: `por_omision` when missing, null or not a number.
double numero_o(const QVariant &v, double por_omision)
{
    return a_numero(v).value_or(por_omision);
}

Modo modo_de(const Fila &v)
{
    Modo m;
    m.controla = numero_o(v[QStringLiteral("controla_stock")], 1) != 0;
    m.alerta = numero_o(v[QStringLiteral("alerta_stock")], 1) != 0;
    m.minimo = numero_o(v[QStringLiteral("stock_minimo")], 1);
    m.stock = numero_o(v[QStringLiteral("stock")], 0);
    return m;
}

Modo modo_de(const Registro &v)
{
    const auto campo = [&v](const char *clave) {
        return v.is_object() && v.contains(clave) ? variant_de_json(v[clave]) : QVariant();
    };
    Modo m;
    m.controla = numero_o(campo("controla_stock"), 1) != 0;
    m.alerta = numero_o(campo("alerta_stock"), 1) != 0;
    m.minimo = numero_o(campo("stock_minimo"), 1);
    m.stock = numero_o(campo("stock"), 0);
    return m;
}

QString elegido(const Modo &m)
{
    if (!m.controla)
        return TEXTO_OMITIR_STOCK;
    if (!m.alerta)
        return TEXTO_OMITIR_ALERTAS;
    return m.minimo == 0 ? QStringLiteral("1") : texto_corto(m.minimo);
}

QString stock(const Modo &m)
{
    return m.controla ? texto_corto(m.stock) : QStringLiteral("—");
}

QString minimo(const Modo &m)
{
    return m.controla ? elegido(m) : QStringLiteral("No se descuenta");
}

bool bajo(const Modo &m)
{
    return m.controla && m.alerta && m.stock <= m.minimo;
}

// Two names are one category when this key is equal: trimmed, without accents, lower case.
QString clave_de_categoria(const QString &nombre)
{
    return _sin_acentos(nombre.trimmed()).toLower();
}

} // namespace

bool pide_medida(const QString &)
{
    return false;
}

bool pide_color(const QString &)
{
    return true;
}

std::pair<int, int> banderas_de_stock(const QString &texto)
{
    if (texto == TEXTO_OMITIR_STOCK)
        return {0, 0};
    if (texto == TEXTO_OMITIR_ALERTAS)
        return {1, 0};
    return {1, 1};
}

QString elegido_de_stock(const Fila &v)
{
    return elegido(modo_de(v));
}
QString elegido_de_stock(const Registro &v)
{
    return elegido(modo_de(v));
}
QString texto_de_stock(const Fila &v)
{
    return stock(modo_de(v));
}
QString texto_de_stock(const Registro &v)
{
    return stock(modo_de(v));
}
QString stock_con_unidad(const Fila &v)
{
    const Modo m = modo_de(v);
    if (!m.controla)
        return stock(m);
    return unidades::formatear(m.stock, v.texto(QStringLiteral("unidad_venta")));
}
QString texto_de_minimo(const Fila &v)
{
    return minimo(modo_de(v));
}
QString texto_de_minimo(const Registro &v)
{
    return minimo(modo_de(v));
}
bool esta_bajo_de_stock(const Fila &v)
{
    return bajo(modo_de(v));
}
bool esta_bajo_de_stock(const Registro &v)
{
    return bajo(modo_de(v));
}

QStringList categorias_disponibles(Database &db)
{
    const QString otros = OPCIONES_CATEGORIA.last();
    QStringList lista;
    QSet<QString> vistas{clave_de_categoria(otros)};
    for (const QString &c : OPCIONES_CATEGORIA) {
        if (c == otros)
            continue;
        lista << c;
        vistas.insert(clave_de_categoria(c));
    }

    QStringList en_uso;
    try {
        en_uso = db.categorias_en_uso();
    } catch (...) {
        // The built-ins and the own categories are still offered.
        en_uso.clear();
    }

    for (const QStringList &fuente : {db.listar_categorias_propias(), en_uso}) {
        for (const QString &c : fuente) {
            const QString nombre = c.trimmed();
            const QString clave = clave_de_categoria(nombre);
            if (clave.isEmpty() || vistas.contains(clave))
                continue;
            lista << nombre;
            vistas.insert(clave);
        }
    }
    lista << otros;
    return lista;
}

QString categoria_de_la_tienda(Database &db, const QString &nombre)
{
    const QString n = nombre.trimmed();
    if (n.isEmpty())
        return OPCIONES_CATEGORIA.last();
    const QString clave = clave_de_categoria(n);
    const auto conocida = [&db, &clave]() -> QString {
        for (const QString &c : categorias_disponibles(db))
            if (clave_de_categoria(c) == clave)
                return c;
        return QString();
    };
    if (const QString c = conocida(); !c.isNull())
        return c;
    // Another device may register the same category a moment from now: the store decides under
    // its write lock and hands back the spelling that got there first, without a refusal that
    // would undo the caller's open transaction.
    return db.registrar_categoria_propia(n, OPCIONES_CATEGORIA);
}

} // namespace catalogo_comun
