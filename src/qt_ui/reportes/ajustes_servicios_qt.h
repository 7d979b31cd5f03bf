#pragma once
// The settings of the two outside services of the back office: the mail account the reports
// are sent from, and the account at the invoice provider. Both test the typed credentials before
// saving, and both keep the password only protected for this user; a stored password that
// cannot be opened here is never shown or used as if it were the password.

#include "nucleo/registro.h"
#include "qt_ui/caja/integraciones_qt.h"

#include <QString>
#include <array>

class QCheckBox;
class QLineEdit;
class QSpinBox;

namespace integraciones_qt {

inline constexpr QLatin1StringView URL_APPPASSWORDS{"https://myaccount.google.com/apppasswords"};
inline constexpr QLatin1StringView URL_FACTURAMA_SANDBOX{"https://dev.facturama.mx"};
inline constexpr QLatin1StringView SMTP_GMAIL{"smtp.gmail.com"};

extern const std::array<QString, 5> PASOS_GMAIL;

// A settings object as stored: the keys in order, ", " and ": " between them, non-ASCII
// characters as \u escapes.
QString texto_de_config(const Registro &config);

// The stored password opened for this user. `ilegible` turns true (and the result is empty)
// when the stored text is a protected password that does not open here: another user's or
// another computer's, or this user's key is gone. A password saved before passwords were
// protected comes back as it is.
QString abrir_contrasena(const QString &guardada, bool *ilegible);

// The settings object under `clave`, each field of `campos` opened as abrir_contrasena does;
// the names of the fields that could not be opened go to `ilegibles`.
Registro leer_config_segura(Database &db, const QString &clave, const QStringList &campos,
                            QStringList *ilegibles);

// The stored-password line shown under a field whose stored password could not be read.
QString aviso_contrasena_ilegible();

class DialogoCorreo : public DialogoBase
{
    Q_OBJECT
public:
    DialogoCorreo(QWidget *padre, Database &db);

    Registro config_actual() const;
    bool _validar(const Registro &config);
    void probar() override;
    void guardar() override;

    QLineEdit *host = nullptr;
    QSpinBox *puerto = nullptr;
    QLineEdit *usuario = nullptr;
    QLineEdit *contrasena = nullptr;
    QLineEdit *remitente = nullptr;
    QCheckBox *usar_tls = nullptr;
    QLabel *aviso_ilegible = nullptr; // only when the stored password could not be read

private:
    Database &db_;
};

class DialogoFacturacion : public DialogoBase
{
    Q_OBJECT
public:
    DialogoFacturacion(QWidget *padre, Database &db);

    Registro config_actual() const;
    bool _validar(const Registro &config);
    void probar() override;
    void guardar() override;

    QLineEdit *usuario = nullptr;
    QLineEdit *contrasena = nullptr;
    QCheckBox *sandbox = nullptr;
    QLabel *aviso_ilegible = nullptr;

private:
    Database &db_;
};

} // namespace integraciones_qt
