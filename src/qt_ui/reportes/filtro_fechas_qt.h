#pragma once
// The date filter of the review pages: "Filtrar por fecha" (off at start), "Desde:" and "Hasta:"
// with a calendar, and "Ver todo". Moving a date while the filter is off turns it on; "Ver todo"
// turns it off; every change asks the page to reload once, through `cambio`.

#include <QDate>
#include <QObject>
#include <QString>
#include <utility>

class QBoxLayout;
class QCheckBox;
class QDateEdit;
class QPushButton;
class QWidget;

class FiltroDeFechas : public QObject
{
    Q_OBJECT
public:
    // The widgets are children of `padre`; "Desde:" starts at `desde_inicial`, "Hasta:" today.
    FiltroDeFechas(QWidget *padre, const QDate &desde_inicial);

    // Adds the widgets to `fila`, left to right.
    void poner_en(QBoxLayout *fila);
    // With the filter on, the two dates as "yyyy-MM-dd"; otherwise two empty texts.
    std::pair<QString, QString> rango() const;
    // "Todo el historial", or "Del " + desde + " al " + hasta.
    QString periodo_texto() const;
    void ver_todo();

    QCheckBox *filtrar = nullptr;
    QDateEdit *desde = nullptr;
    QDateEdit *hasta = nullptr;
    QPushButton *boton_ver_todo = nullptr;

signals:
    void cambio();

private:
    void al_cambiar_fecha();
    QWidget *padre_;
};
