#pragma once
// What the search copy shares with its comparison against another process's changes: the rows
// it reads, the read transaction it reads them in, and the fingerprints that tell which blocks
// of variants differ from the file.

#include "database/buscador_variantes.h"
#include "database/conexion.h"

#include <sqlite3.h>

#include <QString>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace copia_de_busqueda {

// The product's fields that follow the variant's own columns, with their names in the rows.
struct Extra
{
    const char *expresion, *nombre;
};
inline constexpr Extra EXTRAS[] = {
    {"p.nombre", "nombre_producto"},
    {"p.categoria", "categoria"},
    {"p.unidad_venta", "unidad_venta"},
    {"p.por_empaque", "por_empaque"},
    {"COALESCE(v.precio_venta, p.precio_venta)", "precio_venta_efectivo"},
    {"COALESCE(v.precio_costo, p.precio_costo)", "precio_costo_efectivo"},
    {"p.descripcion", "descripcion"},
    {"p.tipo_producto", "tipo_producto"},
    {"p.proveedor", "proveedor"},
    {"p.proveedor_id", "proveedor_id"},
};
// Whether the statement's "solo activos" takes the row, as the statement itself decides it.
inline const char *const ACTIVA = "(v.activo = 1 AND p.activo = 1)";

QString columnas();

inline const QString DESDE =
    QStringLiteral(" FROM variantes v JOIN productos p ON p.id = v.producto_id");
// The same join for the copy's own reads, which go through the variants in the order of their
// ids: CROSS JOIN keeps SQLite from starting at the products and sorting every variant for each
// short read.
inline const QString DESDE_EN_ORDEN =
    QStringLiteral(" FROM variantes v CROSS JOIN productos p ON p.id = v.producto_id");

// The rows the copy reads: those of the statement with one more column at the end.
const QString &sql_completa();

// The comparison with another process's changes goes through the variants by ranges of their
// ids, one read transaction per range, and SQLite hands back one sum of fingerprints per block
// of ids instead of one per row: on six cores the whole comparison of 50,000 rows takes about
// fifteen milliseconds, and a writer never waits for more than one range.
constexpr qint64 IDS_POR_LECTURA = 1024;
constexpr int BITS_DE_BLOQUE = 6; // 64 ids per block
// Beyond this many differing blocks the copy is read again from the start.
constexpr int BLOQUES_UNO_A_UNO = 256;

// A 64-bit fingerprint of the stored values, the same from a row in memory and inside SQLite. It
// only ever lives in this process (nothing stores it), so it is free to change with the program.
// It takes eight bytes at a time: it is computed for every row at each comparison.
struct Huella
{
    quint64 h = 1469598103934665603ull;
    void mezclar(quint64 w)
    {
        h ^= w;
        h *= 0x9E3779B97F4A7C15ull;
        h ^= h >> 31;
    }
    void bytes(const void *p, size_t n)
    {
        const auto *b = static_cast<const unsigned char *>(p);
        for (; n >= 8; b += 8, n -= 8) {
            quint64 w;
            std::memcpy(&w, b, 8);
            mezclar(w);
        }
        if (n > 0) {
            quint64 w = 0;
            std::memcpy(&w, b, n);
            mezclar(w ^ (quint64(n) << 56));
        }
    }
    void valor(int tipo, const void *p, qint64 n)
    {
        const unsigned char t = static_cast<unsigned char>(tipo);
        bytes(&t, 1);
        if (tipo == SQLITE_TEXT || tipo == SQLITE_BLOB) {
            const quint64 largo = quint64(n);
            bytes(&largo, sizeof largo);
        }
        if (n > 0)
            bytes(p, size_t(n));
    }
    void de(const QVariant &v)
    {
        if (!v.isValid() || v.isNull()) {
            valor(SQLITE_NULL, nullptr, 0);
            return;
        }
        switch (v.typeId()) {
        case QMetaType::LongLong: {
            const qint64 x = v.toLongLong();
            valor(SQLITE_INTEGER, &x, sizeof x);
            break;
        }
        case QMetaType::Double: {
            const double x = v.toDouble();
            valor(SQLITE_FLOAT, &x, sizeof x);
            break;
        }
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            valor(SQLITE_BLOB, b.constData(), b.size());
            break;
        }
        default: {
            const QByteArray b = v.toString().toUtf8();
            valor(SQLITE_TEXT, b.constData(), b.size());
        }
        }
    }
};

// One block of ids with the sum (modulo 2^64) of its rows' fingerprints and its number of rows,
// as SQLite hands them back.
struct SumaDeBloque
{
    qint64 bloque;
    quint64 huellas;
    qint64 filas;
};

// A connection of the background reading: it waits for a writer a while, and computes the
// fingerprints.
void preparar_lectora(Conexion &c);

// A read transaction on `c`, ended on every way out; the header is read once the file is held.
class Lectura
{
public:
    explicit Lectura(Conexion &c)
        : c_(c)
    {
        c_.ejecutar_script(QStringLiteral("BEGIN"));
        c_.consultar(QStringLiteral("SELECT 1 FROM variantes LIMIT 1"));
    }
    ~Lectura()
    {
        try {
            terminar();
        } catch (...) {
        }
    }
    CabeceraDeArchivo cabecera() const { return leer_cabecera(c_.handle()); }
    void terminar()
    {
        if (c_.en_transaccion())
            c_.ejecutar_script(QStringLiteral("COMMIT"));
    }

private:
    Conexion &c_;
};

} // namespace copia_de_busqueda

// A few threads that each run their part of one piece of work through a connection of their own,
// opened at their first piece and kept (a connection belongs to the thread that opens it, and
// opening one reads the whole schema).
class BuscadorDeVariantes::Cuadrilla
{
public:
    Cuadrilla(const QString &ruta, int hilos)
        : ruta_(ruta)
    {
        for (int k = 0; k < hilos; ++k)
            hilos_.emplace_back([this, k] { trabajar(k); });
    }
    ~Cuadrilla()
    {
        {
            std::lock_guard<std::mutex> g(m_);
            salir_ = true;
        }
        cv_.notify_all();
        for (auto &h : hilos_)
            h.join();
    }
    Cuadrilla(const Cuadrilla &) = delete;
    Cuadrilla &operator=(const Cuadrilla &) = delete;

    // Starts `trabajo(k, conexion)` on every thread k; `trabajo` must live until `esperar()`.
    void empezar(const std::function<void(int, Conexion &)> &trabajo)
    {
        std::lock_guard<std::mutex> g(m_);
        trabajo_ = &trabajo;
        pendientes_ = int(hilos_.size());
        fallo_ = false;
        ++turno_;
        cv_.notify_all();
    }
    // Waits for every thread; false when one of them failed (its connection is opened again
    // for the next piece).
    bool esperar()
    {
        std::unique_lock<std::mutex> l(m_);
        hecho_.wait(l, [this] { return pendientes_ == 0; });
        trabajo_ = nullptr;
        return !fallo_;
    }

private:
    void trabajar(int k)
    {
        std::unique_ptr<Conexion> c;
        quint64 visto = 0;
        for (;;) {
            const std::function<void(int, Conexion &)> *trabajo = nullptr;
            {
                std::unique_lock<std::mutex> l(m_);
                cv_.wait(l, [&] { return salir_ || turno_ != visto; });
                if (salir_)
                    return;
                visto = turno_;
                trabajo = trabajo_;
            }
            bool bien = true;
            try {
                if (!c) {
                    c = std::make_unique<Conexion>(ruta_);
                    copia_de_busqueda::preparar_lectora(*c);
                }
                (*trabajo)(k, *c);
            } catch (...) {
                bien = false;
                c.reset();
            }
            std::lock_guard<std::mutex> g(m_);
            if (!bien)
                fallo_ = true;
            if (--pendientes_ == 0)
                hecho_.notify_all();
        }
    }

    const QString ruta_;
    std::vector<std::thread> hilos_;
    std::mutex m_;
    std::condition_variable cv_, hecho_;
    const std::function<void(int, Conexion &)> *trabajo_ = nullptr;
    quint64 turno_ = 0;
    int pendientes_ = 0;
    bool fallo_ = false, salir_ = false;
};
