// Closing the main window only when the day's work is settled, the backups it makes, and the
// switch to another employee without ending the program.
#include "qt_ui/shell/ventana_principal_qt.h"

#include "database/database.h"
#include "qt_ui/shell/actualizacion_qt.h"
#include "qt_ui/shell/avisos_qt.h"
#include "qt_ui/caja/caja_interfaz_qt.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/shell/login_qt.h"
#include "qt_ui/shell/navegacion_qt.h"
#include "qt_ui/kit/pantalla_qt.h"
#include "tienda/respaldos.h"
#include "red/servidores_lan.h"

#include <QCloseEvent>
#include <QPointer>
#include <QThread>
#include <QTimer>

namespace {

QPointer<VentanaPrincipal> &viva()
{
    static QPointer<VentanaPrincipal> ventana;
    return ventana;
}

} // namespace

VentanaPrincipal *ventana_principal_viva()
{
    return viva().data();
}

bool VentanaPrincipal::base_cerrada() const
{
    return property(PROPIEDAD_BD_IMPORTADA).toBool() || !db.abierta();
}

// ---- Backups ------------------------------------------------------------------------------

void VentanaPrincipal::_respaldo_periodico()
{
    if (hilo_respaldo_ || base_cerrada())
        return;
    auto error = std::make_shared<QString>();
    const QString ruta = db.db_name;
    const QString carpeta = carpeta_respaldos;
    hilo_respaldo_ = QThread::create([ruta, carpeta, error] {
        try {
            respaldos::crear_respaldo_de(ruta, respaldos::MAXIMO_RESPALDOS, carpeta);
        } catch (const std::exception &e) {
            *error = texto_del_error(e);
            if (error->isEmpty())
                *error = QStringLiteral("error desconocido");
        } catch (...) {
            *error = QStringLiteral("error desconocido");
        }
    });
    error_de_respaldo_ = error;
    const int numero = ++numero_de_respaldo_;
    connect(
        hilo_respaldo_, &QThread::finished, this, [this, numero] { terminar_respaldo(numero); },
        Qt::QueuedConnection);
    hilo_respaldo_->start(QThread::LowPriority);
}

void VentanaPrincipal::esperar_respaldo()
{
    if (!hilo_respaldo_)
        return;
    terminar_respaldo(numero_de_respaldo_);
}

void VentanaPrincipal::terminar_respaldo(int numero)
{
    // Reached once per copy: from the queued end signal or from a wait, whichever comes first.
    if (!hilo_respaldo_ || numero != numero_de_respaldo_)
        return;
    hilo_respaldo_->wait();
    delete hilo_respaldo_;
    hilo_respaldo_ = nullptr;
    const QString error = error_de_respaldo_ ? *error_de_respaldo_ : QString();
    error_de_respaldo_.reset();
    if (error.isEmpty()) {
        aviso_de_respaldo_mostrado_ = false;
        return;
    }
    // Told once: a disk that stays full must not stack a box every 20 minutes.
    if (aviso_de_respaldo_mostrado_)
        return;
    aviso_de_respaldo_mostrado_ = true;
    showerror(QStringLiteral("Error al respaldar"),
              QStringLiteral("No se pudo generar el respaldo automático periódico:\n%1").arg(error),
              this);
}

void VentanaPrincipal::_respaldo_al_salir()
{
    showinfo(QStringLiteral("Cerrando el sistema"),
             QStringLiteral("Se realizará una copia de seguridad de la base de datos antes de "
                            "salir."),
             this);
    try {
        respaldos::crear_respaldo(db, respaldos::MAXIMO_RESPALDOS, carpeta_respaldos);
    } catch (const std::exception &e) {
        showerror(
            QStringLiteral("Error al respaldar"),
            QStringLiteral("No se pudo generar la copia de seguridad:\n%1").arg(texto_del_error(e)),
            this);
    }
}

void VentanaPrincipal::avisar_del_respaldo_externo()
{
    bool toca = false;
    // Only a reminder: a failure of the check shows nothing.
    try {
        toca = respaldos::toca_avisar_del_respaldo_externo(db);
    } catch (...) {
        return;
    }
    if (!toca)
        return;
    // Right after login: the cashier's first scan goes to the counter, not to this notice.
    avisar_sin_detener(
        QStringLiteral("Recordatorio de respaldo"),
        QStringLiteral("El sistema hace copias de seguridad automáticas, pero todas quedan "
                       "guardadas en esta misma computadora (carpeta «respaldos»).\n\nDe vez "
                       "en cuando copia esa carpeta a una memoria USB, a un disco externo o a "
                       "la nube — así no las pierdes si algo le llegara a pasar a este "
                       "equipo."),
        this);
}

// ---- Closing ------------------------------------------------------------------------------

bool VentanaPrincipal::hay_pendientes_que_impiden_salir()
{
    CajaInterfaz *c = caja();
    if (c && !c->ventas_en_espera().isEmpty()) {
        showwarning(QStringLiteral("Ventas en espera"),
                    QStringLiteral("Hay una venta pendiente. Finalízala o elimínala antes de "
                                   "cerrar el sistema."),
                    this);
        mostrar(VENTAS().id);
        c->_ver_en_espera();
        return true;
    }
    if (base_cerrada())
        return false;
    // Notes that cannot be read do not keep the shop from closing.
    if (contar_notas().value_or(0) > 0) {
        showwarning(QStringLiteral("Notas pendientes"),
                    QStringLiteral("Hay una nota guardada. Quítala antes de cerrar el sistema."),
                    this);
        _notas();
        return true;
    }
    return false;
}

bool VentanaPrincipal::exigir_corte_de_caja()
{
    showwarning(QStringLiteral("Turno de caja abierto"),
                QStringLiteral("Hay un turno de caja abierto. Debes cerrarlo (corte de caja) antes "
                               "de cerrar el sistema."),
                this);
    mostrar(VENTAS().id);
    if (CajaInterfaz *c = caja())
        c->_cerrar_turno();
    pintar_turno();
    // A shift that cannot be read any more does not keep the program open.
    return !hay_turno_abierto().value_or(false);
}

bool VentanaPrincipal::puede_salir()
{
    if (hay_pendientes_que_impiden_salir())
        return false;
    // After an import the database is closed: nothing left to count or to copy.
    if (base_cerrada())
        return true;
    if (hay_turno_abierto().value_or(false) && !exigir_corte_de_caja())
        return false;
    if (base_cerrada())
        return true;
    esperar_respaldo();
    _respaldo_al_salir();
    return true;
}

void VentanaPrincipal::closeEvent(QCloseEvent *evento)
{
    if (retirada_) {
        evento->accept();
        return;
    }
    // Every message box lets events run, so the close button can be pressed again meanwhile.
    if (cerrando_) {
        evento->ignore();
        return;
    }
    cerrando_ = true;
    const bool salir = puede_salir();
    cerrando_ = false;
    if (!salir) {
        evento->ignore();
        return;
    }
    evento->accept();
    detener_relojes();
    apagar_servidores();
}

void VentanaPrincipal::detener_relojes()
{
    for (QTimer *reloj : {reloj_telefono, reloj_contadores, reloj_respaldo})
        if (reloj)
            reloj->stop();
    if (buscador_actualizaciones)
        buscador_actualizaciones->detener();
}

// ---- User switch --------------------------------------------------------------------------

std::optional<Fila> VentanaPrincipal::abrir_login()
{
    // No parent window (this one may be retired), in this window's theme.
    VentanaLogin login(db, nullptr, oscuro);
    if (login.exec() != QDialog::Accepted)
        return std::nullopt;
    return login.empleado;
}

void VentanaPrincipal::retirar()
{
    detener_relojes();
    apagar_servidores();
    retirada_ = true;
    // Released once closed, with its timers and screens.
    setAttribute(Qt::WA_DeleteOnClose);
}

void VentanaPrincipal::_cambiar_usuario()
{
    CajaInterfaz *c = caja();
    if (c && !c->ventas_en_espera().isEmpty()) {
        showwarning(QStringLiteral("Ventas en espera"),
                    QStringLiteral("Hay una venta pendiente. Finalízala o elimínala antes de "
                                   "cambiar de usuario."),
                    this);
        mostrar(VENTAS().id);
        c->_ver_en_espera();
        return;
    }
    if (hay_turno_abierto().value_or(false)) {
        DialogoTurnoAbierto pregunta(this);
        pregunta.exec();
        if (!pregunta.eleccion)
            return;
        const QString eleccion = *pregunta.eleccion;
        if (eleccion == QLatin1String("corte") || eleccion == QLatin1String("solo_corte")) {
            if (c)
                c->_cerrar_turno();
            pintar_turno();
            if (eleccion == QLatin1String("solo_corte") || hay_turno_abierto().value_or(false))
                return;
        }
    }

    const std::optional<Fila> nuevo = abrir_login();
    if (!nuevo)
        return;

    // Only the live window polls, counts and makes the periodic backup.
    retirar();
    auto *siguiente = new VentanaPrincipal(db, *nuevo);
    siguiente->setAttribute(Qt::WA_DeleteOnClose);
    viva() = siguiente;
    siguiente->show();
    siguiente->iniciar_buscador_actualizaciones();
    siguiente->encender_movil();
    // The new window is already shown, so closing this one does not end the event loop.
    close();
}
