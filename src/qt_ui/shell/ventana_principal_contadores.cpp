// The top bar's counters and shift button, its four dialogs, and the device-change poll. All of
// it is advisory: a failure counts zero or leaves the previous state, and never reaches the user.
#include "qt_ui/shell/ventana_principal_qt.h"

#include "database/database.h"
#include "qt_ui/shell/avisos_qt.h"
#include "qt_ui/caja/caja_interfaz_qt.h"
#include "qt_ui/personas/cuentas_qt.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/shell/navegacion_qt.h"
#include "qt_ui/shell/registro_pantallas_qt.h"
#include "red/servidores_lan.h"

#include <QPushButton>
#include <QTimer>

std::optional<bool> VentanaPrincipal::hay_turno_abierto()
{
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

int VentanaPrincipal::contar_alertas()
{
    // Counted by the store: the counters run after every sale, and the lists can be long.
    int cuenta = int(contar_stock_bajo_para_alertas(db)) + por_caducar_para_alertas(db).size();
    try {
        if (CajaInterfaz *c = caja())
            cuenta += c->ventas_en_espera().size();
    } catch (...) {
    }
    return cuenta;
}

int VentanaPrincipal::contar_cuentas()
{
    try {
        return int(db.contar_cuentas_por_cobrar());
    } catch (...) {
        return 0;
    }
}

int VentanaPrincipal::contar_promociones()
{
    try {
        return db.promociones_activas_hoy().size();
    } catch (...) {
        return 0;
    }
}

int VentanaPrincipal::contar_notas()
{
    try {
        int cuenta = 0;
        for (const QString &nota : db.get_notas_personalizadas())
            if (!nota.trimmed().isEmpty())
                ++cuenta;
        return cuenta;
    } catch (...) {
        return 0;
    }
}

void VentanaPrincipal::actualizar_contadores()
{
    pintar_turno();
    btn_alertas->setText(QStringLiteral("🔔 Alertas (%1)").arg(contar_alertas()));
    btn_cuentas->setText(QStringLiteral("🧾 Cuentas por cobrar (%1)").arg(contar_cuentas()));
    btn_promociones->setText(QStringLiteral("🏷 Promociones (%1)").arg(contar_promociones()));
    const int notas = contar_notas();
    btn_notas->setText(notas > 0 ? QStringLiteral("📝 Notas (%1)").arg(notas)
                                 : QStringLiteral("📝 Notas"));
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
    DialogoAlertas dialogo(this, db, caja());
    dialogo.exec();
}

void VentanaPrincipal::_cuentas()
{
    DialogoCuentasPorCobrar dialogo(this, db, empleado_getter(),
                                    [this] { return nombre_del_negocio(); });
    dialogo.exec();
    actualizar_contadores();
}

void VentanaPrincipal::_notas()
{
    DialogoNotas dialogo(this, db);
    dialogo.exec();
    actualizar_contadores();
}

void VentanaPrincipal::_promociones()
{
    DialogoPromociones dialogo(this, db);
    dialogo.exec();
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
        try {
            refrescar_pantalla(_pagina(pantalla_actual));
        } catch (...) {
        }
    }
    try {
        actualizar_contadores();
    } catch (...) {
    }
}

bool VentanaPrincipal::encender_movil()
{
    if (!servidor_movil)
        return false;
    try {
        return servidor_movil->encender();
    } catch (...) {
        return false;
    }
}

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
