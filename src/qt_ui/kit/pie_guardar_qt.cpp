/*
 * Builds the save and cancel row of a form and runs its save through the shared error helpers, so
 * both ways of saving here report a failure under the same title.
 */
#include "qt_ui/kit/pie_guardar_qt.h"

#include "qt_ui/kit/a_salvo_qt.h"
#include "nucleo/errores.h"
#include "nucleo/paleta.h"
#include "qt_ui/kit/dialogos_qt.h"

#include <QBoxLayout>
#include <QDialog>
#include <QPushButton>

PieGuardar poner_pie_guardar(QBoxLayout *capa, QDialog *dialogo, int alto,
                             std::function<void()> al_guardar, const QString &color_cancelar)
{
    auto *fila = new QHBoxLayout();
    fila->addStretch();
    PieGuardar pie;
    pie.guardar = boton_de_dialogo(QStringLiteral("Guardar"), QString(EXITO),
                                   QStringLiteral("white"), alto, dialogo);
    pie.cancelar = boton_de_dialogo(QStringLiteral("Cancelar"), QString(FONDO_ALT), color_cancelar,
                                    alto, dialogo);
    fila->addWidget(pie.guardar);
    fila->addWidget(pie.cancelar);
    capa->addLayout(fila);
    // Nothing here closes the dialog after a save: `al_guardar` has to do that itself once it has
    // succeeded. With `dialogo` as context, the connection ends when the dialog is destroyed.
    QObject::connect(pie.guardar, &QPushButton::clicked, dialogo,
                     a_salvo(dialogo, QStringLiteral("No se pudo guardar"), std::move(al_guardar)));
    QObject::connect(pie.cancelar, &QPushButton::clicked, dialogo, &QDialog::reject);
    return pie;
}

bool guardado_sin_error(QWidget *padre, const std::function<void()> &guardar)
{
    return intentar(padre, QStringLiteral("No se pudo guardar"), guardar);
}
