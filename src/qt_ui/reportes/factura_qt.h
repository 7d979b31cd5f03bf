#pragma once
// The electronic invoice of one recorded sale: shows the stamp it already has, or asks for the
// customer's tax data, stamps it with the provider, records every attempt and offers the PDF.
// An invoice is never stamped twice: a stamped sale shows only its stamp, an attempt whose answer
// was lost is recorded as uncertain and a new try asks first, and a stamp (or a lost answer) that
// could not be recorded locks the dialog, and any later dialog for the sale asks before sending.

#include "database/fila.h"
#include "qt_ui/kit/marco_dialogo_qt.h"

#include <functional>

class Database;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class DialogoGenerarFactura : public DialogoConMarco
{
    Q_OBJECT
public:
    DialogoGenerarFactura(QWidget *padre, Database &db, qint64 venta_id,
                          std::function<QString()> empleado_getter = {});

    void generar();
    // Whether a stamp is on its way (the dialog cannot be closed meanwhile).
    bool en_vuelo() const { return en_vuelo_; }

    bool timbrada = false;
    // The save-file dialog; replaceable so the saving can run without a person.
    std::function<QString(QWidget *, const QString &, const QString &, const QString &)>
        elegir_archivo;

    // The form (absent on a sale already stamped).
    QLineEdit *rfc = nullptr;
    QLineEdit *nombre = nullptr;
    QComboBox *regimen = nullptr;
    QComboBox *uso = nullptr;
    QLineEdit *codigo_postal = nullptr;
    QLabel *estado = nullptr;
    QPushButton *boton_generar = nullptr;
    QPushButton *boton_cerrar = nullptr;
    // The stamped view.
    QLabel *datos_timbre = nullptr;

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent *evento) override;

private:
    void armar_timbrada(QVBoxLayout *v, const Fila &cfdi);
    void armar_formulario(QVBoxLayout *v);
    void listo_para_otro_intento();
    // No more sending from this dialog: the sale may already have its invoice.
    void bloquear(const QString &texto);
    // Whether the employee at the counter has the settings menu.
    bool es_administrador() const;

    Database &db_;
    const qint64 venta_id_;
    std::function<QString()> empleado_getter_;
    std::optional<Fila> venta_;
    Filas detalle_;
    bool en_vuelo_ = false;
};
