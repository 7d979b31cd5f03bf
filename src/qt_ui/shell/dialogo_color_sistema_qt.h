/*
 * Declares a dialog that holds one pending colour, shows a sample of it, and stores and applies it
 * on saving.
 */
#pragma once
// The system colour: headers and main buttons of every window.

#include "qt_ui/kit/marco_dialogo_qt.h"

class Database;
class QLabel;
class QPushButton;

class DialogoColorSistema : public DialogoConMarco
{
    Q_OBJECT
public:
    DialogoColorSistema(QWidget *padre, Database &db);

    void poner_color(const QString &color);
    QString color() const { return color_; }
    void guardar();

    // Stays false on cancel or a failed save; set just before accept().
    bool guardado = false;
    QLabel *muestra = nullptr;
    QPushButton *boton_elegir = nullptr;
    QPushButton *boton_guardar = nullptr;
    QPushButton *boton_cancelar = nullptr;

private:
    void elegir();

    Database &db_;
    QString color_;
};
