#pragma once
// Fixtures of the pricing, promotion, service and package tests: a small catalogue written with
// plain INSERTs into the shop's tables, promotions as rows, and counters of what was written.

#include "comun/comun.h"

#include <QDate>
#include <functional>
#include <optional>
#include <sqlite3.h>

// A promotion row as the tests write it directly (old data and dates that no operation sets).
struct FilaPromocion
{
    QString tipo{};
    std::optional<qint64> producto_id{};
    std::optional<double> porcentaje{};
    std::optional<double> precio_especial{};
    QString dias_semana{}; // QString() = every day
    QString alcance = QStringLiteral("TODOS");
    QString alcance_categoria{}; // QString() = none
    QString fecha_inicio{};
    QString fecha_fin{};
    int activo = 1;
    QString nombre_producto{};
};

class ConPrecios : public ConBaseDatos
{
protected:
    static QVariant nulo_si_vacio(const QString &t)
    {
        return t.isNull() ? QVariant() : QVariant(t);
    }
    static QVariant nulo_si_falta(std::optional<double> v) { return v ? QVariant(*v) : QVariant(); }

    qint64 producto(const QString &nombre, const QString &categoria, double precio_venta,
                    double precio_costo = 0.0, const QString &unidad = QStringLiteral("pieza"),
                    int activo = 1)
    {
        db->conn->ejecutar(
            QStringLiteral("INSERT INTO productos (nombre, categoria, precio_venta, precio_costo, "
                           "unidad_venta, activo) VALUES (?, ?, ?, ?, ?, ?)"),
            {nombre, nulo_si_vacio(categoria), precio_venta, precio_costo, nulo_si_vacio(unidad),
             activo});
        db->conn->commit();
        return db->conn->ultimo_id();
    }

    qint64 variante(qint64 producto_id, const QString &codigo = QString(),
                    std::optional<double> precio_venta = std::nullopt, int activo = 1,
                    double stock = 10, int controla_stock = 1, const QString &color = QString(),
                    std::optional<double> precio_costo = std::nullopt)
    {
        db->conn->ejecutar(
            QStringLiteral(
                "INSERT INTO variantes (producto_id, codigo, precio_venta, precio_costo, "
                "activo, stock, controla_stock, color) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
            {qlonglong(producto_id), nulo_si_vacio(codigo), nulo_si_falta(precio_venta),
             nulo_si_falta(precio_costo), activo, stock, controla_stock, nulo_si_vacio(color)});
        db->conn->commit();
        return db->conn->ultimo_id();
    }

    qint64 promocion(const FilaPromocion &p)
    {
        db->conn->ejecutar(
            QStringLiteral(
                "INSERT INTO promociones (tipo, producto_id, nombre_producto, porcentaje, "
                "precio_especial, "
                "dias_semana, alcance, alcance_categoria, fecha_inicio, fecha_fin, activo) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {p.tipo, opcional(p.producto_id), nulo_si_vacio(p.nombre_producto),
             nulo_si_falta(p.porcentaje), nulo_si_falta(p.precio_especial),
             nulo_si_vacio(p.dias_semana), p.alcance, nulo_si_vacio(p.alcance_categoria),
             nulo_si_vacio(p.fecha_inicio), nulo_si_vacio(p.fecha_fin), p.activo});
        db->conn->commit();
        return db->conn->ultimo_id();
    }

    qint64 contar(const QString &tabla)
    {
        return db->conn->escalar(QStringLiteral("SELECT COUNT(*) FROM ") + tabla).toLongLong();
    }

    Filas auditoria(const QString &accion)
    {
        return db->conn->consultar(
            QStringLiteral("SELECT * FROM auditoria WHERE accion = ? ORDER BY id"), {accion});
    }

    // From here on every audit row fails, as a full disk or a broken file would make it fail.
    void auditoria_imposible()
    {
        db->conn->ejecutar_script(
            "CREATE TEMP TRIGGER sin_auditoria BEFORE INSERT ON auditoria "
            "BEGIN SELECT RAISE(ABORT, 'no se pudo escribir la auditoría'); END");
    }

    // Weekday numbers as the promotions count them (Monday 0).
    static int dia_de(const QDate &d) { return d.dayOfWeek() - 1; }
    static int hoy() { return dia_de(QDate::currentDate()); }
    static int otro_dia() { return (hoy() + 3) % 7; }
    static QString fecha(int dias_desde_hoy)
    {
        return QDate::currentDate().addDays(dias_desde_hoy).toString(QStringLiteral("yyyy-MM-dd"));
    }
};

// Runs `accion` once, the moment the watched connection starts a statement whose text contains
// `al_leer`: another device writing between a check and the write that follows it.
class Intruso
{
public:
    Intruso(sqlite3 *vigilada, QString al_leer, std::function<void()> accion)
        : vigilada_(vigilada), al_leer_(std::move(al_leer)), accion_(std::move(accion))
    {
        sqlite3_trace_v2(vigilada_, SQLITE_TRACE_STMT, &Intruso::al_correr, this);
    }
    ~Intruso() { sqlite3_trace_v2(vigilada_, 0, nullptr, nullptr); }
    bool entro() const { return entro_; }

private:
    static int al_correr(unsigned, void *yo, void *, void *sql)
    {
        auto *i = static_cast<Intruso *>(yo);
        if (!i->entro_ && QString::fromUtf8(static_cast<const char *>(sql)).contains(i->al_leer_)) {
            i->entro_ = true;
            i->accion_();
        }
        return 0;
    }
    sqlite3 *vigilada_;
    QString al_leer_;
    std::function<void()> accion_;
    bool entro_ = false;
};

// Expects a validation error with exactly this sentence.
#define EXPECT_RECHAZO(sentencia, llamada)                                                         \
    do {                                                                                           \
        try {                                                                                      \
            llamada;                                                                               \
            ADD_FAILURE() << "no se rechazó; se esperaba: " << QString(sentencia).toStdString();   \
        } catch (const ErrorValidacion &e) {                                                       \
            EXPECT_EQ(e.mensaje().toStdString(), QString(sentencia).toStdString());                \
        }                                                                                          \
    } while (0)
