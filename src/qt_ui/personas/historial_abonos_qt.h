#pragma once
// The payment history: everything collected on account (down payments, later payments on credit
// sales and payments on prior debts), for everybody or for one customer, with the balance left
// after each payment, the corrections made to the customer's prior debts, and the report.

#include "nucleo/registro.h"
#include "qt_ui/kit/marco_dialogo_qt.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

class Database;
class ModeloTabla;
class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

class DialogoHistorialAbonos : public DialogoConMarco
{
    Q_OBJECT
public:
    DialogoHistorialAbonos(QWidget *padre, Database &db,
                           std::function<QString()> nombre_negocio_getter = {},
                           std::optional<Registro> cliente = std::nullopt);

    std::pair<QString, QString> rango() const;
    QString periodo_texto() const;
    // The rows shown, each with its "resta" walked over every payment of its account.
    QList<Registro> pagos();
    void refrescar();
    void imprimir();

    QLineEdit *busqueda = nullptr;
    QCheckBox *filtrar = nullptr;
    QDateEdit *desde = nullptr;
    QDateEdit *hasta = nullptr;
    ModeloTabla *modelo = nullptr;
    ModeloTabla *modelo_correcciones = nullptr;
    QLabel *pie = nullptr;
    QLabel *ayuda_correcciones = nullptr;

private:
    Database &db_;
    std::function<QString()> nombre_negocio_getter_;
    std::optional<Registro> cliente_;
};
