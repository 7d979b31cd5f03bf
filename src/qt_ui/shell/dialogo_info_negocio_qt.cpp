#include "qt_ui/shell/dialogo_info_negocio_qt.h"

#include "qt_ui/kit/a_salvo_qt.h"
#include "tienda/cfdi_catalogos.h"
#include "database/database.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/iconos_qt.h"
#include "qt_ui/kit/marco_dialogo_qt.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

DialogoInfoNegocio::DialogoInfoNegocio(QWidget *padre, Database &db)
    : DialogoConMarco(padre), db_(db)
{
    QVBoxLayout *cuerpo = armar_marco(QStringLiteral("🏪"), QStringLiteral("Información de la tienda"), 760);
    cuerpo->setContentsMargins(28, 20, 28, 24);
    cuerpo->setSpacing(0);

    auto *rejilla = new QGridLayout();
    rejilla->setHorizontalSpacing(16);
    rejilla->setVerticalSpacing(4);
    for (int n = 0; n < int(CAMPOS_NEGOCIO.size()); ++n) {
        const CampoNegocio &c = CAMPOS_NEGOCIO[n];
        const int fila = 2 * (n / 2), columna = n % 2;
        // On one line: a wrapped caption in a grid gets less height than its lines need.
        rejilla->addWidget(
            texto_con_rol(QString::fromUtf8(c.etiqueta), QStringLiteral("etiqueta"), this, false),
            fila, columna);
        auto *campo = new QLineEdit(this);
        if (c.maximo > 0)
            campo->setMaxLength(c.maximo);
        // Unread data are not shown blank: saving them so would erase the shop's data. The
        // failure leaves the constructor and the menu says why.
        campo->setText(db_.get_config(QString::fromLatin1(c.clave), QString()));
        rejilla->addWidget(campo, fila + 1, columna);
        campos.append(campo);
    }
    rejilla->addWidget(texto_con_rol(QStringLiteral("Régimen Fiscal (para facturar CFDI)"),
                                     QStringLiteral("etiqueta"), this, false),
                       10, 0);
    regimen = new QComboBox(this);
    // The longest regime name must not widen its column: the list shows it whole when open.
    regimen->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    regimen->setMinimumContentsLength(20);
    regimen->addItem(QString(), QString());
    for (const auto &[texto, codigo] : opciones_de_catalogo(REGIMENES_FISCALES))
        regimen->addItem(texto, codigo);
    // The open list is as wide as its longest name (within the screen), whatever the field's
    // width: a regime is told apart by the end of its name.
    regimen->view()->setTextElideMode(Qt::ElideNone);
    regimen->view()->setMinimumWidth(std::min(
        regimen->view()->sizeHintForColumn(0) + 40,
        area_disponible(this) ? area_disponible(this)->width() - 40 : 1000));
    const QString guardado_regimen =
        db_.get_config(QString::fromLatin1(CLAVE_REGIMEN_FISCAL), QString());
    const int i = guardado_regimen.isEmpty() ? -1 : regimen->findData(guardado_regimen);
    regimen->setCurrentIndex(i > 0 ? i : 0);
    rejilla->addWidget(regimen, 11, 0);
    rejilla->setColumnStretch(0, 1);
    rejilla->setColumnStretch(1, 1);
    cuerpo->addLayout(rejilla);

    cuerpo->addSpacing(22);
    auto *pie = new QHBoxLayout();
    pie->addStretch();
    boton_guardar = boton_de_dialogo(QStringLiteral("Guardar"), QString(EXITO),
                                     QStringLiteral("white"), 36, this);
    boton_cancelar = boton_de_dialogo(QStringLiteral("Cancelar"), QString(FONDO_ALT),
                                      QString(TEXTO_BOTON_NEUTRO), 36, this);
    pie->addWidget(boton_guardar);
    pie->addWidget(boton_cancelar);
    cuerpo->addLayout(pie);

    connect(boton_guardar, &QPushButton::clicked, this,
            a_salvo(this, QStringLiteral("No se pudo guardar"), [this] { guardar(); }));
    connect(boton_cancelar, &QPushButton::clicked, this, &QDialog::reject);
    campos.first()->setFocus();
}

void DialogoInfoNegocio::guardar()
{
    if (campos.first()->text().trimmed().isEmpty()) {
        showerror(QStringLiteral("Falta un dato"),
                  QStringLiteral("El nombre de la tienda es obligatorio."), this);
        return;
    }
    try {
        // All the data or none: a failure halfway must not leave a mix of old and new.
        EscrituraAgrupada juntos(db_);
        for (int n = 0; n < int(CAMPOS_NEGOCIO.size()); ++n)
            db_.set_config(QString::fromLatin1(CAMPOS_NEGOCIO[n].clave),
                           campos[n]->text().trimmed());
        db_.set_config(QString::fromLatin1(CLAVE_REGIMEN_FISCAL),
                       regimen->currentData().toString());
        juntos.commit();
    } catch (const std::exception &e) {
        showerror(QStringLiteral("No se pudo guardar"),
                  QStringLiteral("No se pudo guardar la información de la tienda:\n%1")
                      .arg(texto_del_error(e)),
                  this);
        return;
    }
    guardado = true;
    accept();
}
