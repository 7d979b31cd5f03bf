#pragma once
// The appearance dialog: table-header colour, zebra rows, the system's font family and the colour
// of the cash screen. Saving stores the four choices and loads them into the style module at once;
// the caller then has the main window repaint.

#include <QMap>
#include <QString>

#include "qt_ui/kit/marco_dialogo_qt.h"

class Database;
class QComboBox;
class QLabel;
class QPushButton;

class DialogoApariencia : public DialogoConMarco
{
    Q_OBJECT
public:
    DialogoApariencia(QWidget *padre, Database &db);

    // Settings key → chosen value: `color_encabezado_tabla`, `estilo_zebra_tabla`,
    // `fuente_sistema` (keys of the appearance tables) and `color_ventas_fondo` (a colour).
    QMap<QString, QString> elecciones() const;
    // The current cash colour and its sample.
    void poner_color_caja(const QString &color);
    void restaurar();
    void guardar();

    bool guardado = false;

    QComboBox *encabezado = nullptr;
    QComboBox *zebra = nullptr;
    QComboBox *fuente = nullptr;
    QLabel *muestra_caja = nullptr;
    QPushButton *boton_color = nullptr;
    QPushButton *boton_restaurar = nullptr;
    QPushButton *boton_guardar = nullptr;
    QPushButton *boton_cancelar = nullptr;

private:
    void elegir_color_caja();

    Database &db_;
    QString color_caja_;
};
