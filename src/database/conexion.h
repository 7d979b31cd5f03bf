#pragma once
// Our thin layer over one sqlite3 connection: prepared statements with bound parameters, rows as
// Fila, and commit/rollback that a wrapper may replace for the length of one phone operation.

#include "nucleo/errores.h"
#include "fila.h"

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

class Conexion
{
public:
    // Opens (or creates) the file. Throws ErrorBaseDatos when it cannot.
    explicit Conexion(const QString &ruta);
    virtual ~Conexion();

    Conexion(const Conexion &) = delete;
    Conexion &operator=(const Conexion &) = delete;

    // Queries. Parameters bind in order ("?") or by name (":nombre"); a QVariant() or a null
    // QString binds NULL. Every row is read before the call returns.
    Filas consultar(const QString &sql, const QVariantList &parametros = {});
    Filas consultar(const QString &sql, const QVariantMap &parametros);
    std::optional<Fila> uno(const QString &sql, const QVariantList &parametros = {});
    // The first column of the first row, QVariant() when there is no row.
    QVariant escalar(const QString &sql, const QVariantList &parametros = {});
    // Hands each row to `fila` as SQLite steps to it, keeping none: for the few readings that
    // fold more rows than a list of Fila should hold. The statement is only valid inside the call.
    void recorrer(const QString &sql, const QVariantList &parametros,
                  const std::function<void(sqlite3_stmt *)> &fila);

    // A statement that changes data; returns the number of rows it changed. A write met outside
    // a transaction opens one first (deferred), so a unit of work commits all its writes at once.
    qint64 ejecutar(const QString &sql, const QVariantList &parametros = {});
    qint64 ejecutar(const QString &sql, const QVariantMap &parametros);
    // One or more statements without parameters, run as they stand (schema, BEGIN IMMEDIATE).
    void ejecutar_script(const QString &sql);

    qint64 ultimo_id() const;
    // Asks SQLite whether a transaction is open.
    bool en_transaccion() const;

    virtual void commit();
    virtual void rollback();

    void cerrar();
    bool abierta() const;
    QString ruta() const;
    sqlite3 *handle() const;

protected:
    struct Nucleo;
    // Wrappers share the real connection's handle and statements.
    explicit Conexion(std::shared_ptr<Nucleo> nucleo);
    static std::shared_ptr<Nucleo> nucleo_de(const Conexion &otra) { return otra.nucleo_; }
    std::shared_ptr<Nucleo> nucleo_;

private:
    template <typename Ligar>
    Filas correr(const QString &sql, Ligar ligar, qint64 *cambios);
};
