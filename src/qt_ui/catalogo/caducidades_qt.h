#pragma once
// The screen side of expiry dates: the optional date field of the product form, the stock
// addition and the purchase screen, and the settings dialog that switches expiry on or off.

#include "qt_ui/kit/marco_dialogo_qt.h"

#include <QString>
#include <QVariant>
#include <QWidget>

class Database;
class QCheckBox;
class QDateEdit;
class QSpinBox;

// A tick box "Caduca el" and a date editor, enabled only while ticked.
class CampoCaducidad : public QWidget
{
    Q_OBJECT
public:
    explicit CampoCaducidad(const QVariant &fecha = QVariant(), QWidget *parent = nullptr);
    // A stored date ("YYYY-MM-DD…") ticks the box and shows it; anything else unticks it and
    // shows today greyed.
    void poner(const QVariant &fecha);
    // "yyyy-MM-dd" while ticked, else a null text.
    QString fecha() const;

    QCheckBox *casilla = nullptr;
    QDateEdit *editor = nullptr;
};

class DialogoCaducidades : public DialogoConMarco
{
    Q_OBJECT
public:
    DialogoCaducidades(QWidget *padre, Database &db);
    bool guardado = false;

    QCheckBox *usar = nullptr;
    QSpinBox *dias = nullptr;

private:
    void guardar();
    Database &db_;
};
