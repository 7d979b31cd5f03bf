#pragma once
// The accounts receivable window: one row per customer with all of their open accounts, and the
// payment to the total, spread over those accounts from the oldest to the newest and handed back
// as a receipt. The rules live in tienda/cuentas_comun; this file only shows them.

#include "nucleo/registro.h"
#include "qt_ui/kit/marco_dialogo_qt.h"
#include "qt_ui/kit/pantalla_base_qt.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

class Database;
class ModeloTabla;
class CampoDinero;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QTableView;
class OrdenNatural;

using NombreNegocioGetter = std::function<QString()>;

inline constexpr int ALTO_MINIMO_DE_LA_LISTA = 180;

// Opens an address that is already encoded, as it is, with the desktop's URL handler; returns
// the handler's success flag.
bool abrir_enlace(const QString &url);

class DialogoRegistrarAbono : public DialogoConMarco
{
    Q_OBJECT
public:
    DialogoRegistrarAbono(QWidget *padre, const QString &cliente, double saldo,
                          const QString &titulo = QStringLiteral("Registrar abono"),
                          const QList<Registro> &cuentas = {});

    // Nothing when cancelled, else (amount, method).
    std::optional<std::pair<double, QString>> resultado;
    // When set, "Registrar" records the payment through it before closing: false (the failure
    // already shown over the dialog given) keeps the dialog open with what was typed.
    std::function<bool(double monto, const QString &metodo, QWidget *donde)> escribir;

    CampoDinero *campo_monto = nullptr;
    QComboBox *combo_metodo = nullptr;
    // The preview, one label per line (the refusal in red), inside a frame that scrolls.
    QWidget *vista_previa = nullptr;
    QPushButton *boton_registrar = nullptr;
    QPushButton *boton_cancelar = nullptr;

    void registrar();
    // The preview's lines as shown, joined by line feeds; whether it shows a refusal.
    QString texto_de_la_vista() const;
    bool vista_con_rechazo() const { return rechazo_; }

private:
    void actualizar_vista();

    QList<Registro> cuentas_;
    QList<QLabel *> lineas_;
    bool rechazo_ = false;
    QScrollArea *marco_que_rueda_ = nullptr;
};

class DialogoCuentasPorCobrar : public DialogoConMarco
{
    Q_OBJECT
public:
    DialogoCuentasPorCobrar(QWidget *padre, Database &db, EmpleadoGetter empleado_getter = {},
                            NombreNegocioGetter nombre_negocio_getter = {});

    void refrescar();
    // The receipt, or nothing when nothing was charged.
    std::optional<Registro> cobrar_al_total(Registro grupo, double monto,
                                            const QString &metodo);

    // The selected group, or nothing.
    std::optional<Registro> grupo_elegido() const;
    // Selects the row of the group with that key; false when it is not listed.
    bool elegir(const QString &clave);

    void abonar_al_total();
    void notificar();
    void modificar_deuda();
    void historial_del_cliente();
    void historial_de_pagos();
    void capturar_deudas();

    QList<Registro> grupos;
    QTableView *tabla = nullptr;
    QLabel *pie = nullptr;
    QPushButton *boton_abonar = nullptr;
    QPushButton *boton_notificar = nullptr;
    QPushButton *boton_modificar = nullptr;
    QPushButton *boton_historial_cliente = nullptr;
    QPushButton *boton_historial = nullptr;
    QPushButton *boton_capturar = nullptr;
    QPushButton *boton_cerrar = nullptr;

private:
    QString usuario() const;
    // Records the payment to the group's total into `partes`; a failure is shown over `donde`.
    bool escribir_abono(const Registro &grupo, double monto, const QString &metodo, QWidget *donde,
                        QList<Registro> &partes);
    // After a payment was recorded: the list again, and the receipt.
    Registro entregar_comprobante(const Registro &grupo, const QList<Registro> &partes,
                                  const QString &metodo);

    Database &db_;
    EmpleadoGetter empleado_getter_;
    NombreNegocioGetter nombre_negocio_getter_;
    ModeloTabla *modelo_ = nullptr;
    OrdenNatural *proxy_ = nullptr;
};
