#pragma once
// The program's one main window for the employee who logged in (module app_qt).
// This is the contract the start-up, the settings menu, the screens and the top-bar dialogs use.
//
// The window carries the menu bar, the top bar (business name, new-version button, the four
// counters, the employee, the shift button and the user switch), the navigation rail grouped by
// section and the stack of every screen the employee may see. The checkout is built with the
// window; every other screen when it is first shown (or first asked for), so that opening the
// window reads no history the employee has not asked to see. It
// watches the LAN servers' change counters, recounts the top bar and makes a silent backup on
// three timers, and lets the program end only when the day's work is settled.

#include "database/fila.h"
#include "qt_ui/kit/pantalla_base_qt.h"

#include <QHash>
#include <QLatin1StringView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class BotonActualizacion;
class BuscadorDeActualizaciones;
class CajaInterfaz;
class Database;
class EtiquetaQueSeEncoge;
class QFrame;
class QLabel;
class QMenuBar;
class QPushButton;
class QScrollArea;
class QShortcut;
class QStackedWidget;
class QThread;
class QTimer;
class ServidorLan;
struct ArgumentosPantalla;

class VentanaPrincipal : public QWidget
{
    Q_OBJECT
public:
    static constexpr int MS_ENTRE_MIRADAS_AL_TELEFONO = 1500;
    static constexpr int MS_ENTRE_CONTADORES = 30000;
    // The business name while `nombre_quelmora` is not set.
    static constexpr QLatin1StringView NOMBRE_POR_DEFECTO{"Mi Tienda"};

    // With no theme flag the saved preference is used.
    VentanaPrincipal(Database &db, const Fila &empleado, std::optional<bool> oscuro = std::nullopt,
                     QWidget *padre = nullptr);
    ~VentanaPrincipal() override;

    void mostrar(const QString &ident);
    QString etiqueta_de(const QString &ident) const;
    void actualizar_contadores();
    // After a sale: the counters are recounted as soon as the counter is ready for the next
    // scan, once for however many sales asked meanwhile.
    void recontar_tras_la_venta();
    void pintar_turno();
    void aplicar_atajos();
    void repintar();
    void tras_configurar();
    void cambiar_tema(bool oscuro);
    bool encender_movil();
    void avisar_del_respaldo_externo();
    // Starts the new-version checker (first check 5 s later, then every 6 hours).
    void iniciar_buscador_actualizaciones();

    std::optional<int> contar_alertas();
    std::optional<int> contar_cuentas();
    std::optional<int> contar_promociones();
    std::optional<int> contar_notas();

    // The screen of an id, built now when it had not been yet; nullptr when this employee has no
    // such screen. `pantallas()` walks the screens built so far, in build order.
    QWidget *_pagina(const QString &ident);
    QList<QWidget *> pantallas() const;
    // Whether the screen of an id has been built.
    bool construida(const QString &ident) const;

    // The checkout screen's interface, or nullptr when its page does not offer it.
    CajaInterfaz *caja() const;
    // Returns the logged-in user name at the moment it is called.
    EmpleadoGetter empleado_getter() const;
    bool es_admin() const;
    // The business name of the settings, "Mi Tienda" when unset or unreadable.
    QString nombre_del_negocio() const;

    // The catalogue changed: the checkout repeats its search, then the counters are recounted.
    void _al_cambiar_catalogo();
    // The device-change poll: refreshes when either server's change counter moved.
    void _al_cambiar_desde_el_telefono();
    // Refreshes the visible screen (never the checkout) and the counters; failures swallowed.
    void refrescar_por_el_telefono();

    // The top bar's dialogs.
    void _alertas();
    void _cuentas();
    void _notas();
    void _promociones();

    // Closing, backups and the user switch.
    bool hay_pendientes_que_impiden_salir();
    bool exigir_corte_de_caja();
    // The periodic backup copies the file on a thread of its own, through its own connection, so
    // the window keeps answering; its failure is told when the copy ends. A call while a copy is
    // still running does nothing.
    void _respaldo_periodico();
    // Waits for a periodic backup still running and tells its result; does nothing otherwise.
    void esperar_respaldo();
    void _respaldo_al_salir();
    void _cambiar_usuario();

    // Stops both LAN servers (the register server is forgotten); harmless when they are off.
    Q_INVOKABLE void apagar_servidores();

    // Set by the database import just before it closes the window: the data the exit checks
    // would read is no longer this session's, so the window closes without them.
    static constexpr const char *PROPIEDAD_BD_IMPORTADA = "bd_importada";

    // The rail: fold or unfold it (saved), apply the state, paint it.
    void alternar_plegado();
    void aplicar_plegado();
    void pintar_rail();
    // The navigation button of a screen id, or nullptr.
    QPushButton *boton_de(const QString &ident) const;

    Database &db;
    Fila empleado;
    bool oscuro = false;
    bool plegado = false;
    // The visible screen's id; empty before the first one is shown.
    QString pantalla_actual;
    QStackedWidget *paginas = nullptr;

    // The register and tablet server (null when its port was busy or it is not part of this
    // build) and the phone server (null when it is not part of this build).
    std::unique_ptr<ServidorLan> servidor_telefonos;
    std::unique_ptr<ServidorLan> servidor_movil;

    BuscadorDeActualizaciones *buscador_actualizaciones = nullptr;
    BotonActualizacion *btn_actualizacion = nullptr;

    QMenuBar *barra_menu = nullptr;
    EtiquetaQueSeEncoge *etiqueta_negocio = nullptr;
    EtiquetaQueSeEncoge *etiqueta_empleado = nullptr;
    QPushButton *btn_alertas = nullptr;
    QPushButton *btn_cuentas = nullptr;
    QPushButton *btn_notas = nullptr;
    QPushButton *btn_promociones = nullptr;
    QPushButton *btn_turno = nullptr;
    QPushButton *btn_cambiar_usuario = nullptr;
    QPushButton *btn_plegar = nullptr;
    QFrame *marco_rail = nullptr;

    QTimer *reloj_telefono = nullptr;
    QTimer *reloj_contadores = nullptr;
    QTimer *reloj_respaldo = nullptr;
    // The shortcuts made from the settings, with the screen each one shows.
    QList<QShortcut *> atajos;

    // Folder of the backups this window writes; the program's own "respaldos" when empty.
    QString carpeta_respaldos;

protected:
    void closeEvent(QCloseEvent *evento) override;

private:
    struct BotonNav
    {
        QString id;
        QString etiqueta;
        QPushButton *boton = nullptr;
        QString fondo;
        QString texto;
    };
    struct TituloGrupo
    {
        QLabel *etiqueta = nullptr;
        QString color;
    };

    QWidget *_barra_superior();
    void armar_menu();
    QPushButton *_boton_nav(const QString &ident, const QString &etiqueta, const QString &fondo,
                            const QString &texto);
    // Puts the frame of a screen in the stack; the screen itself is built by _pagina().
    void agregar_pantalla(const QString &ident);
    void pintar_boton(const BotonNav &nav, bool activo);
    void poner_nombre_del_negocio();
    std::optional<bool> hay_turno_abierto();
    bool base_cerrada() const;
    bool puede_salir();
    void detener_relojes();
    void retirar();
    std::optional<Fila> abrir_login();

    QList<BotonNav> botones_;
    QList<TituloGrupo> titulos_;
    // What every screen is built with; the theme follows the window's.
    std::unique_ptr<ArgumentosPantalla> argumentos_;
    QHash<QString, QWidget *> pantallas_;
    QHash<QString, QScrollArea *> marcos_;
    QStringList orden_;
    QWidget *rail_ = nullptr;
    long long visto_telefonos_ = 0;
    long long visto_movil_ = 0;
    bool cerrando_ = false;
    bool retirada_ = false;
    bool aviso_de_respaldo_mostrado_ = false;
    QThread *hilo_respaldo_ = nullptr;
    // What the running backup ends with: empty when it worked, else the error's text.
    std::shared_ptr<QString> error_de_respaldo_;
    int numero_de_respaldo_ = 0;
    void terminar_respaldo(int numero);
    bool recuento_pendiente_ = false;
};

// The program's live main window made by the latest user switch; nullptr before any switch (the
// start-up holds the first window) and once that window is gone.
VentanaPrincipal *ventana_principal_viva();
