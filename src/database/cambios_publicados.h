#pragma once
// What the connections of this process commit to one shop file, told to whoever keeps a copy of
// its rows (the counter's search copy), so that the copy follows them row by row instead of
// reading the whole file again.
//
// Each commit of a file turns the change counter of its header (offset 24) one step further.
// A connection of ours notes, while it still holds the write lock (the commit hook), which value
// its commit will produce and which variants and products it touched. A copy that finds the
// counter moved by values every one of which a connection of ours noted knows what changed; a
// value nobody noted means another process (or a write we could not follow) changed the file.

#include <QHash>
#include <QSet>
#include <QString>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

struct sqlite3;
class Database;

// The header fields a copy compares: the change counter and the schema cookie.
struct CabeceraDeArchivo
{
    quint32 contador = 0;
    quint32 esquema = 0;
    bool wal = false; // the file is in WAL mode
    bool operator==(const CabeceraDeArchivo &) const = default;
};

// Reads the two fields from the file under the connection (not from its cache). Outside a read
// transaction the answer is only a hint: it may lag a commit in progress.
CabeceraDeArchivo leer_cabecera(sqlite3 *db);

struct CambiosDeCatalogo
{
    QSet<qint64> variantes, productos;
    // Rows of the cash shifts or of the settings (the pairing keys among them).
    bool turnos_o_ajustes = false;
    void unir(const CambiosDeCatalogo &otros)
    {
        variantes.unite(otros.variantes);
        productos.unite(otros.productos);
        turnos_o_ajustes = turnos_o_ajustes || otros.turnos_o_ajustes;
    }
};

class TablonDeCambios
{
public:
    // The board of a file (its canonical path), made when a copy first asks for it; the
    // connections find it while someone holds it.
    static std::shared_ptr<TablonDeCambios> de_archivo(const QString &ruta_canonica);
    static std::shared_ptr<TablonDeCambios> existente(const QString &ruta_canonica);

    void publicar(quint32 contador, const CambiosDeCatalogo &cambios);
    // A commit that was noted and then rolled back.
    void retirar(quint32 contador);
    // Everything noted for the values after `desde` up to `hasta`; nothing when one of them was
    // not noted (or the distance is too large to be ours).
    std::optional<CambiosDeCatalogo> entre(quint32 desde, quint32 hasta) const;
    // Forgets the values up to `hasta` (the copy holds them now).
    void descartar_hasta(quint32 hasta);

private:
    mutable std::mutex candado_;
    QHash<quint32, CambiosDeCatalogo> notas_;
};

// Tells a reader that keeps the open shift or a setting in memory whether the file may hold
// another value now, without taking the file's lock: only when every commit since the last
// `marcar` was one of ours and none touched the shifts or the settings does the kept value stand.
// One thread, one connection.
class VigiaDeTurnosYAjustes
{
public:
    explicit VigiaDeTurnosYAjustes(sqlite3 *db, const QString &ruta_canonica);
    // Watches the file `db` has open, through that connection.
    explicit VigiaDeTurnosYAjustes(const Database &db);
    // True when what was read after the last `marcar` is still what the file holds.
    bool sigue_igual();
    // Call before reading the values to keep: a commit that lands during the read is then
    // looked at by the next `sigue_igual`.
    void marcar();

private:
    sqlite3 *db_;
    std::shared_ptr<TablonDeCambios> tablon_;
    std::optional<CabeceraDeArchivo> marca_;
};

// The hooks of one connection: installed when it opens, removed before it closes.
class GanchosDeConexion
{
public:
    GanchosDeConexion(sqlite3 *db, const QString &ruta);
    ~GanchosDeConexion();
    GanchosDeConexion(const GanchosDeConexion &) = delete;
    GanchosDeConexion &operator=(const GanchosDeConexion &) = delete;

private:
    static void al_cambiar(void *yo, int operacion, const char *base, const char *tabla,
                           long long fila);
    static int al_confirmar(void *yo);
    static void al_deshacer(void *yo);
    void empezar_de_nuevo();
    int derrames() const;

    sqlite3 *db_;
    QString ruta_; // canonical; empty for a database that is no file
    // Of the transaction in progress.
    qint64 filas_vistas_ = 0, filas_principales_ = 0;
    qint64 total_al_empezar_ = 0;
    int derrames_al_empezar_ = 0;
    CambiosDeCatalogo cambios_;
    // The value noted by the last commit hook, until the transaction is known to have ended.
    std::optional<quint32> anotado_;
    std::shared_ptr<TablonDeCambios> tablon_anotado_;
};
