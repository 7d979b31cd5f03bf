// The register of promotions: creating, listing, the expiry sweep, deleting, and the texts of
// weekdays and scopes that the lists and the audit rows show.
#include "database/database.h"
#include "nucleo/numeros.h"

#include <QSet>
#include <algorithm>
#include <cmath>

// The scopes that agregar_promocion_dia accepts. It compares exact text, so the spelling must
// match the keys of TIPOS_POR_ALCANCE and the comparisons in the pricer.
const QStringList Database::ALCANCES_PROMOCION_DIA{
    QStringLiteral("TODOS"), QStringLiteral("CATEGORIA"), QStringLiteral("PRODUCTO")};

// The promotion types each scope takes. A 2X1 or 3X2 on a single product is not created through a
// scope but through agregar_promocion_producto, which also tests for clashes.
const QMap<QString, QStringList> Database::TIPOS_POR_ALCANCE{
    {QStringLiteral("TODOS"), {QStringLiteral("PORCENTAJE_DIA")}},
    {QStringLiteral("CATEGORIA"),
     {QStringLiteral("PORCENTAJE_DIA"), QStringLiteral("2X1"), QStringLiteral("3X2")}},
    {QStringLiteral("PRODUCTO"), {QStringLiteral("PORCENTAJE_DIA")}},
};

namespace {

// The comparison is strict, so a promotion still runs on its end date and counts as expired from
// the next day. Comparing text works because the yyyy-MM-dd form sorts in calendar order.
const QString SQL_HAY_VENCIDAS = QStringLiteral(
    "SELECT EXISTS (SELECT 1 FROM promociones WHERE activo = 1 AND fecha_fin IS NOT NULL "
    "AND fecha_fin <> '' AND fecha_fin < ?)");
// Its condition must stay equal to the one in SQL_HAY_VENCIDAS. If they differed, the sweep would
// either miss expired rows or take the write lock for nothing.
const QString SQL_DESACTIVAR_VENCIDAS =
    QStringLiteral("UPDATE promociones SET activo = 0 WHERE activo = 1 AND fecha_fin IS NOT NULL "
                   "AND fecha_fin <> '' AND fecha_fin < ?");

// Only the exact whole numbers of the list pass, so 10.5 is refused whatever the list holds. An
// unset percentage is refused, and NaN is too because it equals nothing.
bool es_porcentaje_permitido(std::optional<double> porcentaje)
{
    if (!porcentaje)
        return false;
    return std::any_of(Database::PORCENTAJES_DESCUENTO.begin(),
                       Database::PORCENTAJES_DESCUENTO.end(),
                       [&](int p) { return double(p) == *porcentaje; });
}

// Builds the message from the same list the check uses, so the text cannot drift from the rule.
QString sentencia_de_porcentaje()
{
    QStringList valores;
    for (int p : Database::PORCENTAJES_DESCUENTO)
        valores << QString::number(p);
    return QStringLiteral("El porcentaje debe ser %1.").arg(valores.join(QStringLiteral(", ")));
}

// An unset duration is valid and means no end date. A given one must be in the list, which also
// keeps zero and negative numbers out as long as the list has none.
void validar_duracion(std::optional<int> dias_duracion)
{
    if (dias_duracion && std::find(Database::DURACIONES_PROMOCION_DIAS.begin(),
                                   Database::DURACIONES_PROMOCION_DIAS.end(),
                                   *dias_duracion) == Database::DURACIONES_PROMOCION_DIAS.end())
        throw ErrorValidacion(QStringLiteral("Duración de promoción inválida."));
}

// A duration of N days runs through the local date N days after today, today included.
QString fin_de_duracion(std::optional<int> dias_duracion)
{
    // A null string means the promotion has no end. A duration of 7 given on the 3rd ends on the
    // 10th, and the sweep switches it off from the 11th.
    if (!dias_duracion)
        return QString();
    return QDate::currentDate().addDays(*dias_duracion).toString(QStringLiteral("yyyy-MM-dd"));
}

// Tests for null and not for empty: the helpers here return a null QString for "nothing", and that
// is what must reach the database as an absent value.
QVariant texto_o_nulo(const QString &t)
{
    return t.isNull() ? QVariant() : QVariant(t);
}

} // namespace

// ---- Weekdays and scopes -----------------------------------------------------------------

QString Database::dias_a_texto(const QList<double> &dias)
{
    // No days means every day, and is returned as a null string so that texto_o_nulo stores it as
    // absent. Otherwise the result is sorted and without repeats: {4, 0, 4} becomes "0,4".
    if (dias.isEmpty())
        return QString();
    QList<int> enteros;
    for (double d : dias) {
        // NaN has to be caught here. It is neither below 0 nor above 6, so it would pass the range
        // test and then be converted to int, which is undefined.
        if (!std::isfinite(d))
            throw ErrorValidacion(QStringLiteral("Día de la semana inválido."));
        // Fractions are cut towards zero before the range test, so 6.9 counts as 6 and -0.5 as 0,
        // while 7 and -1 are refused.
        const double entero = std::trunc(d);
        if (entero < 0 || entero > 6)
            throw ErrorValidacion(QStringLiteral("Día de la semana inválido."));
        if (!enteros.contains(int(entero)))
            enteros << int(entero);
    }
    std::sort(enteros.begin(), enteros.end());
    QStringList partes;
    for (int d : enteros)
        partes << QString::number(d);
    return partes.join(QLatin1Char(','));
}

// Converts to double and hands over to the other overload, so the range test, the sorting and the
// removal of repeats exist only once.
QString Database::dias_a_texto(const QList<int> &dias)
{
    QList<double> como_numeros;
    for (int d : dias)
        como_numeros << double(d);
    return dias_a_texto(como_numeros);
}

// Reads the stored text leniently: a piece that is no plain number is skipped, not reported.
// Order, repeats and numbers out of range are kept, so " 0,x,9" gives {0, 9}, and a caller that
// uses the values as an index must check them first.
QList<int> Database::dias_de_texto(const QString &texto)
{
    QList<int> dias;
    if (texto.isEmpty())
        return dias;
    const QStringList partes = texto.split(QLatin1Char(','));
    for (const QString &parte : partes) {
        const QString t = parte.trimmed();
        if (t.isEmpty())
            continue;
        // toInt alone would accept a sign, so "-1" or "+2" would get through. Its ok flag is still
        // needed for digits too long for an int.
        const bool solo_digitos = std::all_of(t.begin(), t.end(), [](QChar c) {
            return c >= QLatin1Char('0') && c <= QLatin1Char('9');
        });
        if (!solo_digitos)
            continue;
        bool ok = false;
        const int d = t.toInt(&ok);
        if (ok)
            dias << d;
    }
    return dias;
}

// Turns stored days into words for the lists and the audit rows. One day stands alone; several are
// joined by commas with " y " before the last.
QString Database::texto_de_dias(const QString &texto_dias)
{
    QList<int> dias;
    // Out-of-range days are dropped because they would index past DIAS_SEMANA, and repeats because
    // the next test takes the list's size as the number of different days.
    for (int d : dias_de_texto(texto_dias))
        if (d >= 0 && d < DIAS_SEMANA.size() && !dias.contains(d))
            dias << d;
    if (dias.isEmpty() || dias.size() == DIAS_SEMANA.size())
        return QStringLiteral("todos los días");
    QStringList nombres;
    for (int d : dias)
        nombres << DIAS_SEMANA[d].toLower();
    if (nombres.size() == 1)
        return nombres.first();
    const QString ultimo = nombres.takeLast();
    return nombres.join(QStringLiteral(", ")) + QStringLiteral(" y ") + ultimo;
}

// Puts the scope into words for the audit text. Any scope other than CATEGORIA and PRODUCTO reads
// as all products, in line with _promocion_dia_aplica, which applies such a promotion to every
// line.
QString Database::texto_alcance_promocion_dia(const QString &alcance,
                                              const QString &alcance_categoria,
                                              const QString &nombre_producto)
{
    if (alcance == QLatin1String("CATEGORIA"))
        return QStringLiteral("categoría '%1'").arg(alcance_categoria);
    if (alcance == QLatin1String("PRODUCTO"))
        return nombre_producto.isEmpty() ? QStringLiteral("un producto")
                                         : QStringLiteral("'%1'").arg(nombre_producto);
    return QStringLiteral("todos los productos");
}

// ---- Sweep and lists ---------------------------------------------------------------------

qint64 Database::desactivar_promociones_vencidas()
{
    // Today is read once and given to both statements, so a sweep that runs across midnight checks
    // and updates against the same day.
    const QString hoy = hoy_texto();
    // A plain read first: the counter's 30-second refresh must not take the write lock when
    // nothing has expired.
    if (conn->escalar(SQL_HAY_VENCIDAS, {hoy}).toLongLong() == 0)
        return 0;
    UnidadDeTrabajo u(*this);
    // The UPDATE tests the condition again, because another connection may have swept the same
    // rows since the read above.
    const qint64 cambiadas = u.cur().ejecutar(SQL_DESACTIVAR_VENCIDAS, {hoy});
    u.commit();
    return cambiadas;
}

// Sweeps first, so activo = 1 is enough to leave out expired promotions. Those meant for other
// weekdays or with a later start are still listed.
Filas Database::listar_promociones()
{
    desactivar_promociones_vencidas();
    return conn->consultar(
        QStringLiteral("SELECT * FROM promociones WHERE activo = 1 ORDER BY tipo, id"));
}

// Like listar_promociones, but keeps only what runs today according to _corre_hoy, the same test
// the line pricer uses.
Filas Database::promociones_activas_hoy()
{
    desactivar_promociones_vencidas();
    // One moment serves the whole loop, so all rows are judged on the same date.
    const QDateTime ahora = QDateTime::currentDateTime();
    Filas hoy;
    for (const Fila &promo : conn->consultar(
             QStringLiteral("SELECT * FROM promociones WHERE activo = 1 ORDER BY tipo, id")))
        if (_corre_hoy(promo, ahora))
            hoy << promo;
    return hoy;
}

// ---- Creating and deleting ---------------------------------------------------------------

qint64 Database::agregar_promocion_producto(qint64 producto_id, const QString &tipo,
                                            std::optional<double> porcentaje,
                                            std::optional<int> dias_duracion,
                                            const QString &empleado_usuario,
                                            const std::optional<QList<int>> &dias_semana,
                                            const QVariant &precio_especial)
{
    // PORCENTAJE_DIA is left out because the day discount of a product is created by
    // agregar_promocion_dia.
    static const QStringList TIPOS{QStringLiteral("2X1"), QStringLiteral("3X2"),
                                   QStringLiteral("PORCENTAJE_PRODUCTO"),
                                   QStringLiteral("PRECIO_ESPECIAL")};
    if (!TIPOS.contains(tipo))
        throw ErrorValidacion(QStringLiteral("Tipo de promoción inválido."));

    // Stays unset for the other types, so a special price passed along with a 2X1 is ignored and
    // stored as null.
    std::optional<double> precio;
    if (tipo == QLatin1String("PRECIO_ESPECIAL")) {
        precio = a_numero(precio_especial);
        if (!precio || !std::isfinite(*precio))
            throw ErrorValidacion(QStringLiteral("Escribe el precio nuevo."));
        if (!(*precio > 0))
            throw ErrorValidacion(QStringLiteral("El precio nuevo tiene que ser mayor que cero."));
    }
    const bool es_porcentaje = tipo == QLatin1String("PORCENTAJE_PRODUCTO");
    if (es_porcentaje && !es_porcentaje_permitido(porcentaje))
        throw ErrorValidacion(sentencia_de_porcentaje());
    validar_duracion(dias_duracion);
    // A list not given and an empty list both end as the null text that means every day.
    const QString dias = dias_a_texto(dias_semana.value_or(QList<int>()));

    // An expired promotion that still has activo = 1 would count as a clash below, so the sweep
    // goes first. It opens its own unit of work and is finished before the write lock is taken
    // here.
    desactivar_promociones_vencidas();

    // Another connection (a phone, the tablet) could add a promotion between the clash test
    // and the insert: the write lock is taken before reading.
    auto w = _escritura_inmediata();
    // The product must be active. Its name is copied into the promotion row, so eliminar_promocion
    // can name it later without reading the product.
    const auto producto =
        w.cur().uno(QStringLiteral("SELECT nombre FROM productos WHERE id = ? AND activo = 1"),
                    {qlonglong(producto_id)});
    if (!producto)
        throw ErrorValidacion(QStringLiteral("El producto seleccionado no existe."));
    const QString nombre = producto->texto(QStringLiteral("nombre"));

    // Reading the days back from the text gives them already checked, sorted and without repeats.
    const QList<int> dias_nuevos = dias_de_texto(dias);
    // Day discounts are left out on purpose: they may overlap a product promotion, and
    // precio_de_linea then takes the cheaper result.
    const Filas existentes = w.cur().consultar(
        QStringLiteral("SELECT dias_semana FROM promociones WHERE producto_id = ? AND activo = 1 "
                       "AND tipo <> 'PORCENTAJE_DIA' ORDER BY id"),
        {qlonglong(producto_id)});
    for (const Fila &otra : existentes) {
        const QList<int> dias_otra = dias_de_texto(otra.texto(QStringLiteral("dias_semana")));
        // The pricer counts only the first product promotion that runs on a day, so two may not
        // share one. An empty list is every day and clashes with anything. New days 0,1 fit beside
        // 2,3 but are refused beside 1,4, because both have day 1.
        if (dias_nuevos.isEmpty() || dias_otra.isEmpty())
            throw ErrorValidacion(QStringLiteral("Ese producto ya tiene una promoción activa."));
        for (int d : dias_nuevos)
            if (dias_otra.contains(d))
                throw ErrorValidacion(
                    QStringLiteral("Ese producto ya tiene una promoción activa esos días."));
    }

    const QString fecha_fin = fin_de_duracion(dias_duracion);
    w.cur().ejecutar(
        QStringLiteral(
            "INSERT INTO promociones (tipo, producto_id, nombre_producto, porcentaje, "
            "precio_especial, dias_semana, fecha_fin, activo) VALUES (?, ?, ?, ?, ?, ?, ?, 1)"),
        {tipo, qlonglong(producto_id), nombre, es_porcentaje ? QVariant(*porcentaje) : QVariant(),
         precio ? QVariant(*precio) : QVariant(), texto_o_nulo(dias), texto_o_nulo(fecha_fin)});
    // Must be read before the audit row is written, as that insert would change the last id.
    const qint64 id = w.cur().ultimo_id();

    // The audit text names the offer: "10%" for a percentage, the word "precio" with the amount
    // for a special price, or the bare type for 2X1 and 3X2. The end date and the days follow only
    // if they were given.
    QString que;
    if (es_porcentaje)
        que = texto_fijo(*porcentaje, 0) + QLatin1Char('%');
    else if (precio)
        que = QStringLiteral("precio ") + formato_dinero(*precio);
    else
        que = tipo;
    QString vigencia;
    if (!fecha_fin.isNull())
        vigencia += QStringLiteral(", vence ") + fecha_fin;
    if (!dias.isNull())
        vigencia += QStringLiteral(", ") + texto_de_dias(dias);
    _registrar_auditoria(w.cur(), empleado_usuario, QStringLiteral("AGREGAR_PROMOCION"),
                         QStringLiteral("promocion"), id,
                         QStringLiteral("Promoción %1 en '%2'%3").arg(que, nombre, vigencia));
    w.commit();
    return id;
}

qint64 Database::agregar_promocion_dia(std::optional<double> porcentaje,
                                       std::optional<int> dia_semana, const QString &alcance,
                                       const QString &alcance_categoria,
                                       const QString &empleado_usuario,
                                       const std::optional<QList<int>> &dias_semana,
                                       std::optional<qint64> producto_id,
                                       std::optional<int> dias_duracion, const QString &tipo)
{
    if (!ALCANCES_PROMOCION_DIA.contains(alcance))
        throw ErrorValidacion(QStringLiteral("Alcance de descuento inválido."));
    static const QStringList TIPOS{QStringLiteral("PORCENTAJE_DIA"), QStringLiteral("2X1"),
                                   QStringLiteral("3X2")};
    // An unknown type is refused here, before the scope table is consulted; otherwise it would get
    // the message about where a 2x1 can be used.
    if (!TIPOS.contains(tipo))
        throw ErrorValidacion(QStringLiteral("Tipo de promoción inválido."));
    if (!TIPOS_POR_ALCANCE.value(alcance).contains(tipo))
        throw ErrorValidacion(
            QStringLiteral(
                "Un %1 va sobre una categoría o sobre un producto, no sobre todo el negocio.")
                .arg(tipo.toLower()));
    // Only the percentage type needs a percentage. One passed with a 2X1 or 3X2 is not checked,
    // and null is stored in its place.
    const bool es_porcentaje = tipo == QLatin1String("PORCENTAJE_DIA");
    if (es_porcentaje && !es_porcentaje_permitido(porcentaje))
        throw ErrorValidacion(sentencia_de_porcentaje());
    validar_duracion(dias_duracion);

    // A given list of days wins over the single day, even if the list is empty. With neither, the
    // promotion runs every day.
    QList<int> lista_dias;
    if (dias_semana)
        lista_dias = *dias_semana;
    else if (dia_semana)
        lista_dias = {*dia_semana};
    const QString dias = dias_a_texto(lista_dias);
    // The single day is kept only when it is all the caller gave: beside a given list (even the
    // empty one, every day) it would read to the opening's migration as an old one-day row.
    const QVariant dia_guardado = (dia_semana && !dias_semana) ? QVariant(*dia_semana) : QVariant();

    const bool por_categoria = alcance == QLatin1String("CATEGORIA");
    const bool por_producto = alcance == QLatin1String("PRODUCTO");
    // Trimming serves only this test. The category is stored exactly as given, because
    // _promocion_dia_aplica compares it letter by letter with the category of the line.
    if (por_categoria && alcance_categoria.trimmed().isEmpty())
        throw ErrorValidacion(QStringLiteral("Elige una categoría para este descuento."));
    if (por_producto && !producto_id)
        throw ErrorValidacion(QStringLiteral("Elige un producto para este descuento."));
    // Data that does not belong to the scope is dropped. This matters for a 2X1 on a category: if
    // it kept a product id, precio_de_linea would take it for that product's own promotion and
    // never test the category.
    const QString categoria = por_categoria ? alcance_categoria : QString();
    const std::optional<qint64> producto = por_producto ? producto_id : std::nullopt;

    // There is no clash test as there is for product promotions. Several day promotions may run
    // together, and the pricer keeps the one with the lowest subtotal.
    UnidadDeTrabajo u(*this);
    QString nombre_producto;
    if (producto) {
        const auto fila =
            u.cur().uno(QStringLiteral("SELECT nombre FROM productos WHERE id = ? AND activo = 1"),
                        {qlonglong(*producto)});
        if (!fila)
            throw ErrorValidacion(QStringLiteral("El producto seleccionado no existe."));
        nombre_producto = fila->texto(QStringLiteral("nombre"));
    }
    const QString fecha_fin = fin_de_duracion(dias_duracion);
    u.cur().ejecutar(
        QStringLiteral(
            "INSERT INTO promociones (tipo, producto_id, nombre_producto, porcentaje, dia_semana, "
            "dias_semana, alcance, alcance_categoria, fecha_fin, activo) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 1)"),
        {tipo, opcional(producto), texto_o_nulo(nombre_producto),
         es_porcentaje ? QVariant(*porcentaje) : QVariant(),
         dia_guardado, texto_o_nulo(dias), alcance,
         texto_o_nulo(categoria), texto_o_nulo(fecha_fin)});
    const qint64 id = u.cur().ultimo_id();

    const QString descuento =
        es_porcentaje ? texto_fijo(*porcentaje, 0) + QLatin1Char('%') : tipo.toLower();
    QString detalle = QStringLiteral("Descuento %1 (%2) en %3")
                          .arg(descuento, texto_de_dias(dias),
                               texto_alcance_promocion_dia(alcance, categoria, nombre_producto));
    if (!fecha_fin.isNull())
        detalle += QStringLiteral(", vence ") + fecha_fin;
    _registrar_auditoria(u.cur(), empleado_usuario, QStringLiteral("AGREGAR_PROMOCION"),
                         QStringLiteral("promocion"), id, detalle);
    u.commit();
    return id;
}

// Returns the raw text that dias_a_texto wrote; dias_de_texto or texto_de_dias makes it usable.
// Nothing stored means every day.
QString Database::dias_de_promocion(qint64 promocion_id)
{
    return conn
        ->escalar(QStringLiteral("SELECT dias_semana FROM promociones WHERE id = ?"),
                  {qlonglong(promocion_id)})
        .toString();
}

// The row is read whole before it is deleted, because the audit sentence is built from its type,
// product name, percentage and days.
void Database::eliminar_promocion(qint64 promocion_id, const QString &empleado_usuario)
{
    UnidadDeTrabajo u(*this);
    const auto promo = u.cur().uno(QStringLiteral("SELECT * FROM promociones WHERE id = ?"),
                                   {qlonglong(promocion_id)});
    QString detalle;
    // An id that is not found raises no error, unlike in eliminar_paquete: the request is still
    // recorded in the audit, with the id alone.
    if (!promo) {
        detalle = QStringLiteral("Quitó promoción (id %1)").arg(promocion_id);
    } else {
        const QString tipo = promo->texto(QStringLiteral("tipo"));
        const QString producto = promo->texto(QStringLiteral("nombre_producto"));
        // The day discount is tested first because one on a single product also carries
        // nombre_producto and would otherwise be described as a product promotion, without its
        // percentage and days. What reaches the last branch has no product name, as with the 2X1
        // or 3X2 of a category.
        if (tipo == QLatin1String("PORCENTAJE_DIA"))
            detalle = QStringLiteral("Quitó descuento %1% (%2)")
                          .arg(texto_fijo(promo->numero(QStringLiteral("porcentaje")), 0),
                               texto_de_dias(promo->texto(QStringLiteral("dias_semana"))));
        else if (!producto.isEmpty())
            detalle = QStringLiteral("Quitó promoción de '%1'").arg(producto);
        else
            detalle = QStringLiteral("Quitó promoción %1 en la categoría").arg(tipo.toLower());
        // The row is really deleted, whereas the expiry sweep only sets activo to 0. Both the
        // deletion and its audit row are saved by the commit below.
        u.cur().ejecutar(QStringLiteral("DELETE FROM promociones WHERE id = ?"),
                         {qlonglong(promocion_id)});
    }
    _registrar_auditoria(u.cur(), empleado_usuario, QStringLiteral("ELIMINAR_PROMOCION"),
                         QStringLiteral("promocion"), promocion_id, detalle);
    u.commit();
}
