/*
 * Runs SQL over one sqlite3 handle and turns rows into Fila values. Queries and writes share one
 * routine that checks the calling thread, takes a prepared statement from a cache keyed by its
 * text, binds, steps to the end and resets it; recorrer uses the same cache but hands rows out one
 * at a time. Handle, cache, owner thread and commit hooks sit in a shared core, so a wrapper made
 * from another connection works inside the same transaction. A data change sent through ejecutar
 * opens that transaction, and the caller has to end it.
 */
#include "conexion.h"

#include "database/cambios_publicados.h"

#include <QFileInfo>
#include <QHash>
#include <sqlite3.h>
#include <thread>

namespace {

// contiene_en_minusculas(texto, buscado): 1 when `texto` in lower case by Unicode's rules (which
// SQLite's own lower() and LIKE apply to ASCII letters only) contains `buscado`, already in lower
// case; 0 otherwise and for NULL. Lets a search match "MARÍA" with "maría". A text of plain ASCII
// is lowered byte by byte, without making a QString of it: most of a history is such text.
void contiene_en_minusculas(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    // The text is asked for before its length: SQLite may convert the value to UTF-8 here, and the
    // length must be that of the converted text.
    const auto *texto = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const int largo = sqlite3_value_bytes(argv[0]);
    const QByteArrayView buscado(reinterpret_cast<const char *>(sqlite3_value_text(argv[1])),
                                 sqlite3_value_bytes(argv[1]));
    bool ascii = true;
    for (int i = 0; i < largo && ascii; ++i)
        ascii = static_cast<unsigned char>(texto[i]) < 0x80;
    // A search text with an accent finds nothing in this branch, which is right: its UTF-8 bytes
    // cannot occur in plain ASCII.
    if (ascii) {
        QByteArray bajas(texto, largo);
        for (char &c : bajas)
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
        sqlite3_result_int(ctx, bajas.contains(buscado) ? 1 : 0);
        return;
    }
    const QString bajas = QString::fromUtf8(texto, largo).toLower();
    sqlite3_result_int(ctx, bajas.contains(QString::fromUtf8(buscado)) ? 1 : 0);
}

} // namespace

struct Conexion::Nucleo
{
    // Null means closed; verificar and abierta both go by it.
    sqlite3 *db = nullptr;
    QString ruta;
    std::thread::id dueno = std::this_thread::get_id();
    // Keyed by the exact SQL text and kept until the connection closes, so values belong in
    // parameters: written into the SQL, each one would add a statement.
    QHash<QString, sqlite3_stmt *> sentencias;
    std::unique_ptr<GanchosDeConexion> ganchos;

    ~Nucleo() { cerrar(); }

    // The order matters: statements are finalized and the hooks, built on this handle, are
    // destroyed while it is still open. A second call finds nothing left to release.
    void cerrar()
    {
        for (sqlite3_stmt *s : std::as_const(sentencias))
            sqlite3_finalize(s);
        sentencias.clear();
        ganchos.reset();
        if (db) {
            sqlite3_close_v2(db);
            db = nullptr;
        }
    }

    // Takes message and code from the handle, so it must run before another call on that handle
    // replaces them. Without a handle, `codigo` alone supplies both.
    [[noreturn]] void fallar(int codigo, const QString &contexto = QString()) const
    {
        QString texto = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(codigo));
        if (!contexto.isEmpty())
            texto = contexto + QStringLiteral(": ") + texto;
        const int extendido = db ? sqlite3_extended_errcode(db) : codigo;
        throw ErrorBaseDatos(texto, extendido ? extendido : codigo);
    }

    // The handle is opened without SQLite's own mutex, so this check is what keeps a second thread
    // off it. The thread is tested first, before the handle is looked at.
    void verificar() const
    {
        if (std::this_thread::get_id() != dueno)
            throw ErrorBaseDatos(QStringLiteral("La conexión a la base de datos pertenece a otro hilo "
                                                "y no puede usarse desde este."),
                                 SQLITE_MISUSE);
        if (!db)
            throw ErrorBaseDatos(QStringLiteral("La conexión a la base de datos está cerrada."),
                                 SQLITE_MISUSE);
    }

    // Returns a statement ready to bind, with no values left from its last use. A text already in
    // use yields the same statement, so the callback of recorrer must not run the SQL being
    // stepped: that would restart it.
    sqlite3_stmt *preparar(const QString &sql)
    {
        auto it = sentencias.find(sql);
        if (it != sentencias.end()) {
            sqlite3_reset(*it);
            sqlite3_clear_bindings(*it);
            return *it;
        }
        sqlite3_stmt *s = nullptr;
        const QByteArray texto = sql.toUtf8();
        // The flag tells SQLite the statement will be kept for long. Only the first statement of
        // the text is compiled; several at once go through ejecutar_script.
        const int rc = sqlite3_prepare_v3(db, texto.constData(), int(texto.size()),
                                          SQLITE_PREPARE_PERSISTENT, &s, nullptr);
        if (rc != SQLITE_OK)
            fallar(rc);
        sentencias.insert(sql, s);
        return s;
    }
};

namespace {

void ligar_valor(sqlite3_stmt *s, int i, const QVariant &v)
{
    if (!v.isValid() || v.isNull()) {
        sqlite3_bind_null(s, i);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
        sqlite3_bind_int64(s, i, v.toBool() ? 1 : 0);
        break;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::UShort:
        sqlite3_bind_int64(s, i, v.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(s, i, v.toDouble());
        break;
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        // SQLITE_TRANSIENT makes SQLite take its own copy, needed because `b` is gone before the
        // statement is stepped. The texts below rely on the same.
        sqlite3_bind_blob64(s, i, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
        break;
    }
    case QMetaType::QString: {
        const QString t = v.toString();
        // In Qt 6 a QVariant holding a null QString is not itself null, so it passes the first
        // test; without this one it would be stored as an empty text.
        if (t.isNull()) {
            sqlite3_bind_null(s, i);
            break;
        }
        const QByteArray b = t.toUtf8();
        sqlite3_bind_text64(s, i, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT,
                            SQLITE_UTF8);
        break;
    }
    // Other types are stored as their text: a QDate goes in as "2024-05-01".
    default: {
        const QByteArray b = v.toString().toUtf8();
        sqlite3_bind_text64(s, i, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT,
                            SQLITE_UTF8);
    }
    }
}

// Goes by the type of the value stored in this row, not the column's declared type, so one column
// can give an integer in one row and a double in the next. A bool comes back as 0 or 1.
QVariant leer_valor(sqlite3_stmt *s, int i)
{
    switch (sqlite3_column_type(s, i)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(s, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(s, i));
    case SQLITE_TEXT: {
        const char *p = reinterpret_cast<const char *>(sqlite3_column_text(s, i));
        const int n = sqlite3_column_bytes(s, i);
        // An empty text stays an empty (not null) QString.
        return n ? QVariant(QString::fromUtf8(p, n)) : QVariant(QString(QLatin1String("")));
    }
    case SQLITE_BLOB: {
        const int n = sqlite3_column_bytes(s, i);
        return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(s, i)), n));
    }
    default:
        return QVariant();
    }
}

// Data changes that open a transaction when none is open, as a unit of work expects.
bool abre_transaccion(const QString &sql)
{
    // Eight characters are enough for the longest word tested. A write starting with another word,
    // such as WITH, does not open a transaction.
    const QString t = sql.trimmed().left(8).toUpper();
    return t.startsWith(QLatin1String("INSERT")) || t.startsWith(QLatin1String("UPDATE"))
           || t.startsWith(QLatin1String("DELETE")) || t.startsWith(QLatin1String("REPLACE"));
}

} // namespace

Conexion::Conexion(const QString &ruta)
    : nucleo_(std::make_shared<Nucleo>())
{
    nucleo_->ruta = ruta;
    const QByteArray nombre = ruta.toUtf8();
    const int rc = sqlite3_open_v2(nombre.constData(), &nucleo_->db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                   nullptr);
    if (rc != SQLITE_OK) {
        // On failure SQLite usually still gives a handle that holds the message, so the text is
        // copied before cerrar releases it.
        const QString texto = nucleo_->db ? QString::fromUtf8(sqlite3_errmsg(nucleo_->db))
                                          : QString::fromUtf8(sqlite3_errstr(rc));
        nucleo_->cerrar();
        throw ErrorBaseDatos(QStringLiteral("No se pudo abrir la base de datos %1: %2").arg(ruta, texto), rc);
    }
    // From here on result codes carry the detail: a broken UNIQUE rule arrives as 2067 rather than
    // the general 19.
    sqlite3_extended_result_codes(nucleo_->db, 1);
    sqlite3_create_function_v2(nucleo_->db, "contiene_en_minusculas", 2,
                               SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, contiene_en_minusculas,
                               nullptr, nullptr, nullptr);
    // Every connection tells the search copy of this process what it commits.
    nucleo_->ganchos =
        std::make_unique<GanchosDeConexion>(nucleo_->db, QFileInfo(ruta).canonicalFilePath());
}

Conexion::Conexion(std::shared_ptr<Nucleo> nucleo)
    : nucleo_(std::move(nucleo))
{}

// The core closes the handle when the last connection sharing it goes, so destroying a wrapper
// leaves the real connection open.
Conexion::~Conexion() = default;

// A non-null `cambios` marks a write: only then can a transaction be opened and the changed rows
// counted. If a later step fails, that transaction stays open for the caller to roll back.
template <typename Ligar>
Filas Conexion::correr(const QString &sql, Ligar ligar, qint64 *cambios)
{
    nucleo_->verificar();
    if (cambios && abre_transaccion(sql) && sqlite3_get_autocommit(nucleo_->db)) {
        const int rc = sqlite3_exec(nucleo_->db, "BEGIN", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            nucleo_->fallar(rc);
    }
    sqlite3_stmt *s = nucleo_->preparar(sql);
    ligar(s);
    Filas filas;
    // One list of column names, filled at the first row and shared by every Fila of the result.
    std::shared_ptr<QStringList> columnas;
    for (;;) {
        const int rc = sqlite3_step(s);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW) {
            // Without the reset the cached statement would stay half run. It reports the same
            // error as the failed step, so fallar still finds the right message.
            sqlite3_reset(s);
            nucleo_->fallar(rc);
        }
        const int n = sqlite3_column_count(s);
        if (!columnas) {
            columnas = std::make_shared<QStringList>();
            for (int i = 0; i < n; ++i)
                columnas->append(QString::fromUtf8(sqlite3_column_name(s, i)));
        }
        QList<QVariant> valores;
        valores.reserve(n);
        for (int i = 0; i < n; ++i)
            valores.append(leer_valor(s, i));
        filas.append(Fila(columnas, std::move(valores)));
    }
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    // SQLite counts the last completed INSERT, UPDATE or DELETE, so another kind of statement run
    // through ejecutar returns an earlier count.
    if (cambios)
        *cambios = sqlite3_changes64(nucleo_->db);
    return filas;
}

namespace {
auto ligar_posicion(const QVariantList &p)
{
    // The list is held by reference, so the binder must run while the caller's parameters live.
    // SQLite numbers parameters from 1: p[0] goes to the first "?".
    return [&p](sqlite3_stmt *s) {
        for (int i = 0; i < p.size(); ++i)
            ligar_valor(s, i + 1, p[i]);
    };
}
auto ligar_nombre(const QVariantMap &p)
{
    return [&p](sqlite3_stmt *s) {
        for (auto it = p.begin(); it != p.end(); ++it) {
            const QByteArray nombre = (QStringLiteral(":") + it.key()).toUtf8();
            // Keys come without the colon: "id" binds ":id". A key the SQL does not use gives
            // index 0 and is skipped; a parameter without a key stays NULL.
            const int i = sqlite3_bind_parameter_index(s, nombre.constData());
            if (i > 0)
                ligar_valor(s, i, it.value());
        }
    };
}
} // namespace

Filas Conexion::consultar(const QString &sql, const QVariantList &parametros)
{
    return correr(sql, ligar_posicion(parametros), nullptr);
}

Filas Conexion::consultar(const QString &sql, const QVariantMap &parametros)
{
    return correr(sql, ligar_nombre(parametros), nullptr);
}

// All matching rows are read before the first is kept, so a broad query should carry its own LIMIT
// 1.
std::optional<Fila> Conexion::uno(const QString &sql, const QVariantList &parametros)
{
    Filas f = consultar(sql, parametros);
    if (f.isEmpty())
        return std::nullopt;
    return f.first();
}

QVariant Conexion::escalar(const QString &sql, const QVariantList &parametros)
{
    Filas f = consultar(sql, parametros);
    if (f.isEmpty() || f.first().size() == 0)
        return QVariant();
    return f.first().valor(0);
}

void Conexion::recorrer(const QString &sql, const QVariantList &parametros,
                        const std::function<void(sqlite3_stmt *)> &fila)
{
    nucleo_->verificar();
    sqlite3_stmt *s = nucleo_->preparar(sql);
    ligar_posicion(parametros)(s);
    // The cached statement is left reset whatever `fila` does, an exception included.
    struct Reinicio
    {
        sqlite3_stmt *s;
        ~Reinicio()
        {
            sqlite3_reset(s);
            sqlite3_clear_bindings(s);
        }
    } reinicio{s};
    for (;;) {
        const int rc = sqlite3_step(s);
        if (rc == SQLITE_DONE)
            return;
        // The error is read here, before Reinicio resets the statement on the way out.
        if (rc != SQLITE_ROW)
            nucleo_->fallar(rc);
        fila(s);
    }
}

qint64 Conexion::ejecutar(const QString &sql, const QVariantList &parametros)
{
    qint64 cambios = 0;
    correr(sql, ligar_posicion(parametros), &cambios);
    return cambios;
}

qint64 Conexion::ejecutar(const QString &sql, const QVariantMap &parametros)
{
    qint64 cambios = 0;
    correr(sql, ligar_nombre(parametros), &cambios);
    return cambios;
}

void Conexion::ejecutar_script(const QString &sql)
{
    nucleo_->verificar();
    char *error = nullptr;
    const QByteArray texto = sql.toUtf8();
    // Execution stops at the first failing statement; outside a transaction, those before it stay
    // applied.
    const int rc = sqlite3_exec(nucleo_->db, texto.constData(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        const QString mensaje = error ? QString::fromUtf8(error) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_free(error);
        throw ErrorBaseDatos(mensaje, sqlite3_extended_errcode(nucleo_->db));
    }
}

// Holds until the next INSERT on this connection, so read it right after the row it belongs to.
qint64 Conexion::ultimo_id() const
{
    nucleo_->verificar();
    return sqlite3_last_insert_rowid(nucleo_->db);
}

bool Conexion::en_transaccion() const
{
    nucleo_->verificar();
    return sqlite3_get_autocommit(nucleo_->db) == 0;
}

void Conexion::commit()
{
    // SQLite treats COMMIT without a transaction as an error; the test makes a commit after no
    // writes do nothing.
    if (en_transaccion())
        ejecutar_script(QStringLiteral("COMMIT"));
}

void Conexion::rollback()
{
    if (en_transaccion())
        ejecutar_script(QStringLiteral("ROLLBACK"));
}

// Closes the shared core, so every wrapper on it is closed too. Pending writes are rolled back,
// ignoring any error so that closing goes on. An already closed connection returns before the
// thread check.
void Conexion::cerrar()
{
    if (!nucleo_->db)
        return;
    nucleo_->verificar();
    if (sqlite3_get_autocommit(nucleo_->db) == 0)
        sqlite3_exec(nucleo_->db, "ROLLBACK", nullptr, nullptr, nullptr);
    nucleo_->cerrar();
}

bool Conexion::abierta() const
{
    return nucleo_->db != nullptr;
}

QString Conexion::ruta() const
{
    return nucleo_->ruta;
}

sqlite3 *Conexion::handle() const
{
    nucleo_->verificar();
    return nucleo_->db;
}
