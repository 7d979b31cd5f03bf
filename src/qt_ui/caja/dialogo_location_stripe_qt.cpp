/*
 * Collects the five address fields, asks Stripe to create a Location with them and leaves its id
 * in resultado_id for the caller to read after exec(). The form stays open with its text on
 * missing data or a refused request, so the user can correct it and try again.
 */
#include "qt_ui/caja/dialogo_location_stripe_qt.h"

#include "caja/terminal_stripe.h"
#include "nucleo/paleta.h"
#include "nucleo/sin_congelar.h"
#include "qt_ui/kit/a_salvo_qt.h"
#include "qt_ui/kit/dialogos_qt.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

DialogoCrearLocationStripe::DialogoCrearLocationStripe(QWidget *padre, const QString &secret_key,
                                                       EnlacePrueba enlace)
    : DialogoConMarco(padre), secret_key_(secret_key), enlace_(std::move(enlace))
{
    QVBoxLayout *cuerpo = armar_marco(QStringLiteral("💳"), QStringLiteral("Nueva ubicación (Stripe)"), 420);
    cuerpo->setContentsMargins(24, 18, 24, 20);
    auto *forma = new QFormLayout();
    // The order of CAMPOS_LOCATION fixes both the rows and the positions in campos, and crear()
    // reads them by position. Reordering the array means changing the arguments there too.
    for (const CampoLocation &c : CAMPOS_LOCATION) {
        auto *campo = new QLineEdit(this);
        forma->addRow(texto_con_rol(QString::fromUtf8(c.etiqueta), QStringLiteral("etiqueta"), this, false), campo);
        campos.append(campo);
    }
    cuerpo->addLayout(forma);
    cuerpo->addSpacing(12);
    auto *pie = new QHBoxLayout();
    pie->addStretch();
    boton_crear = boton_de_dialogo(QStringLiteral("Crear"), QString(EXITO), QStringLiteral("white"), 34, this);
    boton_cancelar = boton_de_dialogo(QStringLiteral("Cancelar"), QString(FONDO_ALT), QString(TEXTO_BOTON_NEUTRO), 34, this);
    pie->addWidget(boton_crear);
    pie->addWidget(boton_cancelar);
    cuerpo->addLayout(pie);
    connect(boton_crear, &QPushButton::clicked, this,
            a_salvo(this, QStringLiteral("Error"), [this] { crear(); }));
    connect(boton_cancelar, &QPushButton::clicked, this, &QDialog::reject);
}

void DialogoCrearLocationStripe::crear()
{
    QStringList v;
    for (QLineEdit *c : campos)
        v << c->text().trimmed();
    // A null QString compares equal to an empty one, so this finds any field left blank or holding
    // only spaces.
    if (v.contains(QString())) {
        showerror(QStringLiteral("Faltan datos"), QStringLiteral("Todos los campos son obligatorios."), this);
        return;
    }
    // Neither button can be pressed until the answer arrives, which prevents a second Location
    // from a double click.
    boton_crear->setEnabled(false);
    boton_cancelar->setEnabled(false);
    const QString key = secret_key_;
    const EnlacePrueba enlace = enlace_;
    const auto r = sin_congelar([=] {
        return terminal_stripe::crear_location(key, v[0], v[1], v[2], v[3], v[4], QStringLiteral("MX"), enlace);
    });
    boton_crear->setEnabled(true);
    boton_cancelar->setEnabled(true);
    if (!r.ok) {
        showerror(QStringLiteral("Error"), QStringLiteral("No se pudo crear: ") + r.error(), this);
        return;
    }
    // Set before accept(), since the caller looks at it as soon as exec() returns.
    resultado_id = texto_de(r.datos, "id");
    accept();
}
