/*
 * Keeps one rule: each user action on the filter ends in a single cambio. The tick box is the
 * switch, and its toggled signal is passed on as cambio; the other handlers either flip it and let
 * that signal speak, or emit cambio themselves when it already stands as they need. rango() and
 * periodo_texto() read the widgets afresh, so a page calls them after each signal.
 */
#include "qt_ui/reportes/filtro_fechas_qt.h"

#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/marco_dialogo_qt.h"
#include "qt_ui/reportes/administracion_qt.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>

FiltroDeFechas::FiltroDeFechas(QWidget *padre, const QDate &desde_inicial)
    : QObject(padre), padre_(padre)
{
    filtrar = new QCheckBox(QStringLiteral("Filtrar por fecha"), padre);
    desde = new QDateEdit(desde_inicial, padre);
    hasta = new QDateEdit(QDate::currentDate(), padre);
    // The starting dates were given to the constructors, before this connection, so they do not
    // turn the filter on.
    for (QDateEdit *d : {desde, hasta}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        connect(d, &QDateEdit::dateChanged, this, &FiltroDeFechas::al_cambiar_fecha);
    }
    connect(filtrar, &QCheckBox::toggled, this, &FiltroDeFechas::cambio);
    boton_ver_todo = administracion_qt::_boton(QStringLiteral("Ver todo"), QString(FONDO_ALT),
                                               [this] { ver_todo(); },
                                               QString(TEXTO_BOTON_NEUTRO), padre);
}

void FiltroDeFechas::poner_en(QBoxLayout *fila)
{
    fila->addWidget(filtrar);
    fila->addWidget(new QLabel(QStringLiteral("Desde:"), padre_));
    fila->addWidget(desde);
    fila->addWidget(new QLabel(QStringLiteral("Hasta:"), padre_));
    fila->addWidget(hasta);
    fila->addWidget(boton_ver_todo);
}

void FiltroDeFechas::al_cambiar_fecha()
{
    // Doing both would load the page twice for one date.
    if (!filtrar->isChecked())
        filtrar->setChecked(true); // ticking reloads
    else
        emit cambio();
}

void FiltroDeFechas::ver_todo()
{
    if (filtrar->isChecked())
        filtrar->setChecked(false); // unticking reloads
    else
        emit cambio();
}

std::pair<QString, QString> FiltroDeFechas::rango() const
{
    if (!filtrar->isChecked())
        return {};
    // In this form text order is date order: 2024-02-01 sorts after 2024-01-31.
    return {desde->date().toString(QStringLiteral("yyyy-MM-dd")),
            hasta->date().toString(QStringLiteral("yyyy-MM-dd"))};
}

QString FiltroDeFechas::periodo_texto() const
{
    const auto [d, h] = rango();
    if (d.isEmpty() && h.isEmpty())
        return QStringLiteral("Todo el historial");
    return QStringLiteral("Del %1 al %2").arg(d, h);
}
