#pragma once
// The copy of the searchable catalogue that keeps the counter's per-keystroke search well inside
// one screen frame: a LIKE '%text%' over five columns of every variant cannot use an index, and
// on a large catalogue the scan alone costs more than a frame. Measured with bench_catalogo on
// 50,000 variants (a word that matches 8,462 of them): the statement alone takes about 107 ms a
// keystroke, the copy about 4.6 ms.
//
// Its answers are the statement's, row for row and in its order: the same columns
// (`sql_base()`), the same matching (LIKE's folding of ASCII letters only, see `plegado`), the
// same filters and the same ORDER BY (`orden()`, compared by `antes`). When the two ever differ,
// run the statement (inside a transaction the copy is never used) and compare; the copy's tests
// (tests/database/test_buscador_variantes.cpp) put both side by side after random changes from
// this connection, another thread and another process. Rows that came in through another process are compared by fingerprints in
// huellas_de_variantes.cpp.
//
// One copy per file and process, shared by every Database that searches (the counter's, the LAN
// servers' threads, the one-use ones): searches read it side by side, changes are applied one at
// a time. It answers exactly as the database's statement would, or not at all (the caller then
// runs the statement):
// - A thread of its own reads it in the background, a few hundred rows per read transaction, so
//   that a writer never waits long for it; until it is read the statement answers.
// - The connections of this process note the rows they commit (database/cambios_publicados.h);
//   the first search after such a commit reads only those rows again.
// - A change that nobody here noted (another process wrote the file) is found by the background
//   thread, which compares the sums of the rows' fingerprints, block of ids by block, with the
//   copy's, in short read transactions on a few connections side by side, and reads again the
//   rows of the blocks that differ. A search meanwhile waits for it a moment and otherwise is
//   answered by the statement.
// - Inside an open transaction the copy is not used at all, since what it would read there
//   might still be rolled back.

#include "database/cambios_publicados.h"
#include "database/fila.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <thread>
#include <vector>

class Conexion;

class BuscadorDeVariantes
{
public:
    // The statement of the whole search, without WHERE: the variant with its product and the
    // four extra fields of the product.
    static const QString &sql_base();
    static const QString &orden();

    // The copy of the file `db_name` in this process, made (and its reading started in the
    // background) by the first one who asks.
    static std::shared_ptr<BuscadorDeVariantes> compartido(const QString &db_name);

    explicit BuscadorDeVariantes(const QString &ruta_canonica);
    ~BuscadorDeVariantes();
    BuscadorDeVariantes(const BuscadorDeVariantes &) = delete;
    BuscadorDeVariantes &operator=(const BuscadorDeVariantes &) = delete;

    // The rows of `sql_base()` that the search takes, in its order; nothing when the copy cannot
    // answer for what `cur` sees right now (the caller runs the statement itself).
    std::optional<Filas> buscar(Conexion &cur, const QString &texto, bool solo_activos,
                                std::optional<qint64> proveedor_id, bool solo_nombre);

    // Waits up to `ms` for the copy to hold what the file under `cur` holds now; true when it
    // does. For the start of the program, tests and measurements.
    bool esperar_al_dia(Conexion &cur, int ms);
    // Rows in the copy.
    qsizetype tamano() const;
    // The file under the name was replaced (a database import): the copy is dropped and read
    // again from the new one; the statement answers meanwhile.
    void olvidar();

private:
    struct Renglon
    {
        Fila fila;
        qint64 id = 0, producto_id = 0;
        bool activa = false; // the variant and its product
        std::optional<qint64> proveedor_id;
        quint64 huella = 0;
        // The keys of the order: the folded name, and talla and color as stored.
        QByteArray nombre, talla, color;
        bool talla_nula = true, color_nula = true;
        // The five searched texts folded as LIKE folds them, each followed by a zero byte.
        QByteArray campos;
    };
    using Renglones = std::vector<std::unique_ptr<Renglon>>;
    static bool antes(const Renglon &a, const Renglon &b);

    // The fingerprints of a block of ids added up (modulo 2^64), and its rows: what a comparison
    // with the file looks at first.
    struct SumaDeHuellas
    {
        quint64 huellas = 0;
        qint64 filas = 0;
        bool operator==(const SumaDeHuellas &) const = default;
        void sumar(const Renglon &r, int signo);
        void sumar(const SumaDeHuellas &otra)
        {
            huellas += otra.huellas;
            filas += otra.filas;
        }
    };

    // What the copy holds; guarded by `datos_`.
    struct Contenido
    {
        Renglones renglones; // in the statement's order
        QHash<qint64, Renglon *> por_id;
        // Every row's folded fields one after another, and every row's folded name followed by
        // a zero byte, with where each row starts in them (and one last entry for the end).
        QByteArray todos, nombres;
        std::vector<qsizetype> inicio_todos, inicio_nombres;
        // What a search hands out and filters by, row by row side by side, so that a search
        // that takes most of the catalogue walks memory in order.
        std::vector<Fila> filas;
        std::vector<unsigned char> activas;
        std::vector<std::optional<qint64>> proveedores;
        // By block of ids.
        QHash<qint64, SumaDeHuellas> sumas;
        void unir_todo();
        qsizetype posicion(const Renglon &r) const;
        void sumar_en_su_bloque(const Renglon &r, int signo);
        void quitar(qsizetype i);
        void poner(std::unique_ptr<Renglon> r);
    };

    enum class Resultado { AlDia, Hueco, SinCopia };
    // Applies what the connections of this process noted since the copy's state, reading the
    // rows through `cur`. A value nobody noted answers Hueco.
    Resultado aplicar_anotados(Conexion &cur);
    // Reads, inside the caller's read transaction, the rows of these variants and products.
    Renglones leer(Conexion &cur, const QSet<qint64> &variantes, const QSet<qint64> &productos);
    Renglones de_filas(const Filas &filas);
    // Replaces in the copy every row of these variants and products by `nuevos`.
    void aplicar(const CambiosDeCatalogo &cambios, Renglones nuevos);
    // Reads the rows of `cambios` through `cur` inside the caller's read transaction, which
    // `terminar_lectura` ends, and puts them in the copy as of `h`; the searches waiting go on.
    void tomar_cambios(Conexion &cur, const CambiosDeCatalogo &cambios, const CabeceraDeArchivo &h,
                       const std::function<void()> &terminar_lectura);

    // The background thread and its two ways of reading.
    void trabajar();
    void sincronizar(Conexion &c);
    void construir(Conexion &c);
    void repasar(Conexion &c);
    // The threads that compare beside the background thread, each with a connection of its
    // own; made and dropped by the background thread.
    class Cuadrilla;
    std::unique_ptr<Cuadrilla> cuadrilla_;
    void despertar();
    void avisar();

    const QString ruta_;
    std::shared_ptr<TablonDeCambios> tablon_;

    mutable std::shared_mutex datos_;
    Contenido contenido_;
    bool lista_ = false;
    CabeceraDeArchivo cabecera_; // the file's state the copy holds
    std::shared_ptr<const QStringList> columnas_;

    // One change of the copy at a time (from a search or from the background thread).
    std::mutex actualizando_;

    std::mutex espera_;
    std::condition_variable despierta_, al_dia_;
    std::atomic<bool> parar_{false};
    std::atomic<bool> reconectar_{false};
    bool despertado_ = false;
    std::thread hilo_;
};
