// Backups and maintenance: the checked copy of the open database, compaction, the count of the
// operating history and its erasing.
#include "database/database.h"
#include "database/espera_breve.h"

#include "nucleo/unidades.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

const QStringList Database::TABLAS_HISTORIAL = {
    QStringLiteral("devolucion_detalle"),
    QStringLiteral("devoluciones"),
    QStringLiteral("cfdis"),
    QStringLiteral("cobros_terminal"),
    QStringLiteral("abonos"),
    QStringLiteral("venta_detalle"),
    QStringLiteral("ventas"),
    QStringLiteral("correcciones_deuda"),
    QStringLiteral("abonos_deuda_inicial"),
    QStringLiteral("deudas_iniciales"),
    QStringLiteral("recargas"),
    QStringLiteral("pagos_servicio"),
    QStringLiteral("movimientos_caja"),
    QStringLiteral("turnos_caja"),
    QStringLiteral("movimientos_inventario"),
    QStringLiteral("auditoria"),
};

namespace {

// The target connection of a copy, closed on every way out.
struct Destino
{
    sqlite3 *db = nullptr;
    ~Destino() { cerrar(); }
    void cerrar()
    {
        if (db) {
            sqlite3_close_v2(db);
            db = nullptr;
        }
    }
    QString error() const
    {
        return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("sin conexión");
    }
};

void borrar_temporal(const QString &temporal)
{
    QFile::remove(temporal);
    QFile::remove(temporal + QStringLiteral("-journal"));
    QFile::remove(temporal + QStringLiteral("-wal"));
    QFile::remove(temporal + QStringLiteral("-shm"));
}

void sincronizar_carpeta(const QString &carpeta)
{
    const int fd =
        ::open(QFile::encodeName(carpeta).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Copies `origen` into the new file `temporal` and checks the copy; throws on any failure.
void copiar_y_verificar(sqlite3 *origen, const QString &temporal)
{
    Destino destino;
    const QByteArray nombre = QFile::encodeName(temporal);
    int rc =
        sqlite3_open_v2(nombre.constData(), &destino.db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK)
        throw ErrorBaseDatos(QStringLiteral("No se pudo crear la copia: %1").arg(destino.error()),
                             rc);
    espera_breve::esperar_el_candado(destino.db);

    sqlite3_backup *copia = sqlite3_backup_init(destino.db, "main", origen, "main");
    if (!copia)
        throw ErrorBaseDatos(QStringLiteral("No se pudo iniciar la copia: %1").arg(destino.error()),
                             sqlite3_extended_errcode(destino.db));
    // All pages in one step, so the copy is one consistent state even while other connections
    // write; a writer holding the file for the moment is waited for, up to the busy time-out.
    const auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(5000);
    for (;;) {
        rc = sqlite3_backup_step(copia, -1);
        if ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) &&
            std::chrono::steady_clock::now() < limite) {
            QThread::msleep(20);
            continue;
        }
        break;
    }
    sqlite3_backup_finish(copia);
    if (rc != SQLITE_DONE)
        throw ErrorBaseDatos(QStringLiteral("No se pudo copiar la base de datos: %1")
                                 .arg(QString::fromUtf8(sqlite3_errstr(rc))),
                             rc);

    // The copy must read back whole before it may take the name of a good file.
    sqlite3_stmt *prueba = nullptr;
    rc = sqlite3_prepare_v2(destino.db, "PRAGMA integrity_check", -1, &prueba, nullptr);
    if (rc != SQLITE_OK)
        throw ErrorBaseDatos(QStringLiteral("No se pudo revisar la copia: %1").arg(destino.error()),
                             rc);
    QStringList avisos;
    while ((rc = sqlite3_step(prueba)) == SQLITE_ROW)
        avisos.append(
            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(prueba, 0))));
    sqlite3_finalize(prueba);
    if (rc != SQLITE_DONE)
        throw ErrorBaseDatos(QStringLiteral("No se pudo revisar la copia: %1").arg(destino.error()),
                             rc);
    if (avisos != QStringList{QStringLiteral("ok")})
        throw ErrorBaseDatos(QStringLiteral("La copia no pasó la revisión de integridad: %1")
                                 .arg(avisos.join(QStringLiteral("; "))),
                             SQLITE_CORRUPT);
    rc = sqlite3_close(destino.db);
    destino.db = nullptr;
    if (rc != SQLITE_OK)
        throw ErrorBaseDatos(QStringLiteral("No se pudo cerrar la copia."), rc);
}

} // namespace

void Database::respaldar_a(const QString &ruta)
{
    const QFileInfo destino(ruta);
    const QString carpeta = destino.absolutePath();
    const QString final_ = destino.absoluteFilePath();
    // Beside the target, so the last step is a rename within one file system; the name never
    // ends in ".db", so no listing of backups ever takes it for one.
    const QString temporal = final_ + QStringLiteral(".parcial-") +
                             QString::number(QRandomGenerator::global()->generate64(), 16);
    try {
        copiar_y_verificar(conn->handle(), temporal);
    } catch (...) {
        borrar_temporal(temporal);
        throw;
    }
    // rename(2) replaces an existing target in one step.
    if (std::rename(QFile::encodeName(temporal).constData(),
                    QFile::encodeName(final_).constData()) != 0) {
        const QString motivo = QString::fromLocal8Bit(std::strerror(errno));
        borrar_temporal(temporal);
        throw ErrorBaseDatos(
            QStringLiteral("No se pudo guardar la copia en %1: %2").arg(final_, motivo),
            SQLITE_CANTOPEN);
    }
    sincronizar_carpeta(carpeta);
}

void Database::optimizar_bd(const QString &empleado_usuario)
{
    // VACUUM cannot run inside a transaction; its own failure (another connection keeping the
    // file) reaches the caller and leaves no audit row claiming it was done.
    conn->ejecutar_script(QStringLiteral("VACUUM"));
    UnidadDeTrabajo u(*this);
    _registrar_auditoria(u.cur(), empleado_usuario, QStringLiteral("OPTIMIZAR_BD"),
                         QStringLiteral("sistema"), std::nullopt,
                         QStringLiteral("Se optimizó (VACUUM) la base de datos."));
    u.commit();
}

namespace {
Registro contar(Conexion &cur)
{
    Registro conteo = Registro::object();
    // The names are this class's own constants, never text read from the file.
    for (const QString &tabla : Database::TABLAS_HISTORIAL)
        conteo[a_std(tabla)] =
            cur.escalar(QStringLiteral("SELECT COUNT(*) FROM ") + tabla).toLongLong();
    return conteo;
}
} // namespace

std::optional<qint64> Database::contar_ejemplos_activos(const QString &tabla)
{
    const qint64 columnas =
        conn->escalar(QStringLiteral("SELECT COUNT(*) FROM pragma_table_info(?) "
                                     "WHERE name IN ('es_ejemplo', 'activo')"),
                      {tabla})
            .toLongLong();
    if (columnas != 2)
        return std::nullopt;
    // The name was just found among the file's tables through a bound parameter; quoted all
    // the same, so no text can ever change the statement.
    QString nombre = tabla;
    nombre.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return conn->escalar(QStringLiteral("SELECT COUNT(*) FROM \"") + nombre +
                         QStringLiteral("\" WHERE es_ejemplo = 1 AND activo = 1"))
        .toLongLong();
}

qint64 Database::contar_facturas_timbradas()
{
    return conn->escalar(QStringLiteral("SELECT COUNT(*) FROM cfdis WHERE estado = 'timbrada'"))
        .toLongLong();
}

QString Database::archivo_abierto()
{
    for (const Fila &f : conn->consultar(QStringLiteral("PRAGMA database_list")))
        if (f.texto(QStringLiteral("name")) == QLatin1String("main"))
            return f.texto(QStringLiteral("file"));
    return QString();
}

Registro Database::contar_historial()
{
    return contar(*conn);
}

Registro Database::borrar_historial(bool restaurar_stock, const QString &empleado_usuario)
{
    // The write lock is taken first, so that no shift can be opened between the check and the
    // erase; the refusal still comes before anything is written.
    auto w = _escritura_inmediata();
    Conexion &cur = w.cur();
    const bool turno_abierto =
        cur.escalar(QStringLiteral(
                        "SELECT EXISTS (SELECT 1 FROM turnos_caja WHERE fecha_cierre IS NULL)"))
            .toLongLong();
    if (turno_abierto)
        throw ErrorValidacion(
            QStringLiteral("Hay un turno de caja abierto. Ciérralo antes de borrar el historial."));

    const Registro conteo = contar(cur);
    qint64 borradas = 0;
    for (const auto &[tabla, n] : conteo.items())
        borradas += n.get<qint64>();

    Registro restaurado = Registro::array();
    if (restaurar_stock) {
        // Sales lowered the stock of counted variants; returns already put theirs back.
        const Filas variantes = cur.consultar(
            QStringLiteral("SELECT v.id, v.codigo, v.stock, p.nombre AS producto, p.unidad_venta,"
                           " COALESCE((SELECT SUM(vd.cantidad) FROM venta_detalle vd WHERE "
                           "vd.variante_id = v.id), 0)"
                           " AS vendido,"
                           " COALESCE((SELECT SUM(dd.cantidad) FROM devolucion_detalle dd"
                           " WHERE dd.variante_id = v.id), 0) AS devuelto"
                           " FROM variantes v JOIN productos p ON p.id = v.producto_id"
                           " WHERE v.controla_stock = 1"
                           " ORDER BY p.nombre, v.codigo, v.id"));
        for (const Fila &v : variantes) {
            const QString unidad = v.texto(QStringLiteral("unidad_venta"));
            const double ajuste = unidades::redondear(
                v.numero(QStringLiteral("vendido")) - v.numero(QStringLiteral("devuelto")), unidad);
            if (ajuste == 0.0)
                continue;
            const double nuevo = std::max(
                0.0, unidades::redondear(v.numero(QStringLiteral("stock")) + ajuste, unidad));
            cur.ejecutar(QStringLiteral("UPDATE variantes SET stock = ? WHERE id = ?"),
                         {nuevo, v[QStringLiteral("id")]});
            Registro r = Registro::object();
            r["producto"] = a_std(v.texto(QStringLiteral("producto")));
            r["codigo"] = a_std(v.texto(QStringLiteral("codigo"), QString(QLatin1String(""))));
            r["antes"] = json_de_variant(v[QStringLiteral("stock")]);
            r["despues"] = json_de_variant(
                cur.escalar(QStringLiteral("SELECT stock FROM variantes WHERE id = ?"),
                            {v[QStringLiteral("id")]}));
            restaurado.push_back(std::move(r));
        }
    }

    for (const QString &tabla : TABLAS_HISTORIAL) {
        cur.ejecutar(QStringLiteral("DELETE FROM ") + tabla);
        cur.ejecutar(QStringLiteral("DELETE FROM sqlite_sequence WHERE name = ?"), {tabla});
    }

    // The logs stay, so a resend is still recognised, but the sale and debt numbers they hold
    // would now name new, different sales and debts.
    cur.ejecutar(
        QStringLiteral("UPDATE sync_operaciones SET entidad_id = NULL"
                       " WHERE tipo IN ('deuda_nueva', 'deuda_modificada', 'venta_terminal')"
                       " AND entidad_id IS NOT NULL"));
    cur.ejecutar(QStringLiteral("UPDATE movil_operaciones SET entidad_id = NULL"
                                " WHERE tipo = 'venta' AND entidad_id IS NOT NULL"));

    QString detalle =
        QStringLiteral("Se borró el historial de operaciones: %1 registro(s) en %2 tablas "
                       "(ventas: %3, abonos: %4, turnos de caja: %5, registros de auditoría: %6). ")
            .arg(borradas)
            .arg(TABLAS_HISTORIAL.size())
            .arg(conteo["ventas"].get<qint64>())
            .arg(conteo["abonos"].get<qint64>())
            .arg(conteo["turnos_caja"].get<qint64>())
            .arg(conteo["auditoria"].get<qint64>());
    if (!restaurado.empty())
        detalle += QStringLiteral("Se devolvió al stock lo vendido en %1 variante(s).")
                       .arg(qsizetype(restaurado.size()));
    else
        detalle += QStringLiteral("El stock no se modificó.");
    _registrar_auditoria(cur, empleado_usuario, QStringLiteral("BORRAR_HISTORIAL"),
                         QStringLiteral("sistema"), std::nullopt, detalle);
    w.commit();

    Registro informe = Registro::object();
    informe["conteo"] = conteo;
    informe["borradas"] = borradas;
    informe["stock_restaurado"] = restaurado;
    informe["detalle"] = a_std(detalle);
    return informe;
}
