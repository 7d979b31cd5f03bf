/*
 * Keeps a sorted copy of the product variants in memory and answers text searches from it, or
 * gives no answer when the copy cannot be shown to match the file. A search compares the file's
 * header with the copy's; if they differ it applies the noted changes itself, and where those do
 * not suffice a background thread rebuilds or compares the rows. `datos_` guards the rows, their
 * header and the ready flag, `actualizando_` lets one updater work at a time and is taken before
 * `datos_`, and `espera_` guards the sleeping and waking.
 */
#include "database/buscador_variantes.h"

#include "database/huellas_de_variantes.h"

#include <sqlite3.h>

#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <chrono>
#include <climits>
#include <functional>
#include <cstring>
#include <numeric>
#include <utility>

using namespace copia_de_busqueda;

namespace copia_de_busqueda {

// The column list shared by sql_base and sql_completa. Sharing it makes the rows served from
// memory carry the same columns as those of the plain statement, once de_filas has dropped the
// extra last one.
QString columnas()
{
    QString sql = QStringLiteral("SELECT v.*");
    for (const Extra &e : EXTRAS)
        sql += QStringLiteral(", %1 AS %2")
                   .arg(QLatin1String(e.expresion), QLatin1String(e.nombre));
    return sql;
}

// The rows the copy reads: those of the statement with one more column at the end.
const QString &sql_completa()
{
    static const QString sql = columnas() + QStringLiteral(", %1 AS activa_en_la_copia")
                                                .arg(QLatin1String(ACTIVA)) +
                               DESDE_EN_ORDEN;
    return sql;
}

} // namespace copia_de_busqueda

namespace {

constexpr int LOTE_DE_FILAS = 500;     // rows read per read transaction
constexpr int CAMBIOS_UNO_A_UNO = 64;  // beyond this many rows the order is made again at once
// How long esperar_al_dia keeps trying on behalf of one search before buscar gives up on the copy.
constexpr int ESPERA_DE_UNA_BUSQUEDA_MS = 40;
// Even if nobody wakes it, the thread looks at the file's header after this pause, which is how it
// notices writes made by other processes.
constexpr auto PAUSA_DEL_HILO = std::chrono::milliseconds(100);

std::mutex candado_de_copias;
// The map holds weak pointers, so it does not keep a copy alive: when the last user lets go, the
// copy and its thread end. `candado_de_copias` must be held while the map is used.
QHash<QString, std::weak_ptr<BuscadorDeVariantes>> &copias()
{
    static QHash<QString, std::weak_ptr<BuscadorDeVariantes>> mapa;
    return mapa;
}

// Appends `texto` in UTF-8, with its ASCII letters in lower case when `plegar` (the only folding
// LIKE does: accented letters match only themselves).
void anexar_utf8(QByteArray &destino, QStringView texto, bool plegar)
{
    for (qsizetype i = 0; i < texto.size(); ++i) {
        char32_t c = texto[i].unicode();
        if (c < 0x80) {
            if (plegar && c >= 'A' && c <= 'Z')
                c += 'a' - 'A';
            destino.append(char(c));
            continue;
        }
        // Characters beyond 16 bits come as two halves, joined here into one code point. A half
        // without its partner becomes U+FFFD, so the output stays valid UTF-8.
        if (QChar::isSurrogate(c)) {
            if (QChar::isHighSurrogate(c) && i + 1 < texto.size() &&
                QChar::isLowSurrogate(texto[i + 1].unicode())) {
                c = QChar::surrogateToUcs4(char16_t(c), texto[i + 1].unicode());
                ++i;
            } else {
                c = 0xFFFD;
            }
        }
        // The branches write the leading bytes and the line after them the last one, common to the
        // three lengths. For "ñ", U+00F1, the first byte is 0xC0 | 3 = 0xC3 and the last 0x80 |
        // 0x31 = 0xB1.
        if (c < 0x800) {
            destino.append(char(0xC0 | (c >> 6)));
        } else if (c < 0x10000) {
            destino.append(char(0xE0 | (c >> 12)));
            destino.append(char(0x80 | ((c >> 6) & 0x3F)));
        } else {
            destino.append(char(0xF0 | (c >> 18)));
            destino.append(char(0x80 | ((c >> 12) & 0x3F)));
            destino.append(char(0x80 | ((c >> 6) & 0x3F)));
        }
        destino.append(char(0x80 | (c & 0x3F)));
    }
}

QByteArray plegado(const QString &texto)
{
    QByteArray b;
    b.reserve(texto.size());
    anexar_utf8(b, texto, true);
    return b;
}

// The text of a column as LIKE and the collations read it.
QString texto_de(const Fila &f, int columna)
{
    const QVariant v = f.valor(columna);
    return v.typeId() == QMetaType::QString ? v.toString() : f.texto(f.columnas().value(columna));
}

// BINARY and NOCASE (on texts already folded) compare bytes as unsigned, then length.
int comparar_bytes(QByteArrayView a, QByteArrayView b)
{
    const size_t comun = size_t(std::min(a.size(), b.size()));
    // An empty view may have no data at all: memcmp must not see its null pointer.
    const int r = comun == 0 ? 0 : std::memcmp(a.data(), b.data(), comun);
    if (r != 0)
        return r;
    // With equal common bytes the shorter text goes first: "ab" before "abc".
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// Writes the ids as a JSON list, such as [4,9], so that json_each can take any number of them
// through a single bound parameter.
QString lista_json(const QList<qint64> &ids)
{
    QStringList t;
    for (qint64 id : ids)
        t << QString::number(id);
    return QStringLiteral("[") + t.join(QLatin1Char(',')) + QStringLiteral("]");
}

} // namespace

const QString &BuscadorDeVariantes::sql_base()
{
    static const QString sql = columnas() + DESDE;
    return sql;
}

// This order and antes() must agree. If one changes alone, the rows from memory come out in a
// different order from those of the SQL query.
const QString &BuscadorDeVariantes::orden()
{
    static const QString sql =
        QStringLiteral(" ORDER BY p.nombre COLLATE NOCASE, v.talla, v.color, v.id");
    return sql;
}

// Gives the callers of one file the same copy. The canonical path makes different spellings of a
// path meet in one entry, and it is empty when the file does not exist, hence the null result. The
// lock is held through the creation so that two callers cannot each start a copy.
std::shared_ptr<BuscadorDeVariantes> BuscadorDeVariantes::compartido(const QString &db_name)
{
    const QString ruta = QFileInfo(db_name).canonicalFilePath();
    if (ruta.isEmpty())
        return nullptr;
    std::lock_guard<std::mutex> g(candado_de_copias);
    std::weak_ptr<BuscadorDeVariantes> &debil = copias()[ruta];
    std::shared_ptr<BuscadorDeVariantes> copia = debil.lock();
    if (!copia) {
        copia = std::make_shared<BuscadorDeVariantes>(ruta);
        debil = copia;
    }
    return copia;
}

BuscadorDeVariantes::BuscadorDeVariantes(const QString &ruta_canonica)
    : ruta_(ruta_canonica)
    // The board comes first: what is committed from here on is noted for this copy.
    , tablon_(TablonDeCambios::de_archivo(ruta_canonica))
    , despertado_(true)
{
    // The thread starts in the body, when the members are already built, because it uses them at
    // once. `despertado_` begins as true so that the first round builds the copy without waiting
    // for the pause.
    hilo_ = std::thread([this] { trabajar(); });
}


BuscadorDeVariantes::~BuscadorDeVariantes()
{
    {
        // The flag is set under the lock the thread holds while testing it; otherwise the notice
        // could fall between the test and the sleep. The join must follow, since the thread uses
        // this object's members.
        std::lock_guard<std::mutex> g(espera_);
        parar_ = true;
    }
    despierta_.notify_all();
    if (hilo_.joinable())
        hilo_.join();
}

// Empties the copy and has the thread open new connections and build it again. Until that is done
// `lista_` is false and buscar gives no answer, so callers must have another way to search.
void BuscadorDeVariantes::olvidar()
{
    {
        std::lock_guard<std::mutex> turno(actualizando_);
        std::unique_lock<std::shared_mutex> l(datos_);
        lista_ = false;
        contenido_ = Contenido();
    }
    reconectar_ = true;
    despertar();
}

qsizetype BuscadorDeVariantes::tamano() const
{
    std::shared_lock<std::shared_mutex> l(datos_);
    return qsizetype(contenido_.renglones.size());
}

// ---- The rows and their order -------------------------------------------------------------

bool BuscadorDeVariantes::antes(const Renglon &x, const Renglon &y)
{
    // ORDER BY p.nombre COLLATE NOCASE, v.talla, v.color, v.id; NULL sorts before any text.
    if (const int r = comparar_bytes(x.nombre, y.nombre))
        return r < 0;
    // A null size and an empty one both hold no bytes, so the flag is what puts the null first.
    // With two nulls the comparison below gives zero and the colour decides.
    if (x.talla_nula != y.talla_nula)
        return x.talla_nula;
    if (const int r = comparar_bytes(x.talla, y.talla))
        return r < 0;
    if (x.color_nula != y.color_nula)
        return x.color_nula;
    if (const int r = comparar_bytes(x.color, y.color))
        return r < 0;
    // The id leaves no two different rows equal, and posicion relies on that to find exactly the
    // row it is asked for.
    return x.id < y.id;
}

// Turns query rows into the form the search uses. The column positions are looked up once, in the
// first row, so the rows must come from the same statement, with the active flag as its last
// column.
BuscadorDeVariantes::Renglones BuscadorDeVariantes::de_filas(const Filas &filas)
{
    Renglones salida;
    if (filas.isEmpty())
        return salida;
    const QStringList &todas = filas.first().columnas();
    const int n = int(todas.size()) - 1; // the last one is activa_en_la_copia
    // The rows share one list of names, without the active flag, instead of holding a copy each.
    auto nombres = std::make_shared<const QStringList>(todas.first(n));
    const auto posicion = [&todas](const char *c) {
        return int(todas.indexOf(QString::fromLatin1(c)));
    };
    const int id = posicion("id"), producto = posicion("producto_id"),
              proveedor = posicion("proveedor_id");
    int campos[5];
    int k = 0;
    // The order matters: the name must come first, because it is later cut at the first zero byte,
    // and positions 3 and 4 are read as size and colour.
    for (const char *c : {"nombre_producto", "codigo", "categoria", "talla", "color"})
        campos[k++] = posicion(c);

    salida.reserve(size_t(filas.size()));
    for (const Fila &f : filas) {
        auto r = std::make_unique<Renglon>();
        QList<QVariant> valores;
        valores.reserve(n);
        Huella h;
        for (int i = 0; i < n; ++i) {
            valores.append(f.valor(i));
            // The fingerprint takes in each column and then the active flag, so a change in a
            // value that is not searched, such as the stock, alters it too.
            h.de(valores.last());
        }
        const QVariant activa = f.valor(n);
        h.de(activa);
        r->huella = h.h;
        r->activa = !activa.isNull() && activa.toLongLong() == 1;
        r->id = f.valor(id).toLongLong();
        r->producto_id = f.valor(producto).toLongLong();
        if (!f.valor(proveedor).isNull())
            r->proveedor_id = f.valor(proveedor).toLongLong();
        // Joins the five searched fields, folded, with a zero byte after each. A null field adds
        // just its zero byte, so name "Polo", code "A1", no category, size "M" and colour "Rojo"
        // give "polo\0a1\0\0m\0rojo\0".
        for (int c : campos) {
            if (!f.valor(c).isNull())
                anexar_utf8(r->campos, texto_de(f, c), true);
            r->campos += '\0';
        }
        r->nombre = r->campos.left(r->campos.indexOf('\0'));
        r->talla_nula = f.valor(campos[3]).isNull();
        r->color_nula = f.valor(campos[4]).isNull();
        // Size and colour are kept a second time without folding, because the order compares them
        // with their capitals as they are.
        if (!r->talla_nula)
            anexar_utf8(r->talla, texto_de(f, campos[3]), false);
        if (!r->color_nula)
            anexar_utf8(r->color, texto_de(f, campos[4]), false);
        r->fila = Fila(nombres, std::move(valores));
        salida.push_back(std::move(r));
    }
    return salida;
}

// The sum does not depend on the order of the rows, so removing a row undoes what adding it did
// and a block can be kept current without reading its other rows.
void BuscadorDeVariantes::SumaDeHuellas::sumar(const Renglon &r, int signo)
{
    huellas += signo > 0 ? r.huella : 0 - r.huella;
    filas += signo;
}

// Remakes the joined texts, indexes and sums from `renglones`, which must already be sorted.
// Position i means the same row in each of the parallel lists. With the names "gorra" and "polo"
// the joined text is "gorra\0polo\0" and the starts are 0, 6 and 11.
void BuscadorDeVariantes::Contenido::unir_todo()
{
    sumas.clear();
    todos.clear();
    nombres.clear();
    inicio_todos.clear();
    inicio_nombres.clear();
    por_id.clear();
    filas.clear();
    activas.clear();
    proveedores.clear();
    por_id.reserve(qsizetype(renglones.size()));
    filas.reserve(renglones.size());
    activas.reserve(renglones.size());
    proveedores.reserve(renglones.size());
    inicio_todos.reserve(renglones.size() + 1);
    inicio_nombres.reserve(renglones.size() + 1);
    for (const auto &r : renglones) {
        inicio_todos.push_back(todos.size());
        inicio_nombres.push_back(nombres.size());
        todos += r->campos;
        nombres += r->nombre;
        nombres += '\0';
        por_id.insert(r->id, r.get());
        sumas[r->id >> BITS_DE_BLOQUE].sumar(*r, +1);
        filas.push_back(r->fila);
        activas.push_back(r->activa);
        proveedores.push_back(r->proveedor_id);
    }
    // One more start than there are rows: row i spans from start i to start i + 1, and this
    // closing entry lets the last row be read like the others.
    inicio_todos.push_back(todos.size());
    inicio_nombres.push_back(nombres.size());
}

void BuscadorDeVariantes::Contenido::sumar_en_su_bloque(const Renglon &r, int signo)
{
    const qint64 bloque = r.id >> BITS_DE_BLOQUE;
    SumaDeHuellas &s = sumas[bloque];
    s.sumar(r, signo);
    // A block left without rows is removed, so the map has no entries for ids that are gone.
    if (s.filas == 0)
        sumas.remove(bloque);
}

// A binary search that gives the index of a row already present, or the place where a new one
// belongs. It holds only while `renglones` is sorted and has no moved-out entries.
qsizetype BuscadorDeVariantes::Contenido::posicion(const Renglon &r) const
{
    const auto it = std::lower_bound(
        renglones.begin(), renglones.end(), r,
        [](const std::unique_ptr<Renglon> &a, const Renglon &b) { return antes(*a, b); });
    return it - renglones.begin();
}

// Takes row i out of each parallel list. Removing row 0 from the starts 0, 6, 11 cuts 6 bytes,
// drops the first start and moves the rest back, leaving 0 and 5.
void BuscadorDeVariantes::Contenido::quitar(qsizetype i)
{
    const auto recortar = [i](QByteArray &texto, std::vector<qsizetype> &inicios) {
        const qsizetype largo = inicios[size_t(i) + 1] - inicios[size_t(i)];
        texto.remove(inicios[size_t(i)], largo);
        inicios.erase(inicios.begin() + i);
        for (size_t j = size_t(i); j < inicios.size(); ++j)
            inicios[j] -= largo;
    };
    recortar(todos, inicio_todos);
    recortar(nombres, inicio_nombres);
    // The id and the block sum are read from the row, so these two lines must come before the
    // erase that destroys it.
    por_id.remove(renglones[size_t(i)]->id);
    sumar_en_su_bloque(*renglones[size_t(i)], -1);
    renglones.erase(renglones.begin() + i);
    filas.erase(filas.begin() + i);
    activas.erase(activas.begin() + i);
    proveedores.erase(proveedores.begin() + i);
}

// Inserts a row at its sorted place in each list. Putting "mesa" and its zero byte, 5 bytes,
// between rows that start at 0 and 6 and end at 11 gives the starts 0, 6, 11 and 16.
void BuscadorDeVariantes::Contenido::poner(std::unique_ptr<Renglon> r)
{
    const qsizetype i = posicion(*r);
    const auto meter = [i](QByteArray &texto, std::vector<qsizetype> &inicios,
                           const QByteArray &nuevo) {
        const qsizetype donde = inicios[size_t(i)];
        texto.insert(donde, nuevo);
        inicios.insert(inicios.begin() + i, donde);
        for (size_t j = size_t(i) + 1; j < inicios.size(); ++j)
            inicios[j] += nuevo.size();
    };
    meter(todos, inicio_todos, r->campos);
    meter(nombres, inicio_nombres, r->nombre + QByteArray(1, '\0'));
    por_id.insert(r->id, r.get());
    sumar_en_su_bloque(*r, +1);
    filas.insert(filas.begin() + i, r->fila);
    activas.insert(activas.begin() + i, r->activa);
    proveedores.insert(proveedores.begin() + i, r->proveedor_id);
    // The row is moved in last, because the lines above still read from it.
    renglones.insert(renglones.begin() + i, std::move(r));
}

void BuscadorDeVariantes::aplicar(const CambiosDeCatalogo &cambios, Renglones nuevos)
{
    // Called with `datos_` held exclusively.
    Contenido &c = contenido_;
    // The old rows that must go: those named in the changes, those read again and those of a
    // changed product. One that is named but does not come back in `nuevos` was deleted, and it
    // simply leaves the copy.
    QSet<const Renglon *> fuera;
    for (qint64 id : cambios.variantes)
        if (const Renglon *r = c.por_id.value(id))
            fuera.insert(r);
    for (const auto &n : nuevos)
        if (const Renglon *r = c.por_id.value(n->id))
            fuera.insert(r);
    if (!cambios.productos.isEmpty())
        for (const auto &r : c.renglones)
            if (cambios.productos.contains(r->producto_id))
                fuera.insert(r.get());

    // A row whose searched texts and place stay (a sale changed its stock) is replaced where
    // it stands.
    Renglones resto;
    for (auto &n : nuevos) {
        Renglon *viejo = c.por_id.value(n->id);
        // The joined text is folded, so size and colour are also compared unfolded: going from "m"
        // to "M" leaves `campos` equal but can move the row to another place.
        if (viejo && viejo->campos == n->campos && viejo->talla == n->talla &&
            viejo->color == n->color && viejo->talla_nula == n->talla_nula &&
            viejo->color_nula == n->color_nula) {
            const size_t i = size_t(c.posicion(*viejo));
            // The old row leaves the set here because the assignment below destroys it, and the
            // set is read again afterwards. Its position and sum are likewise used while it still
            // exists.
            fuera.remove(viejo);
            c.sumar_en_su_bloque(*viejo, -1);
            c.sumar_en_su_bloque(*n, +1);
            c.filas[i] = n->fila;
            c.activas[i] = n->activa;
            c.proveedores[i] = n->proveedor_id;
            c.por_id.insert(n->id, n.get());
            c.renglones[i] = std::move(n);
        } else {
            resto.push_back(std::move(n));
        }
    }
    nuevos = std::move(resto);

    // Each single removal or insertion shifts the starts of the rows behind it, so past this limit
    // one sort and one full rebuild replace the many shifts.
    if (fuera.size() + qsizetype(nuevos.size()) > CAMBIOS_UNO_A_UNO) {
        Renglones todos;
        todos.reserve(c.renglones.size() + nuevos.size());
        for (auto &r : c.renglones)
            if (!fuera.contains(r.get()))
                todos.push_back(std::move(r));
        for (auto &n : nuevos)
            todos.push_back(std::move(n));
        std::sort(todos.begin(), todos.end(),
                  [](const auto &a, const auto &b) { return antes(*a, *b); });
        c.renglones = std::move(todos);
        c.unir_todo();
        return;
    }
    std::vector<qsizetype> lugares;
    for (const Renglon *r : std::as_const(fuera))
        lugares.push_back(c.posicion(*r));
    // Places are found before anything is removed and then used from the highest down. With places
    // 2 and 5, removing 2 first would turn 5 into 4.
    std::sort(lugares.begin(), lugares.end(), std::greater<>());
    for (qsizetype i : lugares)
        c.quitar(i);
    for (auto &n : nuevos)
        c.poner(std::move(n));
}

// Reads the present state of the named variants and of the variants of the named products. Ids
// that no longer exist give no row, which is how aplicar and construir learn of deletions.
BuscadorDeVariantes::Renglones BuscadorDeVariantes::leer(Conexion &cur,
                                                         const QSet<qint64> &variantes,
                                                         const QSet<qint64> &productos)
{
    Filas filas;
    if (!variantes.isEmpty())
        filas = cur.consultar(sql_completa() +
                                  QStringLiteral(" WHERE v.id IN (SELECT value FROM json_each(?))"),
                              {lista_json(variantes.values())});
    if (!productos.isEmpty()) {
        // A variant named directly may also belong to a named product. It is taken once, since two
        // rows with one id would break the index by id.
        QSet<qint64> ya;
        for (const Fila &f : std::as_const(filas))
            ya.insert(f.valor(0).toLongLong());
        const Filas de_productos = cur.consultar(
            sql_completa() +
                QStringLiteral(" WHERE v.producto_id IN (SELECT value FROM json_each(?))"),
            {lista_json(productos.values())});
        for (const Fila &f : de_productos)
            if (!ya.contains(f.valor(0).toLongLong()))
                filas.append(f);
    }
    return de_filas(filas);
}

// ---- Keeping the copy current -------------------------------------------------------------

void BuscadorDeVariantes::avisar()
{
    {
        std::lock_guard<std::mutex> g(espera_);
    }
    al_dia_.notify_all();
}

void BuscadorDeVariantes::despertar()
{
    {
        std::lock_guard<std::mutex> g(espera_);
        // The flag outlasts the notice: if the thread is busy now, it finds the flag set at its
        // next wait and does not sleep.
        despertado_ = true;
    }
    despierta_.notify_one();
}

// Brings the copy up to date on the calling thread from the changes noted on the board. SinCopia
// means there is nothing to update yet; Hueco means the noted changes do not lead from the copy's
// counter to the file's, or the schema changed, so other means are needed.
BuscadorDeVariantes::Resultado BuscadorDeVariantes::aplicar_anotados(Conexion &cur)
{
    std::lock_guard<std::mutex> turno(actualizando_);
    CabeceraDeArchivo actual;
    {
        std::shared_lock<std::shared_mutex> l(datos_);
        if (!lista_)
            return Resultado::SinCopia;
        actual = cabecera_;
    }
    // Another search may have brought the copy up to date while this one waited for its turn.
    if (leer_cabecera(cur.handle()) == actual)
        return Resultado::AlDia;
    // The header is read again inside the read, because the file may have moved on since the quick
    // check and the rows must belong to the counter stored with them.
    Lectura lectura(cur);
    const CabeceraDeArchivo h = lectura.cabecera();
    if (h == actual)
        return Resultado::AlDia;
    if (h.esquema != actual.esquema)
        return Resultado::Hueco;
    const std::optional<CambiosDeCatalogo> cambios = tablon_->entre(actual.contador, h.contador);
    if (!cambios)
        return Resultado::Hueco;
    tomar_cambios(cur, *cambios, h, [&lectura] { lectura.terminar(); });
    return Resultado::AlDia;
}

void BuscadorDeVariantes::tomar_cambios(Conexion &cur, const CambiosDeCatalogo &cambios,
                                        const CabeceraDeArchivo &h,
                                        const std::function<void()> &terminar_lectura)
{
    Renglones nuevos = leer(cur, cambios.variantes, cambios.productos);
    // The read on the file ends before the exclusive lock is requested, so waiting for searches to
    // finish does not prolong it.
    terminar_lectura();
    {
        std::unique_lock<std::shared_mutex> l(datos_);
        aplicar(cambios, std::move(nuevos));
        // Rows and header change under the same lock, so a search cannot find the new header
        // beside the old rows. The noted changes are discarded after that, when the copy no longer
        // needs them.
        cabecera_ = h;
    }
    tablon_->descartar_hasta(h.contador);
    avisar();
}

bool BuscadorDeVariantes::esperar_al_dia(Conexion &cur, int ms)
{
    if (cur.en_transaccion())
        return false;
    const auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        const CabeceraDeArchivo h = leer_cabecera(cur.handle());
        {
            std::shared_lock<std::shared_mutex> l(datos_);
            if (lista_ && h == cabecera_)
                return true;
        }
        if (aplicar_anotados(cur) == Resultado::AlDia)
            return true;
        despertar();
        const auto ahora = std::chrono::steady_clock::now();
        if (ahora >= limite)
            return false;
        std::unique_lock<std::mutex> l(espera_);
        // The wait is cut into pieces of at most 5 ms because a notice given between the check and
        // this line would go unseen; the loop then looks at the header again.
        al_dia_.wait_for(l, std::min<std::chrono::steady_clock::duration>(
                                limite - ahora, std::chrono::milliseconds(5)));
    }
}

void BuscadorDeVariantes::trabajar()
{
    std::unique_ptr<Conexion> c;
    for (;;) {
        {
            std::unique_lock<std::mutex> l(espera_);
            despierta_.wait_for(l, PAUSA_DEL_HILO, [this] { return parar_ || despertado_; });
            if (parar_)
                break;
            // Cleared before the work starts, so a wake-up that arrives during the work causes
            // another round.
            despertado_ = false;
        }
        try {
            if (reconectar_.exchange(false)) {
                c.reset();
                cuadrilla_.reset();
            }
            if (!c) {
                c = std::make_unique<Conexion>(ruta_);
                preparar_lectora(*c);
            }
            sincronizar(*c);
        } catch (...) {
            // A file held by a writer, or gone for the moment: tried again at the next round
            // with new connections.
            c.reset();
            cuadrilla_.reset();
        }
    }
    cuadrilla_.reset();
}

// Picks the cheapest way to catch up: nothing if the headers match, a full build if there is no
// copy or the schema changed, the noted changes if they cover the distance, and otherwise a
// comparison of the rows.
void BuscadorDeVariantes::sincronizar(Conexion &c)
{
    const CabeceraDeArchivo h = leer_cabecera(c.handle());
    CabeceraDeArchivo actual;
    {
        std::shared_lock<std::shared_mutex> l(datos_);
        if (lista_ && h == cabecera_)
            return;
        if (!lista_) {
            // construir takes this same lock exclusively, so keeping the shared hold would block
            // the thread on itself.
            l.unlock();
            construir(c);
            return;
        }
        actual = cabecera_;
    }
    if (h.esquema != actual.esquema) {
        construir(c);
        return;
    }
    if (aplicar_anotados(c) == Resultado::AlDia)
        return;
    repasar(c);
}

// Builds the copy in batches, each in a read of its own, so that writers can get in between. The
// changes noted since the first batch are then applied on top. With 1200 rows the batches bring
// 500, 500 and 200, and the short one ends the loop. After three failed tries it returns, and the
// thread tries again in a later round.
void BuscadorDeVariantes::construir(Conexion &c)
{
    for (int intento = 0; intento < 3 && !parar_; ++intento) {
        Renglones todos;
        std::optional<CabeceraDeArchivo> primera;
        qint64 ultimo = LLONG_MIN;
        bool otro_esquema = false;
        for (;;) {
            Filas filas;
            CabeceraDeArchivo h;
            {
                Lectura lectura(c);
                filas = c.consultar(sql_completa() +
                                        QStringLiteral(" WHERE v.id > ? ORDER BY v.id LIMIT ?"),
                                    {ultimo, LOTE_DE_FILAS});
                h = lectura.cabecera();
            }
            if (!primera)
                primera = h;
            else if (h.esquema != primera->esquema) {
                otro_esquema = true;
                break;
            }
            if (parar_)
                return;
            Renglones leidos = de_filas(filas);
            for (auto &r : leidos)
                todos.push_back(std::move(r));
            if (filas.size() < LOTE_DE_FILAS)
                break;
            // The next batch goes on from the last id instead of skipping a number of rows, so
            // rows added or deleted meanwhile do not shift it.
            ultimo = filas.last().valor(0).toLongLong();
        }
        if (otro_esquema)
            continue;

        // The turn is taken only for the final part; during the long batch reading, searches can
        // still update and use the previous copy.
        std::lock_guard<std::mutex> turno(actualizando_);
        Lectura lectura(c);
        const CabeceraDeArchivo hf = lectura.cabecera();
        if (hf.esquema != primera->esquema)
            continue;
        // Only commits of ours may have come between the first read and now.
        std::optional<CambiosDeCatalogo> cambios = tablon_->entre(primera->contador, hf.contador);
        // Without a full list of changes since the first batch the collected rows cannot be
        // completed, so the attempt starts over.
        if (!cambios)
            continue;
        Renglones nuevos = leer(c, cambios->variantes, cambios->productos);
        lectura.terminar();

        Contenido nuevo;
        QSet<qint64> fuera(cambios->variantes);
        for (const auto &n : nuevos)
            fuera.insert(n->id);
        // A collected row stays only if neither it nor its product changed meanwhile; the newly
        // read ones take the place of the rest.
        for (auto &r : todos)
            if (!fuera.contains(r->id) && !cambios->productos.contains(r->producto_id))
                nuevo.renglones.push_back(std::move(r));
        for (auto &n : nuevos)
            nuevo.renglones.push_back(std::move(n));
        std::sort(nuevo.renglones.begin(), nuevo.renglones.end(),
                  [](const auto &a, const auto &b) { return antes(*a, *b); });
        // Sorting and joining are done before `datos_` is taken, so searches wait just for the
        // swap.
        nuevo.unir_todo();
        {
            std::unique_lock<std::shared_mutex> l(datos_);
            std::swap(contenido_, nuevo);
            cabecera_ = hf;
            lista_ = true;
        }
        tablon_->descartar_hasta(hf.contador);
        avisar();
        return; // the old copy goes with `nuevo`, outside the lock
    }
}


// ---- Searching ----------------------------------------------------------------------------

std::optional<Filas> BuscadorDeVariantes::buscar(Conexion &cur, const QString &texto,
                                                 bool solo_activos,
                                                 std::optional<qint64> proveedor_id,
                                                 bool solo_nombre)
{
    // A transaction may hold changes of its own that are not committed yet, and the copy would not
    // show them.
    if (cur.en_transaccion())
        return std::nullopt;
    const CabeceraDeArchivo h = leer_cabecera(cur.handle());
    // A file in WAL mode does not move the header's counter at each commit.
    if (h.wal)
        return std::nullopt;
    bool al_dia = false;
    {
        std::shared_lock<std::shared_mutex> l(datos_);
        al_dia = lista_ && h == cabecera_;
    }
    if (!al_dia) {
        switch (aplicar_anotados(cur)) {
        case Resultado::AlDia:
            break;
        case Resultado::SinCopia:
            despertar();
            return std::nullopt;
        case Resultado::Hueco:
            // Another process wrote: the background thread compares the rows; a moment is
            // worth waiting for, a long read is not.
            despertar();
            if (!esperar_al_dia(cur, ESPERA_DE_UNA_BUSQUEDA_MS))
                return std::nullopt;
        }
    }

    // The lock was released after the check, and olvidar may have emptied the copy in between, so
    // readiness is tested again. From here on the rows cannot change until the search ends.
    std::shared_lock<std::shared_mutex> l(datos_);
    if (!lista_)
        return std::nullopt;
    const Contenido &c = contenido_;
    const QByteArray aguja = plegado(texto.trimmed());
    const auto sirve = [&](size_t i) {
        return (!solo_activos || c.activas[i]) && (!proveedor_id || c.proveedores[i] == proveedor_id);
    };
    Filas salida;
    // An empty search gives the rows that pass the filters, already in the order of orden().
    if (aguja.isEmpty()) {
        salida.reserve(qsizetype(c.filas.size()));
        for (size_t i = 0; i < c.filas.size(); ++i)
            if (sirve(i))
                salida.append(c.filas[i]);
        return salida;
    }
    // "%" and "_" are matched as typed, like any other character: one pass over the joined
    // texts. The zero byte after each field keeps a match from running from one field into the
    // next.
    if (aguja.contains('\0'))
        return salida;
    const QByteArray &todo = solo_nombre ? c.nombres : c.todos;
    const std::vector<qsizetype> &inicios = solo_nombre ? c.inicio_nombres : c.inicio_todos;
    const char *base = todo.constData();
    qsizetype desde = 0;
    size_t fila = 0;
    // Room for every row at once costs less than growing for a one-letter search.
    if (aguja.size() == 1)
        salida.reserve(qsizetype(c.filas.size()));
    // Each row is added at most once. For "o" in "gorra\0polo\0", with starts 0, 6 and 11, the
    // match at 1 gives row 0 and the search resumes at 6; the match at 7 gives row 1 and it
    // resumes at 11, the end, so the second "o" of "polo" is not seen.
    while (desde < todo.size()) {
        const size_t resto = size_t(todo.size() - desde);
        const void *hallado = aguja.size() == 1
                                  ? std::memchr(base + desde, aguja[0], resto)
                                  : memmem(base + desde, resto, aguja.constData(),
                                           size_t(aguja.size()));
        if (!hallado)
            break;
        const qsizetype pos = static_cast<const char *>(hallado) - base;
        // The row whose span holds the match (matches come in row order); the search goes
        // on from the next row.
        while (inicios[fila + 1] <= pos)
            ++fila;
        if (sirve(fila))
            salida.append(c.filas[fila]);
        // After the last row this reads the closing start, which equals the text's length and ends
        // the loop.
        desde = inicios[++fila];
    }
    return salida;
}
