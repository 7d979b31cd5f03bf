#pragma once
// What the settings dialogs of the outside services (card terminal, mail, electronic invoices)
// share: the reader of their JSON settings with the secret fields opened, and their frame.
//
// A dialog built on DialogoBase fills `v`, calls botonera(), and saves in guardar() by the same
// steps: read its controls into a record, refuse with an error box when something required is
// missing, protect the secret fields with cifrar_texto (nothing is stored when that fails), store
// the JSON text under its key, set `guardado` and close accepted.

#include "nucleo/registro.h"
#include "qt_ui/kit/marco_dialogo_qt.h"

#include <QString>
#include <QStringList>

class Database;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace integraciones_qt {

// The JSON object stored under `clave` (empty when absent or unreadable) with each non-empty
// field of `campos_cifrados` opened with descifrar_texto.
Registro leer_config(Database &db, const QString &clave, const QStringList &campos_cifrados = {});

class DialogoBase : public DialogoConMarco
{
    Q_OBJECT
public:
    DialogoBase(QWidget *padre, const QString &titulo, const QString &emoji);

    // A wrapped label with the role `ayuda` (hint) or `etiqueta` (caption).
    QLabel *etiqueta(const QString &texto, bool ayuda = false);
    // Appends the row, 16 px lower and right-aligned: "Probar conexión" (only `con_prueba`),
    // "Guardar" and "Cancelar".
    void botonera(bool con_prueba = true);

    bool guardado = false;
    QWidget *cuerpo = nullptr;
    QVBoxLayout *v = nullptr;
    QPushButton *boton_probar = nullptr;
    QPushButton *boton_guardar = nullptr;
    QPushButton *boton_cancelar = nullptr;

protected:
    virtual void probar() = 0;
    virtual void guardar() = 0;
};

} // namespace integraciones_qt
