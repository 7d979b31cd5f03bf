// The search copy against another process's changes: fingerprints of the stored values computed
// inside SQLite, summed per block of ids, compared with the copy's own sums; only the rows of the
// blocks that differ are read again.
#include "database/huellas_de_variantes.h"

#include "database/espera_breve.h"

#include <QSet>
#include <algorithm>
#include <atomic>
#include <climits>

using namespace copia_de_busqueda;

namespace {

// Connections comparing side by side, one range each per round: as many as the processor has
// cores, from two to six.
int hilos_de_repaso()
{
    static const int n = std::clamp(int(std::thread::hardware_concurrency()), 2, 6);
    return n;
}

void huella_en_sqlite(sqlite3_context *ctx, int n, sqlite3_value **valores)
{
    Huella h;
    for (int i = 0; i < n; ++i) {
        sqlite3_value *v = valores[i];
        switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER: {
            const qint64 x = sqlite3_value_int64(v);
            h.valor(SQLITE_INTEGER, &x, sizeof x);
            break;
        }
        case SQLITE_FLOAT: {
            const double x = sqlite3_value_double(v);
            h.valor(SQLITE_FLOAT, &x, sizeof x);
            break;
        }
        case SQLITE_TEXT: {
            // The stored bytes as they are (UTF-8): asking for them as text would make SQLite
            // copy each value to end it with a zero.
            const void *t = sqlite3_value_blob(v);
            h.valor(SQLITE_TEXT, t, sqlite3_value_bytes(v));
            break;
        }
        case SQLITE_BLOB: {
            const void *b = sqlite3_value_blob(v);
            h.valor(SQLITE_BLOB, b, sqlite3_value_bytes(v));
            break;
        }
        default:
            h.valor(SQLITE_NULL, nullptr, 0);
        }
    }
    sqlite3_result_int64(ctx, sqlite3_int64(h.h));
}

// The blocks of a range of variants, each with the sum (modulo 2^64) of its rows' fingerprints and
// the number of its rows, as one blob of such triples. The rows come in the order of their ids
// (the scan of the variants), so the blocks are made as they go, without SQLite sorting the rows
// first; a block that came in two pieces would only be added up by the reader.

void sumar_huella(sqlite3_context *ctx, int, sqlite3_value **valores)
{
    auto **bloques = static_cast<std::vector<SumaDeBloque> **>(
        sqlite3_aggregate_context(ctx, sizeof(std::vector<SumaDeBloque> *)));
    if (!bloques)
        return sqlite3_result_error_nomem(ctx);
    if (!*bloques)
        *bloques = new std::vector<SumaDeBloque>;
    const qint64 bloque = sqlite3_value_int64(valores[0]) >> BITS_DE_BLOQUE;
    const auto huella = quint64(sqlite3_value_int64(valores[1]));
    std::vector<SumaDeBloque> &v = **bloques;
    if (v.empty() || v.back().bloque != bloque)
        v.push_back({bloque, 0, 0});
    v.back().huellas += huella;
    ++v.back().filas;
}

void dar_sumas_de_bloques(sqlite3_context *ctx)
{
    auto **bloques = static_cast<std::vector<SumaDeBloque> **>(sqlite3_aggregate_context(ctx, 0));
    if (!bloques || !*bloques) {
        sqlite3_result_zeroblob(ctx, 0);
        return;
    }
    std::vector<SumaDeBloque> *v = *bloques;
    sqlite3_result_blob(ctx, v->data(), int(v->size() * sizeof(SumaDeBloque)), SQLITE_TRANSIENT);
    delete v;
}

// The sums of the blocks of the variants with ids in `v.id > ? AND v.id <= ?`, in the order of
// their ids; each fingerprint is of the same values the rows carry (the variant's columns as the
// file lists them).
QString sql_de_huellas(Conexion &c)
{
    QStringList partes;
    for (const Fila &f : c.consultar(QStringLiteral("PRAGMA table_info(variantes)"))) {
        QString nombre = f.texto(QStringLiteral("name"));
        nombre.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        partes << QStringLiteral("v.\"%1\"").arg(nombre);
    }
    for (const Extra &e : EXTRAS)
        partes << QLatin1String(e.expresion);
    partes << QLatin1String(ACTIVA);
    return QStringLiteral("SELECT sumas_de_bloques(v.id, huella_de_busqueda(") +
           partes.join(QStringLiteral(", ")) + QStringLiteral("))") + DESDE_EN_ORDEN +
           QStringLiteral(" WHERE v.id > ? AND v.id <= ?");
}

} // namespace

namespace copia_de_busqueda {

void preparar_lectora(Conexion &c)
{
    espera_breve::esperar_el_candado(c.handle(), 2000);
    sqlite3_create_function_v2(c.handle(), "huella_de_busqueda", -1,
                               SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, huella_en_sqlite,
                               nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(c.handle(), "sumas_de_bloques", 2, SQLITE_UTF8, nullptr, nullptr,
                               sumar_huella, dar_sumas_de_bloques, nullptr);
}
} // namespace copia_de_busqueda

void BuscadorDeVariantes::repasar(Conexion &c)
{
    const QString sql = sql_de_huellas(c);
    for (int intento = 0; intento < 3 && !parar_; ++intento) {
        // The state every range starts from: a commit after it must be one of ours.
        std::optional<CabeceraDeArchivo> primera;
        qint64 tope = 0;
        {
            Lectura lectura(c);
            primera = lectura.cabecera();
            tope = c.escalar(QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM variantes"))
                       .toLongLong();
        }
        // The ranges of ids, each read in a read transaction of its own: the first takes every
        // id below, the last every id above today's highest.
        std::vector<std::pair<qint64, qint64>> rangos;
        for (qint64 desde = LLONG_MIN;;) {
            const qint64 hasta = desde >= tope - IDS_POR_LECTURA
                                     ? LLONG_MAX
                                     : std::max<qint64>(desde, 0) + IDS_POR_LECTURA;
            rangos.emplace_back(desde, hasta);
            if (hasta == LLONG_MAX)
                break;
            desde = hasta;
        }
        // The file's blocks, the ranges read by a few connections side by side, one range each
        // per round. The rounds leave a moment with no read transaction of this process open:
        // SQLite counts the read locks of one process's connections as one, so readers that
        // overlapped without pause would keep a writer of another process out for the whole
        // comparison.
        const int hilos = hilos_de_repaso();
        std::vector<QHash<qint64, SumaDeHuellas>> partes(static_cast<size_t>(hilos));
        std::atomic<bool> otro_esquema{false}, fallo{false};
        size_t ronda = 0;
        const auto repasar_rango = [&](int k, Conexion &cx) {
            const size_t i = ronda + size_t(k);
            if (i >= rangos.size() || parar_ || otro_esquema)
                return;
            Filas filas;
            CabeceraDeArchivo h;
            {
                Lectura lectura(cx);
                filas = cx.consultar(sql, {rangos[i].first, rangos[i].second});
                h = lectura.cabecera();
            }
            if (h.esquema != primera->esquema) {
                otro_esquema = true;
                return;
            }
            const QByteArray sumas = filas.value(0).valor(0).toByteArray();
            for (qsizetype j = 0; j + qsizetype(sizeof(SumaDeBloque)) <= sumas.size();
                 j += qsizetype(sizeof(SumaDeBloque))) {
                SumaDeBloque b;
                std::memcpy(&b, sumas.constData() + j, sizeof b);
                partes[size_t(k)][b.bloque].sumar(SumaDeHuellas{b.huellas, b.filas});
            }
        };
        if (!cuadrilla_)
            cuadrilla_ = std::make_unique<Cuadrilla>(ruta_, hilos - 1);
        const std::function<void(int, Conexion &)> de_la_cuadrilla = [&](int k, Conexion &cx) {
            repasar_rango(k + 1, cx);
        };
        for (; ronda < rangos.size() && !fallo && !otro_esquema && !parar_;
             ronda += size_t(hilos)) {
            cuadrilla_->empezar(de_la_cuadrilla);
            try {
                repasar_rango(0, c);
            } catch (...) {
                fallo = true;
            }
            if (!cuadrilla_->esperar())
                fallo = true;
        }
        if (fallo || parar_)
            return;
        if (otro_esquema) {
            construir(c);
            return;
        }
        QHash<qint64, SumaDeHuellas> vistas = std::move(partes[0]);
        for (size_t k = 1; k < partes.size(); ++k)
            for (auto it = partes[k].cbegin(); it != partes[k].cend(); ++it)
                vistas[it.key()].sumar(it.value());

        std::unique_lock<std::mutex> turno(actualizando_);
        Lectura lectura(c);
        const CabeceraDeArchivo hf = lectura.cabecera();
        if (hf.esquema != primera->esquema)
            continue;
        std::optional<CambiosDeCatalogo> cambios = tablon_->entre(primera->contador, hf.contador);
        if (!cambios)
            continue;
        // The blocks whose sum differs from the copy's, the new ones and the ones gone.
        QSet<qint64> bloques;
        {
            std::shared_lock<std::shared_mutex> l(datos_);
            const QHash<qint64, SumaDeHuellas> &propias = contenido_.sumas;
            for (auto it = vistas.cbegin(); it != vistas.cend(); ++it)
                if (propias.value(it.key()) != it.value())
                    bloques.insert(it.key());
            for (auto it = propias.cbegin(); it != propias.cend(); ++it)
                if (!vistas.contains(it.key()))
                    bloques.insert(it.key());
        }
        if (bloques.size() > BLOQUES_UNO_A_UNO) {
            // Most of the catalogue changed (a restored file, a whole list of prices).
            lectura.terminar();
            turno.unlock();
            construir(c);
            return;
        }
        // In those blocks, the rows whose fingerprint differs, the new ones and the ones gone.
        for (qint64 bloque : std::as_const(bloques)) {
            const Renglones del_archivo = de_filas(c.consultar(
                sql_completa() + QStringLiteral(" WHERE v.id >= ? AND v.id < ?"),
                {bloque << BITS_DE_BLOQUE, (bloque + 1) << BITS_DE_BLOQUE}));
            QSet<qint64> en_el_archivo;
            std::shared_lock<std::shared_mutex> l(datos_);
            for (const auto &r : del_archivo) {
                en_el_archivo.insert(r->id);
                const Renglon *propio = contenido_.por_id.value(r->id);
                if (!propio || propio->huella != r->huella)
                    cambios->variantes.insert(r->id);
            }
            for (qint64 id = bloque << BITS_DE_BLOQUE; id < (bloque + 1) << BITS_DE_BLOQUE; ++id)
                if (contenido_.por_id.contains(id) && !en_el_archivo.contains(id))
                    cambios->variantes.insert(id);
        }
        tomar_cambios(c, *cambios, hf, [&lectura] { lectura.terminar(); });
        return;
    }
}
