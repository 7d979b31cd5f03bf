/*
 * Gives the settings dialogs a common frame, caption labels and button row, and forwards the
 * reading of their stored settings. The constructor creates the body and its layout, the derived
 * dialog fills them, and botonera() closes the layout with buttons that lead to the derived
 * probar() and guardar().
 */
#include "qt_ui/caja/integraciones_qt.h"

#include "caja/cobros_comun.h"
#include "nucleo/paleta.h"
#include "qt_ui/kit/a_salvo_qt.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace integraciones_qt {

Registro leer_config(Database &db, const QString &clave, const QStringList &campos_cifrados)
{
    return cobros_comun::leer_config_con_secretos(db, clave, campos_cifrados);
}

DialogoBase::DialogoBase(QWidget *padre, const QString &titulo, const QString &emoji)
    : DialogoConMarco(padre)
{
    QVBoxLayout *marco = armar_marco(emoji, titulo, 0);
    // The frame keeps no margins of its own; the padding belongs to the body's layout.
    marco->setContentsMargins(0, 0, 0, 0);
    cuerpo = new QWidget(this);
    v = new QVBoxLayout(cuerpo);
    v->setContentsMargins(24, 18, 24, 20);
    marco->addWidget(cuerpo, 1);
}

QLabel *DialogoBase::etiqueta(const QString &texto, bool ayuda)
{
    return texto_con_rol(texto, ayuda ? QStringLiteral("ayuda") : QStringLiteral("etiqueta"), cuerpo);
}

void DialogoBase::botonera(bool con_prueba)
{
    v->addSpacing(16);
    auto *fila = new QHBoxLayout();
    fila->addStretch();
    // Without a test button boton_probar stays null, so a derived dialog must check it before use.
    if (con_prueba) {
        boton_probar = boton_de_dialogo(QStringLiteral("Probar conexión"), QString(FONDO_ALT),
                                        QString(TEXTO_BOTON_NEUTRO), 34, cuerpo);
        fila->addWidget(boton_probar);
        connect(boton_probar, &QPushButton::clicked, this,
                a_salvo(this, QStringLiteral("Error de conexión"), [this] { probar(); }));
    }
    boton_guardar = boton_de_dialogo(QStringLiteral("Guardar"), QString(EXITO), QStringLiteral("white"), 34, cuerpo);
    boton_cancelar = boton_de_dialogo(QStringLiteral("Cancelar"), QString(FONDO_ALT),
                                      QString(TEXTO_BOTON_NEUTRO), 34, cuerpo);
    fila->addWidget(boton_guardar);
    fila->addWidget(boton_cancelar);
    v->addLayout(fila);
    // guardar() is resolved at the click, when the derived object is complete. Closing after a
    // save is left to it; nothing here accepts the dialog.
    connect(boton_guardar, &QPushButton::clicked, this,
            a_salvo(this, QStringLiteral("No se pudo guardar"), [this] { guardar(); }));
    connect(boton_cancelar, &QPushButton::clicked, this, &QDialog::reject);
}

} // namespace integraciones_qt
