#include "caja/devolucion_comun.h"

#include "database/conexion.h"
#include "database/database.h"
#include "nucleo/numeros.h"

namespace devolucion_comun {

namespace {

// The store's own connection with its commits held back: whatever the operation writes stays in
// one open transaction that the caller rolls back.
class ConexionDeEnsayo : public Conexion
{
public:
    explicit ConexionDeEnsayo(const Conexion &real) : Conexion(nucleo_de(real)) {}
    void commit() override {}
    void deshacer() { Conexion::rollback(); }
};

double saldo_de(Database &db, qint64 venta_id)
{
    return a_numero(db.conn->escalar(QStringLiteral("SELECT saldo_pendiente FROM ventas WHERE id = ?"),
                                     {venta_id}))
        .value_or(0.0);
}

} // namespace

Reembolso reembolso_previsto(Database &db, qint64 venta_id, const QList<Registro> &items)
{
    if (db.conn->en_transaccion())
        db.conn->commit();
    const std::shared_ptr<Conexion> real = db.conn;
    auto ensayo = std::make_shared<ConexionDeEnsayo>(*real);
    db.conn = ensayo;
    Reembolso r;
    try {
        const double saldo_antes = saldo_de(db, venta_id);
        const qint64 id = db.registrar_devolucion(venta_id, items, QStringLiteral("(vista previa)"));
        r.total = a_numero(db.conn->escalar(
                               QStringLiteral("SELECT monto_total FROM devoluciones WHERE id = ?"),
                               {id}))
                      .value_or(0.0);
        r.al_saldo = redondear2(std::max(0.0, saldo_antes - saldo_de(db, venta_id)));
        r.en_efectivo = redondear2(r.total - r.al_saldo);
    } catch (...) {
        if (ensayo->en_transaccion())
            ensayo->deshacer();
        db.conn = real;
        throw;
    }
    if (ensayo->en_transaccion())
        ensayo->deshacer();
    db.conn = real;
    return r;
}

QString pregunta_confirmar(int renglones, qint64 venta_id, const Reembolso &r)
{
    const QString inicio = QStringLiteral("Se van a devolver %1 producto(s) de la venta #%2.\n\n")
                               .arg(renglones)
                               .arg(venta_id, 6, 10, QLatin1Char('0'));
    QString cuerpo;
    if (r.al_saldo > 0.005 && r.en_efectivo > 0.005)
        cuerpo = QStringLiteral("Se descuentan %1 de lo que debe el cliente y se reembolsan %2 en "
                                "efectivo; se repone el stock y queda registrada una SALIDA DE "
                                "CAJA por %2.")
                     .arg(formato_dinero(r.al_saldo), formato_dinero(r.en_efectivo));
    else if (r.al_saldo > 0.005)
        cuerpo = QStringLiteral("Se descuentan %1 de lo que debe el cliente y se repone el stock; "
                                "no sale dinero de la caja.")
                     .arg(formato_dinero(r.al_saldo));
    else
        cuerpo = QStringLiteral("Se reembolsan %1, se repone el stock y queda registrada una "
                                "SALIDA DE CAJA por ese monto.")
                     .arg(formato_dinero(r.total));
    return inicio + cuerpo + QStringLiteral("\n\n¿Continuar?");
}

} // namespace devolucion_comun
