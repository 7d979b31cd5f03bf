#pragma once
// How tickets look: font, size, paper, scale, logo, bold and the fixed business lines, with a
// live preview of the sample sale. Nothing is stored before "Guardar".

#include "nucleo/registro.h"
#include "qt_ui/kit/marco_dialogo_qt.h"

class Database;
class ModeloTabla;
class OrdenNatural;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QTableView;

inline constexpr int TAMANOS_LETRA[] = {20, 22, 24, 26, 28, 30};

class DialogoConfigTicket : public DialogoConMarco
{
    Q_OBJECT
public:
    DialogoConfigTicket(QWidget *padre, Database &db, const QString &nombre_negocio = QString());

    // The seven settings as the controls show them.
    Registro config_actual() const;
    // Redraws the preview.
    void previa();
    void agregar_campo();
    void quitar_campo();
    void guardar();

    Database &db;
    const QString nombre_negocio;
    bool guardado = false;

    QComboBox *familia = nullptr;
    QComboBox *tamano = nullptr;
    QComboBox *papel = nullptr;
    QComboBox *escala = nullptr;
    QCheckBox *logo = nullptr;
    QCheckBox *negrita = nullptr;
    QTableView *tabla = nullptr;
    QLineEdit *campo_texto = nullptr;
    QComboBox *campo_posicion = nullptr;
    QLabel *vista = nullptr;
    QScrollArea *area = nullptr;
    QPushButton *boton_guardar = nullptr;
    QPushButton *boton_cancelar = nullptr;
    // How long the last preview took to draw, in milliseconds.
    double ms_ultima_previa = 0;

protected:
    void resizeEvent(QResizeEvent *evento) override;

private:
    void poner_campos(const Registro &campos);

    Registro campos_; // the business lines in stored order
    ModeloTabla *modelo_ = nullptr;
    OrdenNatural *orden_ = nullptr;
};
