#pragma once
// The one window of the remote-register mode: search the shop's catalogue, build a ticket, take
// the payment and hand the sale to the register client, which delivers it or queues it. It always
// shows whether the shop server answers and how many sales charged here wait to be delivered.
// Every network job (greeting, heartbeat, search, delivery, the sale) runs on a thread of its
// own; while a sale waits for the shop a "Cobrando…" window that cannot be dismissed keeps the
// cashier from charging twice, and the window keeps painting.

#include "qt_ui/kit/pantalla_qt.h"
#include "red/cliente_caja.h"

#include <QList>
#include <QMainWindow>
#include <QObject>
#include <QPair>
#include <QString>
#include <functional>
#include <memory>

class ModeloTabla;
class QLabel;
class CampoDinero;
class QLineEdit;
class QPushButton;
class QTableView;
class QThread;
class QTimer;
class QSortFilterProxyModel;

namespace terminal_qt {
inline constexpr int MS_ENTRE_INTENTOS = 30000;
inline constexpr int MAXIMO_RESULTADOS = 30;
inline constexpr unsigned long MS_PARA_CERRAR = 1000; // per running job
} // namespace terminal_qt

// One network job: runs its function on the thread it was moved to and reports how it went.
class Recado : public QObject
{
    Q_OBJECT
public:
    explicit Recado(std::function<void()> trabajo) : trabajo_(std::move(trabajo)) {}
    void correr();

signals:
    void listo();
    void fallo(const QString &texto);

private:
    std::function<void()> trabajo_;
};

class DialogoCobroTerminal : public DialogoQueCabe
{
    Q_OBJECT
public:
    DialogoCobroTerminal(QWidget *padre, double total);

    QString metodo() const { return metodo_; }
    double recibido() const;

    void _elegir(const QString &metodo);
    void _pintar_cambio();
    void _aceptar();

    const double total;
    CampoDinero *campo_recibido = nullptr;
    QLabel *linea_cambio = nullptr;
    QList<QPushButton *> botones_metodo;
    QPushButton *boton_cobrar = nullptr;
    QPushButton *boton_cancelar = nullptr;

private:
    QString metodo_ = QStringLiteral("Efectivo");
};

// The wait of one sale: no button, Escape and closing do nothing until the sale reports.
class DialogoCobrando : public DialogoQueCabe
{
    Q_OBJECT
public:
    explicit DialogoCobrando(QWidget *padre);

    // The sale reported: the window closes.
    void terminar();
    void reject() override;

    QLabel *texto = nullptr;

protected:
    void closeEvent(QCloseEvent *evento) override;

private:
    bool terminado_ = false;
};

class VentanaTerminal : public QMainWindow
{
    Q_OBJECT
public:
    struct Linea
    {
        qint64 variante_id = 0;
        qint64 producto_id = 0;
        QString nombre;
        double cantidad = 0;
        QString unidad;
        double precio = 0;
        QString categoria; // null when the product has none
    };

    explicit VentanaTerminal(std::shared_ptr<cliente_caja::Terminal> terminal,
                             QWidget *parent = nullptr);
    ~VentanaTerminal() override;

    // `no_contesta`: offline because the shop took the request and did not answer in time.
    void _pintar_red(bool con_red, const QString &detalle = QString(), bool no_contesta = false);
    void _pintar_pendientes();
    void _saludar();
    void _latir();
    void _buscar();
    void _agregar_elegido();
    void _quitar();
    void _vaciar();
    void _cobrar();
    void _entregar();
    void _vincular();

    // The ticket as the shop will charge it (its promotions, whole pesos).
    cliente_caja::Cobro cobro() const;
    double total() const;
    int trabajos_en_curso() const { return int(trabajos_.size()); }

    const std::shared_ptr<cliente_caja::Terminal> terminal;
    QList<Linea> carrito;
    cliente_caja::json articulos = cliente_caja::json::array();
    bool con_red = false;

    QLabel *etiqueta_negocio = nullptr;
    QLabel *etiqueta_red = nullptr;
    QLineEdit *buscador = nullptr;
    QTableView *tabla_resultados = nullptr;
    QTableView *tabla_ticket = nullptr;
    QLabel *nota_sin_red = nullptr;
    QLabel *etiqueta_total = nullptr;
    QLabel *aviso_pendientes = nullptr;
    QPushButton *boton_entregar = nullptr;
    QPushButton *boton_cobrar = nullptr;
    QTimer *latido = nullptr;

protected:
    void closeEvent(QCloseEvent *evento) override;

private:
    // Runs `trabajo` on a new thread; `al_terminar` or `al_fallar` then run on this thread.
    void _en_segundo_plano(std::function<std::function<void()>()> trabajo,
                           std::function<void(const QString &)> al_fallar = {});
    void _pintar_resultados();
    void _pintar_ticket();
    void _avisar_cola_apartada();
    void _pintar_sin_red(const cliente_caja::SinRed &falla);

    DialogoCobrando *espera_del_cobro_ = nullptr;

    ModeloTabla *modelo_resultados_ = nullptr;
    ModeloTabla *modelo_ticket_ = nullptr;
    QSortFilterProxyModel *orden_resultados_ = nullptr;
    QSortFilterProxyModel *orden_ticket_ = nullptr;
    QList<QPair<QThread *, Recado *>> trabajos_;
};
