#include "database/cambios_publicados.h"
#include "database/database.h"

#include <QFileInfo>
#include <sqlite3.h>

#include <cstring>

namespace {

std::mutex candado_de_tablones;

QHash<QString, std::weak_ptr<TablonDeCambios>> &tablones()
{
    static QHash<QString, std::weak_ptr<TablonDeCambios>> mapa;
    return mapa;
}

// Farther than this the values cannot all be commits of ours that a copy has not seen yet.
constexpr quint32 MAXIMA_DISTANCIA = 100000;

quint32 grande(const unsigned char *b)
{
    return (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | quint32(b[3]);
}

} // namespace

CabeceraDeArchivo leer_cabecera(sqlite3 *db)
{
    CabeceraDeArchivo c;
    sqlite3_file *archivo = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &archivo) != SQLITE_OK ||
        !archivo || !archivo->pMethods)
        return c;
    // Bytes 18 to 43 of the header; a file still shorter than its header reads as zeros.
    unsigned char b[26] = {};
    archivo->pMethods->xRead(archivo, b, sizeof b, 18);
    c.wal = b[0] == 2 || b[1] == 2;
    c.contador = grande(b + 6);
    c.esquema = grande(b + 22);
    return c;
}

std::shared_ptr<TablonDeCambios> TablonDeCambios::de_archivo(const QString &ruta_canonica)
{
    std::lock_guard<std::mutex> g(candado_de_tablones);
    std::weak_ptr<TablonDeCambios> &debil = tablones()[ruta_canonica];
    std::shared_ptr<TablonDeCambios> t = debil.lock();
    if (!t) {
        t = std::make_shared<TablonDeCambios>();
        debil = t;
    }
    return t;
}

std::shared_ptr<TablonDeCambios> TablonDeCambios::existente(const QString &ruta_canonica)
{
    std::lock_guard<std::mutex> g(candado_de_tablones);
    const auto it = tablones().constFind(ruta_canonica);
    if (it == tablones().constEnd())
        return nullptr;
    std::shared_ptr<TablonDeCambios> t = it->lock();
    if (!t)
        tablones().remove(ruta_canonica);
    return t;
}

void TablonDeCambios::publicar(quint32 contador, const CambiosDeCatalogo &cambios)
{
    std::lock_guard<std::mutex> g(candado_);
    notas_[contador].unir(cambios);
}

void TablonDeCambios::retirar(quint32 contador)
{
    std::lock_guard<std::mutex> g(candado_);
    notas_.remove(contador);
}

std::optional<CambiosDeCatalogo> TablonDeCambios::entre(quint32 desde, quint32 hasta) const
{
    const quint32 distancia = hasta - desde;
    if (distancia > MAXIMA_DISTANCIA)
        return std::nullopt;
    std::lock_guard<std::mutex> g(candado_);
    CambiosDeCatalogo todos;
    for (quint32 i = 1; i <= distancia; ++i) {
        const auto it = notas_.constFind(desde + i);
        if (it == notas_.constEnd())
            return std::nullopt;
        todos.unir(*it);
    }
    return todos;
}

void TablonDeCambios::descartar_hasta(quint32 hasta)
{
    std::lock_guard<std::mutex> g(candado_);
    for (auto it = notas_.begin(); it != notas_.end();) {
        // Values at or before `hasta`, counting around the end of the 32 bits.
        if (quint32(hasta - it.key()) < 0x80000000u)
            it = notas_.erase(it);
        else
            ++it;
    }
}

VigiaDeTurnosYAjustes::VigiaDeTurnosYAjustes(sqlite3 *db, const QString &ruta_canonica)
    : db_(db)
    , tablon_(ruta_canonica.isEmpty() ? nullptr : TablonDeCambios::de_archivo(ruta_canonica))
{}

VigiaDeTurnosYAjustes::VigiaDeTurnosYAjustes(const Database &db)
    : VigiaDeTurnosYAjustes(db.conn->handle(), QFileInfo(db.ruta_abierta()).canonicalFilePath())
{}

bool VigiaDeTurnosYAjustes::sigue_igual()
{
    if (!marca_ || !tablon_)
        return false;
    const CabeceraDeArchivo ahora = leer_cabecera(db_);
    // A file in WAL mode does not turn its counter with each commit.
    if (ahora.wal || ahora.esquema != marca_->esquema)
        return false;
    if (ahora.contador == marca_->contador)
        return true;
    const std::optional<CambiosDeCatalogo> cambios = tablon_->entre(marca_->contador, ahora.contador);
    if (!cambios || cambios->turnos_o_ajustes)
        return false;
    // The values stand at this counter too: the next look starts from here.
    marca_ = ahora;
    return true;
}

void VigiaDeTurnosYAjustes::marcar()
{
    const CabeceraDeArchivo h = leer_cabecera(db_);
    if (h.wal || h.contador == 0)
        marca_.reset();
    else
        marca_ = h;
}

GanchosDeConexion::GanchosDeConexion(sqlite3 *db, const QString &ruta)
    : db_(db)
    , ruta_(ruta)
{
    empezar_de_nuevo();
    sqlite3_update_hook(db_, &GanchosDeConexion::al_cambiar, this);
    sqlite3_commit_hook(db_, &GanchosDeConexion::al_confirmar, this);
    sqlite3_rollback_hook(db_, &GanchosDeConexion::al_deshacer, this);
}

GanchosDeConexion::~GanchosDeConexion()
{
    sqlite3_update_hook(db_, nullptr, nullptr);
    sqlite3_commit_hook(db_, nullptr, nullptr);
    sqlite3_rollback_hook(db_, nullptr, nullptr);
}

int GanchosDeConexion::derrames() const
{
    int actual = 0, maximo = 0;
    sqlite3_db_status(db_, SQLITE_DBSTATUS_CACHE_SPILL, &actual, &maximo, 0);
    return actual;
}

void GanchosDeConexion::empezar_de_nuevo()
{
    filas_vistas_ = filas_principales_ = 0;
    cambios_ = CambiosDeCatalogo();
}

void GanchosDeConexion::al_cambiar(void *yo, int, const char *base, const char *tabla,
                                   long long fila)
{
    auto *g = static_cast<GanchosDeConexion *>(yo);
    if (g->filas_vistas_ == 0) {
        // The first row of a new transaction: the one before ended, and the counts start here
        // (this statement's rows are not in the total yet).
        g->anotado_.reset();
        g->tablon_anotado_.reset();
        g->total_al_empezar_ = sqlite3_total_changes64(g->db_);
        g->derrames_al_empezar_ = g->derrames();
    }
    ++g->filas_vistas_;
    if (std::strcmp(base, "main") != 0)
        return;
    ++g->filas_principales_;
    if (std::strcmp(tabla, "variantes") == 0)
        g->cambios_.variantes.insert(fila);
    else if (std::strcmp(tabla, "productos") == 0)
        g->cambios_.productos.insert(fila);
    else if (std::strcmp(tabla, "turnos_caja") == 0 || std::strcmp(tabla, "config") == 0)
        g->cambios_.turnos_o_ajustes = true;
}

int GanchosDeConexion::al_confirmar(void *yo)
{
    auto *g = static_cast<GanchosDeConexion *>(yo);
    if (g->filas_principales_ > 0 && !g->ruta_.isEmpty()) {
        // Every row the total counts was seen by the hook (an autocommitted statement's rows are
        // not in the total yet, a table emptied at once is not reported row by row), and no page
        // was written before this point (a spilled first page already carries the new counter).
        const bool seguido =
            sqlite3_total_changes64(g->db_) - g->total_al_empezar_ == g->filas_vistas_ &&
            g->derrames() == g->derrames_al_empezar_;
        if (seguido) {
            if (auto tablon = TablonDeCambios::existente(g->ruta_)) {
                // The write lock is held: no other commit can move the counter before ours.
                const quint32 valor = leer_cabecera(g->db_).contador + 1;
                tablon->publicar(valor, g->cambios_);
                g->anotado_ = valor;
                g->tablon_anotado_ = tablon;
            }
        }
    }
    g->empezar_de_nuevo();
    return 0;
}

void GanchosDeConexion::al_deshacer(void *yo)
{
    auto *g = static_cast<GanchosDeConexion *>(yo);
    // A commit that failed after its hook and is now rolled back did not move the counter (the
    // lock is still held here, so the counter stands where that commit found it).
    if (g->anotado_ && g->tablon_anotado_ &&
        leer_cabecera(g->db_).contador == quint32(*g->anotado_ - 1))
        g->tablon_anotado_->retirar(*g->anotado_);
    g->anotado_.reset();
    g->tablon_anotado_.reset();
    g->empezar_de_nuevo();
}
