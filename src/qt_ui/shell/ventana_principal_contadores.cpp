// The top bar's counters and shift button, its four dialogs, and the device-change poll. A count
// that cannot be read shows "?" instead of a zero; the shift button keeps its previous state. None
// of it stops the window.
#include "qt_ui/shell/ventana_principal_qt.h"

#include "database/database.h"
#include "qt_ui/shell/avisos_qt.h"
#include "qt_ui/caja/caja_interfaz_qt.h"
#include "qt_ui/personas/cuentas_qt.h"
#include "qt_ui/kit/a_salvo_qt.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/lectura_fallida_qt.h"
#include "qt_ui/shell/navegacion_qt.h"
#include "qt_ui/shell/registro_pantallas_qt.h"
#include "red/servidores_lan.h"

#include <QPushButton>
#include <QTimer>

std::optional<bool> VentanaPrincipal::hay_turno_abierto()
{
    // Unread, nothing: the shift button keeps the state it showed, never a guessed one.
    try {
        return db.turno_abierto().has_value();
    } catch (...) {
        return std::nullopt;
    }
}

void VentanaPrincipal::pintar_turno()
{
    const std::optional<bool> abierto = hay_turno_abierto();
    if (!abierto)
        return;
    const QString texto =
        *abierto ? QStringLiteral("🔒 Cerrar turno") : QStringLiteral("💰 Abrir turno");
    const QString estilo = estilo_boton(QString(*abierto ? PELIGRO : EXITO));
    btn_turno->setText(texto);
    // A sheet set again restyles the button even when it is the same one (after every sale).
    if (btn_turno->styleSheet() != estilo)
        btn_turno->setStyleSheet(estilo);
}

std::optional<int> VentanaPrincipal::contar_alertas()
{
    // Counted by the store: the counters run after every sale, and the lists can be long.
    int cuenta = 0;
    if (falla_al_leer(QStringLiteral("la lista de alertas"), [&] {
            cuenta = int(contar_stock_bajo_para_alertas(db)) + por_caducar_para_alertas(db).size();
        }))
        return std::nullopt;
    // The held sales live in the checkout's memory: nothing there can fail to be read.
    if (CajaInterfaz *c = caja())
        cuenta += c->ventas_en_espera().size();
    return cuenta;
}

std::optional<int> VentanaPrincipal::contar_cuentas()
{
    int cuenta = 0;
    if (falla_al_leer(QStringLiteral("la lista de cuentas por cobrar"),
                      [&] { cuenta = int(db.contar_cuentas_por_cobrar()); }))
        return std::nullopt;
    return cuenta;
}

std::optional<int> VentanaPrincipal::contar_promociones()
{
    int cuenta = 0;
    if (falla_al_leer(QStringLiteral("la lista de promociones"),
                      [&] { cuenta = db.promociones_activas_hoy().size(); }))
        return std::nullopt;
    return cuenta;
}

std::optional<int> VentanaPrincipal::contar_notas()
{
    int cuenta = 0;
    if (falla_al_leer(QStringLiteral("la lista de notas"), [&] {
            for (const QString &nota : db.get_notas_personalizadas())
                if (!nota.trimmed().isEmpty())
                    ++cuenta;
        }))
        return std::nullopt;
    return cuenta;
}

namespace {

// A count that could not be read shows a question mark, never a zero; the pointer says why.
void poner_cuenta(QPushButton *boton, const QString &texto, std::optional<int> cuenta,
                  const QString &que)
{
    boton->setText(texto.arg(cuenta ? QString::number(*cuenta) : QStringLiteral("?")));
    boton->setToolTip(cuenta ? QString()
                             : QStringLiteral("No se pudo leer %1. Se vuelve a intentar en "
                                              "unos segundos.")
                                   .arg(que));
}

} // namespace

void VentanaPrincipal::actualizar_contadores()
{
    pintar_turno();
    poner_cuenta(btn_alertas, QStringLiteral("🔔 Alertas (%1)"), contar_alertas(),
                 QStringLiteral("la lista de alertas"));
    poner_cuenta(btn_cuentas, QStringLiteral("🧾 Cuentas por cobrar (%1)"), contar_cuentas(),
                 QStringLiteral("la lista de cuentas por cobrar"));
    poner_cuenta(btn_promociones, QStringLiteral("🏷 Promociones (%1)"), contar_promociones(),
                 QStringLiteral("la lista de promociones"));
    const std::optional<int> notas = contar_notas();
    if (notas && *notas == 0) {
        btn_notas->setText(QStringLiteral("📝 Notas"));
        btn_notas->setToolTip(QString());
    } else {
        poner_cuenta(btn_notas, QStringLiteral("📝 Notas (%1)"), notas,
                     QStringLiteral("la lista de notas"));
    }
}

void VentanaPrincipal::recontar_tras_la_venta()
{
    if (recuento_pendiente_)
        return;
    recuento_pendiente_ = true;
    QTimer::singleShot(0, this, [this] {
        recuento_pendiente_ = false;
        try {
            actualizar_contadores();
        } catch (...) {
        }
    });
}

// ---- The top bar's dialogs ----------------------------------------------------------------

void VentanaPrincipal::_alertas()
{
    intentar(this, QStringLiteral("No se pudo leer la lista de alertas"), [this] {
        DialogoAlertas dialogo(this, db, caja());
        dialogo.exec();
    });
}

void VentanaPrincipal::_cuentas()
{
    intentar(this, QStringLiteral("No se pudo leer la lista de cuentas por cobrar"), [this] {
        DialogoCuentasPorCobrar dialogo(this, db, empleado_getter(),
                                        [this] { return nombre_del_negocio(); });
        dialogo.exec();
    });
    actualizar_contadores();
}

void VentanaPrincipal::_notas()
{
    intentar(this, QStringLiteral("No se pudo leer la lista de notas"), [this] {
        DialogoNotas dialogo(this, db);
        dialogo.exec();
    });
    actualizar_contadores();
}

void VentanaPrincipal::_promociones()
{
    intentar(this, QStringLiteral("No se pudo leer la lista de promociones"), [this] {
        DialogoPromociones dialogo(this, db);
        dialogo.exec();
    });
}

// ---- Devices ------------------------------------------------------------------------------

void VentanaPrincipal::_al_cambiar_desde_el_telefono()
{
    bool movio = false;
    if (servidor_telefonos) {
        const long long c = servidor_telefonos->cambios();
        if (c != visto_telefonos_) {
            visto_telefonos_ = c;
            movio = true;
        }
    }
    if (servidor_movil) {
        const long long c = servidor_movil->cambios();
        if (c != visto_movil_) {
            visto_movil_ = c;
            movio = true;
        }
    }
    if (movio)
        refrescar_por_el_telefono();
}

void VentanaPrincipal::refrescar_por_el_telefono()
{
    // The checkout is left alone so that a cashier's search keeps its focus.
    if (!pantalla_actual.isEmpty() && pantalla_actual != VENTAS().id) {
        // A screen that cannot reload says so on itself; the poll only asks it to.
        try {
            refrescar_pantalla(_pagina(pantalla_actual));
        } catch (...) {
        }
    }
    // The counters show their own failures; nothing of the poll may stop the window.
    try {
        actualizar_contadores();
    } catch (...) {
    }
}

bool VentanaPrincipal::encender_movil()
{
    if (!servidor_movil)
        return false;
    // A port that cannot be taken leaves the server off; the phone page offers to start it again.
    try {
        return servidor_movil->encender();
    } catch (...) {
        return false;
    }
}

// On the way out: a server that fails to stop is forgotten all the same.
void VentanaPrincipal::apagar_servidores()
{
    if (servidor_telefonos) {
        try {
            servidor_telefonos->apagar();
        } catch (...) {
        }
        servidor_telefonos.reset();
    }
    if (servidor_movil) {
        try {
            servidor_movil->apagar();
        } catch (...) {
        }
    }
}
