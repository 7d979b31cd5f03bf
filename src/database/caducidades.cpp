// Expiry dates: the two settings, reading a typed date, the rule by which a delivery moves a
// variant's date, and the list of what is about to expire.
#include "database/database.h"
#include "nucleo/numeros.h"

#include <QDateTime>
#include <cmath>

namespace {

// `n` ASCII digits of `t` from `desde`; false when any is missing or not a digit.
bool leer_digitos(const QString &t, qsizetype desde, int n, int &valor)
{
    if (desde + n > t.size())
        return false;
    valor = 0;
    for (int i = 0; i < n; ++i) {
        const QChar c = t[desde + i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        valor = valor * 10 + (c.unicode() - '0');
    }
    return true;
}

// The Monday-based ISO week date (year, week 1-53, day 1-7) as a calendar date.
QDate de_semana_iso(int anio, int semana, int dia)
{
    if (semana < 1 || semana > 53 || dia < 1 || dia > 7)
        return QDate();
    const QDate cuatro_de_enero(anio, 1, 4); // always in week 1
    if (!cuatro_de_enero.isValid())
        return QDate();
    const QDate fecha = cuatro_de_enero.addDays(-(cuatro_de_enero.dayOfWeek() - 1))
                            .addDays(qint64(semana - 1) * 7 + (dia - 1));
    int anio_de_la_semana = 0;
    // Week 53 exists only in some years; its days must still belong to that ISO year.
    if (fecha.weekNumber(&anio_de_la_semana) != semana || anio_de_la_semana != anio)
        return QDate();
    return fecha;
}

// An ISO 8601 calendar or week date, extended or compact: YYYY-MM-DD, YYYYMMDD, YYYY-Www-D,
// YYYYWwwD, YYYY-Www, YYYYWww (a week without day is its Monday). The whole text must be read.
QDate leer_fecha_iso(const QString &t)
{
    const qsizetype largo = t.size();
    if (largo != 7 && largo != 8 && largo != 10)
        return QDate();
    int anio = 0;
    if (!leer_digitos(t, 0, 4, anio) || anio < 1)
        return QDate();
    const bool con_guion = t[4] == QLatin1Char('-');
    qsizetype pos = con_guion ? 5 : 4;
    if (pos < largo && t[pos] == QLatin1Char('W')) {
        int semana = 0, dia = 1;
        if (!leer_digitos(t, pos + 1, 2, semana))
            return QDate();
        pos += 3;
        if (pos < largo) {
            if ((t[pos] == QLatin1Char('-')) != con_guion)
                return QDate();
            pos += con_guion ? 1 : 0;
            if (!leer_digitos(t, pos, 1, dia))
                return QDate();
            pos += 1;
        }
        return pos == largo ? de_semana_iso(anio, semana, dia) : QDate();
    }
    int mes = 0, dia = 0;
    if (!leer_digitos(t, pos, 2, mes))
        return QDate();
    pos += 2;
    if (pos >= largo || (t[pos] == QLatin1Char('-')) != con_guion)
        return QDate();
    pos += con_guion ? 1 : 0;
    if (!leer_digitos(t, pos, 2, dia) || pos + 2 != largo)
        return QDate();
    return QDate(anio, mes, dia);
}

QString texto_de_fecha(const QDate &d)
{
    return QStringLiteral("%1-%2-%3")
        .arg(d.year(), 4, 10, QLatin1Char('0'))
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'));
}

void guardar_ajuste(Conexion &cur, const QString &clave, const QString &valor)
{
    cur.ejecutar(QStringLiteral("INSERT OR REPLACE INTO config (clave, valor) VALUES (?, ?)"),
                 {clave, valor});
}

const QString CLAVE_ACTIVAS = QStringLiteral("caducidades_activas");
const QString CLAVE_DIAS = QStringLiteral("caducidad_dias_aviso");

} // namespace

bool Database::caducidades_activas()
{
    return get_config(CLAVE_ACTIVAS, QStringLiteral("0")) == QLatin1String("1");
}

int Database::dias_aviso_caducidad()
{
    bool ok = false;
    const int dias =
        get_config(CLAVE_DIAS, QString::number(DIAS_AVISO_CADUCIDAD)).trimmed().toInt(&ok);
    return ok && dias >= 1 && dias <= 365 ? dias : DIAS_AVISO_CADUCIDAD;
}

void Database::configurar_caducidades(bool activas, const QVariant &dias_aviso)
{
    int dias = 0;
    if (!dias_aviso.isValid() || dias_aviso.isNull()) {
        dias = dias_aviso_caducidad();
    } else {
        // A fractional number is cut to its whole part; anything else that is not a number is
        // refused.
        std::optional<double> n;
        if (dias_aviso.typeId() != QMetaType::Bool)
            n = a_numero(dias_aviso);
        if (!n || !std::isfinite(*n))
            throw ErrorValidacion(QStringLiteral("Los días de aviso tienen que ser un número."));
        const double entero = std::trunc(*n);
        if (entero < 1 || entero > 365)
            throw ErrorValidacion(QStringLiteral("Los días de aviso van de 1 a 365."));
        dias = int(entero);
    }
    UnidadDeTrabajo u(*this);
    guardar_ajuste(u.cur(), CLAVE_ACTIVAS, activas ? QStringLiteral("1") : QStringLiteral("0"));
    guardar_ajuste(u.cur(), CLAVE_DIAS, QString::number(dias));
    u.commit();
}

QString Database::_fecha_de_caducidad(const QVariant &fecha)
{
    if (!fecha.isValid() || fecha.isNull())
        return QString();
    QDate leida;
    switch (fecha.typeId()) {
    case QMetaType::QDateTime:
        leida = fecha.toDateTime().date();
        break;
    case QMetaType::QDate:
        leida = fecha.toDate();
        break;
    default: {
        const QString texto = fecha.toString();
        if (texto.isEmpty() && fecha.typeId() == QMetaType::QString)
            return QString();
        leida = leer_fecha_iso(texto.trimmed().left(10));
    }
    }
    if (!leida.isValid())
        throw ErrorValidacion(
            QStringLiteral("La fecha de caducidad no es válida: %1").arg(fecha.toString()));
    return texto_de_fecha(leida);
}

void Database::poner_caducidad(qint64 variante_id, const QVariant &fecha)
{
    const QString caducidad = _fecha_de_caducidad(fecha);
    UnidadDeTrabajo u(*this);
    if (u.cur().ejecutar(QStringLiteral("UPDATE variantes SET caducidad = ? WHERE id = ?"),
                         {caducidad, variante_id}) == 0)
        throw ErrorValidacion(QStringLiteral("Ese producto ya no existe."));
    u.commit();
}

void Database::_caducidad_al_recibir(Conexion &cur, qint64 variante_id, const QString &fecha)
{
    const auto v = cur.uno(
        QStringLiteral("SELECT stock, controla_stock, caducidad FROM variantes WHERE id = ?"),
        {variante_id});
    if (!v)
        return;
    const bool cuenta = v->entero(QStringLiteral("controla_stock"), 1) != 0;
    const bool quedaba = cuenta && v->numero(QStringLiteral("stock")) > 0;
    const QString tenia = v->texto(QStringLiteral("caducidad"));
    QVariant nueva;
    if (!fecha.isEmpty()) {
        // The older goods expire first and are the ones to watch.
        if (quedaba && !tenia.isEmpty())
            nueva = qMin(tenia, fecha);
        else
            nueva = fecha;
    } else {
        // The stored date belonged to goods already sold; kept, it would show the new ones as
        // expiring.
        if (cuenta && !quedaba && !tenia.isEmpty())
            nueva = QVariant();
        else
            return;
    }
    cur.ejecutar(QStringLiteral("UPDATE variantes SET caducidad = ? WHERE id = ?"),
                 {nueva, variante_id});
}

Filas Database::variantes_por_caducar(std::optional<int> dias, const QDate &hoy)
{
    const QDate dia = hoy.isValid() ? hoy : QDate::currentDate();
    const int d = dias ? *dias : dias_aviso_caducidad();
    const QString limite = texto_de_fecha(dia.addDays(d));
    const Filas filas = conn->consultar(
        QStringLiteral(
            "SELECT v.*, p.nombre AS nombre_producto, p.categoria AS categoria,"
            " p.unidad_venta AS unidad_venta, p.por_empaque AS por_empaque"
            " FROM variantes v JOIN productos p ON p.id = v.producto_id"
            " WHERE v.activo = 1 AND p.activo = 1 AND v.caducidad IS NOT NULL AND v.caducidad <> ''"
            " AND v.caducidad <= ? AND (v.controla_stock = 0 OR v.stock > 0)"
            " ORDER BY v.caducidad, p.nombre COLLATE NOCASE"),
        {limite});
    Filas salida;
    salida.reserve(filas.size());
    for (Fila f : filas) {
        const QDate fecha = leer_fecha_iso(f.texto(QStringLiteral("caducidad")).left(10));
        if (!fecha.isValid())
            continue;
        f.poner(QStringLiteral("dias_restantes"), qlonglong(dia.daysTo(fecha)));
        salida.append(f);
    }
    return salida;
}
