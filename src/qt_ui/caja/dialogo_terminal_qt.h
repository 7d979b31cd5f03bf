#pragma once
// The card-terminal settings: which provider charges cards, its credential and the terminal or
// reader to charge on. The credential can be tested, the account's terminals searched, a Stripe
// Location created and a Stripe reader registered, all with what is typed at the moment, saved or
// not. The token and the key are stored protected; "Cancelar", Esc and closing store nothing.

#include "caja/http_terminal.h"
#include "qt_ui/caja/integraciones_qt.h"

#include <QList>
#include <QPair>
#include <QString>

class Database;
class QComboBox;
class QGroupBox;
class QLineEdit;

// The providers in the order of the list: (stored key, shown name).
const QList<QPair<QString, QString>> &PROVEEDORES_TERMINAL();

class DialogoTerminal : public integraciones_qt::DialogoBase
{
    Q_OBJECT
public:
    DialogoTerminal(QWidget *padre, Database &db, EnlacePrueba enlace = {});

    // The eight keys of `config_terminal` from the fields, trimmed, secrets in the clear.
    Registro config_actual() const;
    bool es_stripe() const;

    void buscar();
    void crear_location();
    void registrar_reader();

    QComboBox *proveedor = nullptr;
    QGroupBox *grupo_mp = nullptr;
    QGroupBox *grupo_stripe = nullptr;
    QLineEdit *mp_token = nullptr;
    QLineEdit *mp_terminal = nullptr;
    QLineEdit *mp_store = nullptr;
    QLineEdit *mp_pos = nullptr;
    QLineEdit *stripe_key = nullptr;
    QLineEdit *stripe_location = nullptr;
    QLineEdit *stripe_reader = nullptr;
    QPushButton *boton_crear_location = nullptr;
    QPushButton *boton_registrar = nullptr;
    QPushButton *boton_probar_conexion = nullptr;
    QPushButton *boton_buscar = nullptr;
    QLabel *estado = nullptr;

    // Esc and the close box wait while a request is under way.
    void reject() override;

protected:
    void showEvent(QShowEvent *evento) override;
    void probar() override;
    void guardar() override;

private:
    void mostrar_grupo();
    QLabel *titulo(const char *texto);
    void crecer();
    // The trimmed credential of the chosen provider, or nothing after telling what is missing.
    std::optional<QString> credencial();
    void ocupar(bool ocupado);

    Database &db_;
    EnlacePrueba enlace_;
    bool ocupado_ = false;
    QString falla_al_leer; // why the stored settings could not be read, when they could not
};
