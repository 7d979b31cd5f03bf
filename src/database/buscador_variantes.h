#pragma once
// The copy of the searchable catalogue that keeps the counter's per-keystroke search well inside
// one screen frame: a LIKE '%text%' over five columns of every variant cannot use an index, and
// on a large catalogue the scan alone costs more than a frame.
//
// One copy per Database (so per connection and thread). It answers exactly as the database's
// LIKE would (with "%" and "_" matched as typed), and is checked on every call against the connection: the changes committed by
// other connections (PRAGMA data_version), the schema (PRAGMA schema_version) and the rows this
// connection changed (total changes, with an update hook that names the variants and products
// touched, so that a sale refreshes only its own rows). Inside an open transaction it is not
// used at all, since what it would read there might still be rolled back.

#include "database/fila.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>

class Conexion;
struct sqlite3;

class BuscadorDeVariantes
{
public:
    // The statement of the whole search, without WHERE: the variant with its product and the
    // four extra fields of the product.
    static const QString &sql_base();
    static const QString &orden();

    ~BuscadorDeVariantes();

    // The rows of `sql_base()` that the search takes, in its order; nothing when the copy cannot
    // serve on this connection right now (the caller runs the statement itself).
    std::optional<Filas> buscar(Conexion &cur, const QString &texto, bool solo_activos,
                                std::optional<qint64> proveedor_id, bool solo_nombre);

private:
    struct Renglon
    {
        Fila fila;
        qint64 id = 0;
        bool activa = false; // the variant and its product
        std::optional<qint64> proveedor_id;
    };
    // Where the columns the copy reads stand in the statement's rows.
    struct Posiciones
    {
        int id = 0, producto_id = 0, activo = 0, proveedor_id = 0;
        int campos[5] = {}; // name, code, category, talla, color
        static Posiciones de(const QStringList &columnas);
    };

    void al_dia(Conexion &cur);
    void cargar(Conexion &cur);
    bool refrescar(Conexion &cur, const QList<qint64> &variantes, const QList<qint64> &productos);
    // The deactivated products, all of them or those of a JSON list of ids.
    static QSet<qint64> productos_inactivos(Conexion &cur, const QString &ids);
    // The row, and appended to `campos` its five searched texts folded as LIKE folds them
    // (ASCII letters to lower case), in UTF-8, each followed by a zero byte.
    Renglon renglon_de(const Fila &f, const QSet<qint64> &inactivos, QByteArray &campos) const;
    void cambiar_textos(qsizetype fila, const QByteArray &campos);
    // Rows whose fields (or name alone) hold `aguja`, by one pass over the joined texts.
    QList<qsizetype> con_texto(const QByteArray &aguja, bool solo_nombre) const;

    sqlite3 *handle_ = nullptr; // the connection whose changes the hook notes for us
    bool leida_ = false;
    qint64 version_datos_ = -1;
    qint64 version_esquema_ = -1;
    qint64 cambios_ = -1;
    Posiciones pos_;
    QList<Renglon> renglones_;
    QHash<qint64, qsizetype> por_id_;
    // Every row's folded fields one after another, and every row's folded name followed by a
    // zero byte, with where each row starts in them (and one last entry for the end).
    QByteArray todos_, nombres_;
    QList<qsizetype> inicio_todos_, inicio_nombres_;
};
